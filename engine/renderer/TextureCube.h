// The cube-map texture: six images, one per face, as sky boxes draw them.
#pragma once

#include "engine/renderer/Texture2D.h"

#include <string>
#include <vector>

namespace tavik2d {

// The six faces must be square images of one size. Their pixels go to GL as a cube map on first
// use with a current context (textureForDrawing), with the texture's parameters.
class TextureCube : public Texture2D {
public:
    // Null (logged) when a face image is not found or cannot be decoded, or when the faces are
    // not square images of one size.
    static TextureCube* create(const std::string& positive_x, const std::string& negative_x,
                               const std::string& positive_y, const std::string& negative_y,
                               const std::string& positive_z, const std::string& negative_z);
    ~TextureCube() override;

    // The full paths of the six faces, in the order create took them.
    const std::vector<std::string>& getImagePaths() const { return _imagePaths; }
    // Reads the six faces again (after the GL context was lost); false when one is gone or no
    // longer fits, and the faces read before are kept then.
    bool reloadTexture() { return _imagePaths.size() == 6 && init(std::vector<std::string>(_imagePaths)); }
    // Filters and wrapping of the cube map (and of the texture as a 2D one).
    void setTexParameters(const TexParams& texParams);

    // The GL cube map to draw with, uploaded first when needed; 0 without a context or pixels.
    unsigned int textureForDrawing();

protected:
    bool init(const std::vector<std::string>& faces);

    std::vector<std::string> _imagePaths;
    std::vector<unsigned char> _faces[6];  // RGBA rows, top row first
    int _faceSize = 0;
    unsigned int _cubeName = 0;
    const void* _cubeContext = nullptr;
    bool _cubeDirty = true;
};

} // namespace tavik2d
