// What a bone shows: its list of displays and the one on screen.
#pragma once

#include "engine/base/Ref.h"

namespace tavikstudio {

class DisplayManager : public tavik2d::Ref {};

} // namespace tavikstudio
