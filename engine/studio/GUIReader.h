// The reader of scene-editor UI files: builds widget trees from them.
#pragma once

#include "engine/base/Ref.h"

namespace tavikstudio {

class GUIReader : public tavik2d::Ref {};

} // namespace tavikstudio
