// The texture atlas of batched quads: its texture, capacity and quad count.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/base/Ref.h"

#include <string>
#include <sys/types.h>

namespace tavik2d {

class Texture2D;

// The quads of a texture: capacity and count. The stand-in keeps no vertices.
class TextureAtlas : public Ref {
public:
    TV_CREATE_PLAIN(TextureAtlas)
    static TextureAtlas* create(const std::string& file, ssize_t capacity);
    static TextureAtlas* createWithTexture(Texture2D* texture, ssize_t capacity);
    ~TextureAtlas() override;

    bool initWithFile(const std::string& file, ssize_t capacity);
    bool initWithTexture(Texture2D* texture, ssize_t capacity);

    ssize_t getTotalQuads() const { return _totalQuads; }
    ssize_t getCapacity() const { return _capacity; }
    Texture2D* getTexture() const { return _texture; }
    // Retained.
    void setTexture(Texture2D* texture);
    // False when the new capacity is below the quads in use.
    bool resizeCapacity(ssize_t capacity);
    // One more quad (growing the capacity when full); one fewer; none.
    void insertQuad(ssize_t index);
    void removeQuadAtIndex(ssize_t index);
    void removeAllQuads() { _totalQuads = 0; }
    void setTotalQuads(ssize_t totalQuads);

protected:
    Texture2D* _texture = nullptr;
    ssize_t _capacity = 0;
    ssize_t _totalQuads = 0;
};

} // namespace tavik2d
