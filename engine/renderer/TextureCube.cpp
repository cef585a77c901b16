// The cube-map texture: faces resolved through the file utilities.
#include "engine/renderer/TextureCube.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace tavik2d {

TextureCube* TextureCube::create(const std::string& positive_x, const std::string& negative_x,
                                 const std::string& positive_y, const std::string& negative_y,
                                 const std::string& positive_z, const std::string& negative_z) {
    std::vector<std::string> faces{positive_x, negative_x, positive_y,
                                   negative_y, positive_z, negative_z};
    return createWith<TextureCube>([&](TextureCube* cube) { return cube->init(faces); });
}

bool TextureCube::init(const std::vector<std::string>& faces) {
    FileUtils* files = FileUtils::getInstance();
    std::vector<std::string> paths;
    for (const std::string& face : faces) {
        std::string path = face.empty() ? std::string() : files->fullPathForFilename(face);
        if (path.empty() || !files->isFileExist(path)) {
            log("TextureCube: cannot find the face image '%s'", face.c_str());
            return false;
        }
        paths.push_back(path);
    }
    _imagePaths = paths;
    return true;
}

} // namespace tavik2d
