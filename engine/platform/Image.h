// Decoded images.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/base/Ref.h"

namespace tavik2d {

class Image : public Ref {
public:
    TV_CREATE_PLAIN(Image)
};

} // namespace tavik2d
