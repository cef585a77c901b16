// The nine-slice sprite: a sprite whose corners keep their size while its middle stretches.
#pragma once

#include "engine/2d/Node.h"
#include "engine/2d/Sprite.h"
#include "engine/2d/SpriteFrame.h"
#include "engine/base/Color.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Geometry.h"
#include "engine/renderer/RenderCommand.h"
#include "engine/renderer/VertexRecords.h"

#include <string>
#include <vector>

namespace tavik2d {
namespace ui {

// Cuts its sprite's image (its original size) by the cap insets into nine parts: the corners
// keep their size, the edges and the middle stretch to the preferred size, which is the node's
// content size. The insets are the rectangle of the middle part in the image; the four inset
// distances are measured from the image's edges to that rectangle. Cap insets of zero size mean
// the middle third of the image. Without scale-9 the image simply stretches.
class Scale9Sprite : public Node {
public:
    enum class State { NORMAL, GRAY };

    TV_CREATE_FUNC(Scale9Sprite)
    // A rectangle of zero size stands for the whole image; null when the image cannot be read.
    static Scale9Sprite* create(const std::string& file, const Rect& rect, const Rect& capInsets);
    static Scale9Sprite* create(const Rect& capInsets, const std::string& file);
    static Scale9Sprite* create(const std::string& file, const Rect& rect);
    static Scale9Sprite* create(const std::string& file);
    // Null for a null frame.
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets);
    // Null when no loaded sprite sheet has the frame.
    static Scale9Sprite* createWithSpriteFrameName(const std::string& spriteFrameName);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets);

    Scale9Sprite();
    ~Scale9Sprite() override;

    bool init() override;
    // False for a null sprite.
    virtual bool init(Sprite* sprite, const Rect& rect, const Rect& capInsets);
    virtual bool init(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool init(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize,
                      const Rect& capInsets);
    virtual bool initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets);
    virtual bool initWithFile(const std::string& file, const Rect& rect);
    virtual bool initWithFile(const Rect& capInsets, const std::string& file);
    virtual bool initWithFile(const std::string& file);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame);
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets);
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName);
    // Takes another sprite (null: false, nothing changed), keeping the preferred size when one
    // was set.
    virtual bool updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                                  const Size& originalSize, const Rect& capInsets);
    // A new nine-slice sprite of the same image with other insets.
    Scale9Sprite* resizableSpriteWithCapInsets(const Rect& capInsets) const;
    // A null frame changes nothing.
    virtual void setSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets = Rect::ZERO);
    SpriteFrame* getSpriteFrame() const { return _spriteFrame; }

    Sprite* getSprite() const { return _scale9Image; }
    const std::string& getFileName() const { return _fileName; }

    // Until one is set, the blending that suits the image's alpha.
    void setBlendFunc(const BlendFunc& blendFunc) {
        _blendFunc = blendFunc;
        _blendFuncSet = true;
    }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }

    // The four inset distances follow.
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }
    void setInsetLeft(float leftInset);
    float getInsetLeft() const { return _insetLeft; }
    void setInsetTop(float topInset);
    float getInsetTop() const { return _insetTop; }
    void setInsetRight(float rightInset);
    float getInsetRight() const { return _insetRight; }
    void setInsetBottom(float bottomInset);
    float getInsetBottom() const { return _insetBottom; }

    // The part of the node inside the image's borders as they are drawn (the middle slice, in
    // node points; the borders shrink with a node smaller than they are); the whole node when
    // the image is stretched whole or there is none.
    Rect getInsideRect() const;

    // The size of the image before stretching.
    const Size& getOriginalSize() const { return _originalSize; }
    void setPreferredSize(const Size& size);
    const Size& getPreferredSize() const { return _contentSize; }

    // GRAY draws the image in grey.
    void setState(State state) { _state = state; }
    State getState() const { return _state; }
    void setScale9Enabled(bool enabled) { _scale9Enabled = enabled; }
    bool isScale9Enabled() const { return _scale9Enabled; }
    virtual void setFlippedX(bool flippedX) { _flippedX = flippedX; }
    bool isFlippedX() const { return _flippedX; }
    virtual void setFlippedY(bool flippedY) { _flippedY = flippedY; }
    bool isFlippedY() const { return _flippedY; }

    // Stops this node's colour (opacity) from passing to its children.
    void disableCascadeColor();
    void disableCascadeOpacity();

    // Without scale-9, the part of the image that shows (in the image's points, from its top
    // left), stretched to the preferred size; a rectangle of zero size shows the whole image.
    // How a loading bar shows the filled part of its image.
    void setStretchedPart(const Rect& part) { _stretchedPart = part; }
    const Rect& getStretchedPart() const { return _stretchedPart; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    void takeSprite(Sprite* sprite, const Rect& rect, const Size& originalSize, const Rect& capInsets);
    // Insets from the cap-inset rectangle, and the rectangle from the insets.
    void updateInsets();
    void updateCapInsets();
    // Where the image of that size stands in the node (trimmed margins left out).
    Rect imageBox(const Size& image) const;
    // The insets as the image of that size allows them; false when the set ones do not fit it.
    bool fittedInsets(const Size& image, float& left, float& right, float& top, float& bottom) const;

    Sprite* _scale9Image = nullptr;       // retained
    SpriteFrame* _spriteFrame = nullptr;  // retained
    std::string _fileName;
    Rect _spriteRect;
    bool _spriteFrameRotated = false;
    Size _originalSize;
    Vec2 _offset;  // of a trimmed frame's image from the middle of its original frame
    Rect _capInsets;
    float _insetLeft = 0;
    float _insetTop = 0;
    float _insetRight = 0;
    float _insetBottom = 0;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    bool _blendFuncSet = false;
    State _state = State::NORMAL;
    bool _scale9Enabled = true;
    bool _flippedX = false;
    bool _flippedY = false;
    Rect _stretchedPart;
    bool _reportedBadInsets = false;

    std::vector<V3F_C4B_T2F_Quad> _quads;  // what the last draw queued
    QuadCommand _quadCommand;
};

} // namespace ui
} // namespace tavik2d
