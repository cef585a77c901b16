// The one store of armature, animation and texture data, filled from armature files.
#pragma once

#include "engine/base/Ref.h"

namespace tavikstudio {

class ArmatureDataManager : public tavik2d::Ref {};

} // namespace tavikstudio
