// Image widgets: the image view and the loading bar, and the base they share.
#pragma once

#include "engine/ui/Scale9Sprite.h"
#include "engine/ui/Scale9Widget.h"

#include <string>

namespace tavik2d {
namespace ui {

// A scale-9 widget that shows one image in a nine-slice sprite: the image's file and size, and
// cap insets kept fitted to the image.
class SingleImageWidget : public Scale9Widget {
public:
    ~SingleImageWidget() override;

    const std::string& getTextureFile() const { return _textureFile; }
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }

    Size getVirtualRendererSize() const override { return _imageTextureSize; }
    Node* getVirtualRenderer() override;

protected:
    void initRenderer() override;
    void onScale9Changed() override;
    // Shows the image and takes its size; false, changing nothing, for an empty name.
    bool loadImage(const std::string& fileName, TextureResType texType);

    Scale9Sprite* _imageRenderer = nullptr;  // retained
    std::string _textureFile;
    TextureResType _imageTexType = TextureResType::LOCAL;
    Size _imageTextureSize;
    Rect _capInsets;
};

// Shows one image. Unless scale-9, the view takes the image's size while it ignores the size it
// is given; a scale-9 view always has the size it is given, and its cap insets are kept fitted
// to the image.
class ImageView : public SingleImageWidget {
public:
    TV_CREATE_FUNC(ImageView)
    static ImageView* create(const std::string& imageFileName, TextureResType texType = TextureResType::LOCAL);
    static Ref* createInstance();

    bool init() override;
    virtual bool init(const std::string& imageFileName, TextureResType texType = TextureResType::LOCAL);

    // An empty name changes nothing.
    void loadTexture(const std::string& fileName, TextureResType texType = TextureResType::LOCAL);
    TextureResType getTextureResType() const { return _imageTexType; }
    // The part of the image that shows.
    void setTextureRect(const Rect& rect);
    const Rect& getTextureRect() const { return _textureRect; }

    Widget* createCloneInstance() override;

protected:
    void adaptRenderers() override;
    void copySpecialProperties(Widget* model) override;

    Rect _textureRect;
};

// A bar filled to a percentage (0 to 100) from its left or its right end. The filled part of
// the bar's image is its renderer's size; scale-9 and cap insets work as for the image view.
class LoadingBar : public SingleImageWidget {
public:
    enum class Direction { LEFT, RIGHT };

    TV_CREATE_FUNC(LoadingBar)
    static LoadingBar* create(const std::string& textureName, float percentage = 0);
    static LoadingBar* create(const std::string& textureName, TextureResType texType, float percentage = 0);
    static Ref* createInstance();

    void setDirection(Direction direction);
    Direction getDirection() const { return _direction; }
    // An empty name changes nothing.
    void loadTexture(const std::string& texture, TextureResType texType = TextureResType::LOCAL);
    // Kept within 0 and 100 (a value that is not a number counts as 0).
    void setPercent(float percent);
    float getPercent() const { return _percent; }

    Widget* createCloneInstance() override;

protected:
    void initRenderer() override;
    void adaptRenderers() override;
    void copySpecialProperties(Widget* model) override;

    Direction _direction = Direction::LEFT;
    float _percent = 100.0f;
};

} // namespace ui
} // namespace tavik2d
