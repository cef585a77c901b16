// The director: the scene stack, the frame loop and the engine's managers.
#include "engine/base/Director.h"

namespace tavik2d {

Director* Director::getInstance() {
    static Director* instance = new Director();
    return instance;
}

} // namespace tavik2d
