// Sprites: the state the node family keeps for them.
#include "engine/2d/Sprite.h"

namespace tavik2d {

Sprite* Sprite::create(const std::string& filename) {
    return createWith<Sprite>([&](Sprite* sprite) {
        sprite->_fileName = filename;
        return sprite->init();
    });
}

} // namespace tavik2d
