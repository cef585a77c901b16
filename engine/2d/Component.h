// Components: named behaviours attached to a node.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/base/Ref.h"

namespace tavik2d {

class Component : public Ref {
public:
    TV_CREATE_PLAIN(Component)
};

} // namespace tavik2d
