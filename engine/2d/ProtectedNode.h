// The protected node: a second list of children that the ordinary child operations leave alone.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

class ProtectedNode : public Node {
public:
    TV_CREATE_FUNC(ProtectedNode)
};

} // namespace tavik2d
