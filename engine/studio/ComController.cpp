// Controller components.
#include "engine/studio/ComController.h"

namespace tavikstudio {

bool ComController::init() {
    setName("ComController");
    return true;
}

} // namespace tavikstudio
