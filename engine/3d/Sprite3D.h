// The 3D sprite: a node that shows a model file.
#pragma once

#include "engine/2d/Node.h"
#include "engine/platform/FileUtils.h"

#include <string>

namespace tavik2d {

// Until the 3D family arrives, a sprite only knows whether its model file exists.
class Sprite3D : public Node {
public:
    Sprite3D() = default;

    // False when the model file cannot be found.
    virtual bool initWithFile(const std::string& path) {
        return !path.empty() && FileUtils::getInstance()->isFileExist(path);
    }
};

} // namespace tavik2d
