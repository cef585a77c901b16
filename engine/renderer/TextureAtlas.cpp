// Texture atlases: a texture and how many quads it holds.
#include "engine/renderer/TextureAtlas.h"

#include "engine/base/RetainedSlot.h"
#include "engine/base/Stage.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"

#include <algorithm>

namespace tavik2d {

TextureAtlas* TextureAtlas::create(const std::string& file, ssize_t capacity) {
    return createWith<TextureAtlas>([&](TextureAtlas* atlas) { return atlas->initWithFile(file, capacity); });
}

TextureAtlas* TextureAtlas::createWithTexture(Texture2D* texture, ssize_t capacity) {
    return createWith<TextureAtlas>([&](TextureAtlas* atlas) { return atlas->initWithTexture(texture, capacity); });
}

TextureAtlas::~TextureAtlas() {
    safeRelease(_texture);
}

bool TextureAtlas::initWithFile(const std::string& file, ssize_t capacity) {
    // The cache lends this pointer; setTexture then takes the atlas's own reference, which the
    // destructor gives back.
    Texture2D* texture = Stage::get()->getTextureCache()->addImage(file);
    return texture && initWithTexture(texture, capacity);
}

bool TextureAtlas::initWithTexture(Texture2D* texture, ssize_t capacity) {
    // Refused before anything is assigned, so a failed call leaves the atlas as it was.
    if (capacity < 0) return false;
    setTexture(texture);
    _capacity = capacity;
    _totalQuads = 0;
    return true;
}

void TextureAtlas::setTexture(Texture2D* texture) {
    setRetained(_texture, texture);
}

bool TextureAtlas::resizeCapacity(ssize_t capacity) {
    // With 5 quads in use a capacity of 5 is accepted and 4 is refused.
    if (capacity < 0 || capacity < _totalQuads) return false;
    _capacity = capacity;
    return true;
}

void TextureAtlas::insertQuad(ssize_t index) {
    (void)index;
    // Grows by about a third when full: 0, 1, 2, 3, 5, 7. The added 1 is what lets an atlas of
    // capacity 0 grow at all.
    if (_totalQuads == _capacity) _capacity = _capacity * 4 / 3 + 1;
    ++_totalQuads;
}

void TextureAtlas::removeQuadAtIndex(ssize_t index) {
    if (index >= 0 && index < _totalQuads) --_totalQuads;
}

void TextureAtlas::setTotalQuads(ssize_t totalQuads) {
    // A negative count becomes 0. The capacity is raised to the count when needed but never
    // lowered here, which keeps the count within it.
    _totalQuads = std::max<ssize_t>(0, totalQuads);
    _capacity = std::max(_capacity, _totalQuads);
}

} // namespace tavik2d
