// The director: the scene stack, the frame loop and the engine's managers.
#pragma once

#include "engine/base/Ref.h"

namespace tavik2d {

class Director : public Ref {
public:
    static Director* getInstance();
};

} // namespace tavik2d
