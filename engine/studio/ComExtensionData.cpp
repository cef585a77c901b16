// Extension-data components.
#include "engine/studio/ComExtensionData.h"

namespace tavikstudio {

bool ComExtensionData::init() {
    setName("ComExtensionData");
    return true;
}

} // namespace tavikstudio
