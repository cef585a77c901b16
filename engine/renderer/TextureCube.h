// The cube-map texture: six images, one per face, as sky boxes draw them.
#pragma once

#include "engine/renderer/Texture.h"

#include <string>
#include <vector>

namespace tavik2d {

class TextureCube : public Texture2D {
public:
    // Null when a face image is not found along the search paths (logged).
    static TextureCube* create(const std::string& positive_x, const std::string& negative_x,
                               const std::string& positive_y, const std::string& negative_y,
                               const std::string& positive_z, const std::string& negative_z);

    // The full paths of the six faces, in the order create took them.
    const std::vector<std::string>& getImagePaths() const { return _imagePaths; }
    // Reads the six faces again (after the GL context was lost); false when one is gone.
    bool reloadTexture() { return _imagePaths.size() == 6 && init(std::vector<std::string>(_imagePaths)); }

protected:
    bool init(const std::vector<std::string>& faces);

    std::vector<std::string> _imagePaths;
};

} // namespace tavik2d
