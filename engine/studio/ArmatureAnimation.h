// Playing an armature's movements: the common player state, the armature's animation and the
// per-bone tween.
#pragma once

#include "engine/base/Ref.h"

namespace tavikstudio {

class ProcessBase : public tavik2d::Ref {};

class ArmatureAnimation : public ProcessBase {};

class Tween : public ProcessBase {};

} // namespace tavikstudio
