// The cube-map texture: faces read and checked through the image decoder, uploaded as a cube map.
#include <GL/glew.h>

#include "engine/renderer/TextureCube.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/GLContext.h"
#include "engine/platform/Image.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/OwnGLState.h"

namespace tavik2d {

TextureCube* TextureCube::create(const std::string& positive_x, const std::string& negative_x,
                                 const std::string& positive_y, const std::string& negative_y,
                                 const std::string& positive_z, const std::string& negative_z) {
    // This order is relied on at upload, where a face's index selects its cube map target.
    std::vector<std::string> faces{positive_x, negative_x, positive_y,
                                   negative_y, positive_z, negative_z};
    return createWith<TextureCube>([&](TextureCube* cube) { return cube->init(faces); });
}

TextureCube::~TextureCube() {
    // GL names belong to a context. Under another one the same number could be a different
    // texture, so the name is deleted only while the context it was made in is current.
    if (_cubeName && _cubeContext == currentGLContext()) {
        GL::deleteTexture(_cubeName);
        glDeleteTextures(1, &_cubeName);
    }
}

// Reads all six faces into locals and assigns the members only once every check has passed. A
// failure at any face therefore leaves the earlier faces and paths intact, which reloadTexture
// relies on.
bool TextureCube::init(const std::vector<std::string>& faces) {
    FileUtils* files = FileUtils::getInstance();
    std::vector<std::string> paths;
    std::vector<unsigned char> pixels[6];
    int size = 0;
    // Faces beyond the sixth are ignored; fewer than six fail at the count check after the loop.
    for (size_t i = 0; i < faces.size() && i < 6; ++i) {
        const std::string& face = faces[i];
        std::string path = face.empty() ? std::string() : files->fullPathForFilename(face);
        if (path.empty() || !files->isFileExist(path)) {
            log("TextureCube: cannot find the face image '%s'", face.c_str());
            return false;
        }
        Image* image = Image::create();
        if (!image || !image->initWithImageFile(path)) {
            log("TextureCube: cannot decode the face image '%s'", face.c_str());
            return false;
        }
        const int w = image->getWidth(), h = image->getHeight();
        // The first face sets the size for the rest: after a 64 x 64 face, one of 32 x 32 is
        // refused.
        if (w <= 0 || w != h || (i > 0 && w != size)) {
            log("TextureCube: the face '%s' is %d x %d; the faces must be square and of one size", face.c_str(), w, h);
            return false;
        }
        size = w;
        const bool alpha = image->getRenderFormat() == Texture2DPixelFormat::RGBA8888;
        const size_t count = size_t(w) * size_t(h);
        // Makes sure the copy below stays inside the image data. A 64 x 64 face has 4096 pixels
        // and needs 16384 bytes with alpha, or 12288 without.
        if (image->getDataLen() < static_cast<ssize_t>(count * (alpha ? 4 : 3))) return false;
        const unsigned char* data = image->getData();
        pixels[i].resize(count * 4);
        for (size_t p = 0; p < count; ++p) {
            // Source pixels are 4 or 3 bytes apart, while the destination is always 4; a face
            // without alpha becomes opaque.
            const unsigned char* from = data + p * (alpha ? 4 : 3);
            unsigned char* to = &pixels[i][p * 4];
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            to[3] = alpha ? from[3] : 255;
        }
        paths.push_back(path);
    }
    if (paths.size() != 6) return false;
    _imagePaths = paths;
    for (int i = 0; i < 6; ++i) _faces[i].swap(pixels[i]);
    _faceSize = size;
    setSizes(size, size, Size(float(size), float(size)));
    _cubeDirty = true;
    return true;
}

void TextureCube::setTexParameters(const TexParams& texParams) {
    Texture2D::setTexParameters(texParams);
    // The parameters reach GL in the next textureForDrawing, which uploads the six faces again
    // along with them.
    _cubeDirty = true;
}

// Must be called with the context that will draw. It leaves the cube map bound to
// GL_TEXTURE_CUBE_MAP even when nothing had to be uploaded.
unsigned int TextureCube::textureForDrawing() {
    if (!hasGLContext() || _faceSize <= 0) return 0;
    if (_cubeContext != currentGLContext()) {
        _cubeName = 0;  // a name of another context means nothing here
        _cubeContext = currentGLContext();
        // The new context has no copy of the pixels, so they are uploaded again from the faces
        // kept in memory.
        _cubeDirty = true;
    }
    if (!_cubeName) glGenTextures(1, &_cubeName);
    glBindTexture(GL_TEXTURE_CUBE_MAP, _cubeName);
    if (_cubeDirty) {
        const PixelTransfer transfer(PixelTransfer::Direction::Unpack);
        // The six GL targets are consecutive, from positive x to negative z, matching the order of
        // the faces: index 3 is the negative y face.
        for (int i = 0; i < 6; ++i)
            glTexImage2D(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + i), 0, GL_RGBA, _faceSize, _faceSize, 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, _faces[i].data());
        const TexParams& params = getTexParameters();
        // Mipmaps are not made for cube maps: a mipmap filter falls back to its base filter.
        const auto base = [](unsigned int filter) {
            // GL_NEAREST_MIPMAP_LINEAR becomes GL_NEAREST and GL_LINEAR_MIPMAP_NEAREST becomes
            // GL_LINEAR. With a mipmap filter and no mipmaps, GL would treat the cube map as
            // incomplete.
            return filter == GL_NEAREST || filter == GL_NEAREST_MIPMAP_NEAREST || filter == GL_NEAREST_MIPMAP_LINEAR
                       ? GL_NEAREST
                       : GL_LINEAR;
        };
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, base(params.minFilter));
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, base(params.magFilter));
        // Edges clamp, so the seams between faces do not show the opposite edge.
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
        _cubeDirty = false;
    }
    return _cubeName;
}

} // namespace tavik2d
