// The engine's debug console.
#pragma once

#include "engine/base/Ref.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

class Console : public Ref {
public:
    TV_CREATE_PLAIN(Console)
};

} // namespace tavik2d
