// Sprites, sprite batches and sprite frames.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/CreateFunc.h"

#include <string>

namespace tavik2d {

class Sprite : public Node {
public:
    TV_CREATE_FUNC(Sprite)
    // Keeps the file name; the image itself is not loaded by the node family.
    static Sprite* create(const std::string& filename);

    const std::string& getFileName() const { return _fileName; }
    void setFlippedX(bool flippedX) { _flippedX = flippedX; }
    bool isFlippedX() const { return _flippedX; }
    void setFlippedY(bool flippedY) { _flippedY = flippedY; }
    bool isFlippedY() const { return _flippedY; }

protected:
    bool _flippedX = false;
    bool _flippedY = false;
    std::string _fileName;
};

class SpriteBatchNode : public Node {
public:
    TV_CREATE_FUNC(SpriteBatchNode)
};

class SpriteFrame : public Ref {
public:
    TV_CREATE_PLAIN(SpriteFrame)
};

class SpriteFrameCache : public Ref {
public:
};

} // namespace tavik2d
