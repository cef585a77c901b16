// Image widgets: the image view and the loading bar.
#pragma once

#include "engine/2d/Sprite.h"
#include "engine/ui/Scale9Widget.h"

#include <string>

namespace tavik2d {
namespace ui {

// Shows one image. Unless scale-9, the view takes the image's size while it ignores the size it
// is given; a scale-9 view always has the size it is given, and its cap insets are kept fitted
// to the image.
class ImageView : public Scale9Widget {
public:
    TV_CREATE_FUNC(ImageView)
    static ImageView* create(const std::string& imageFileName, TextureResType texType = TextureResType::LOCAL);
    static Ref* createInstance();

    ~ImageView() override;

    bool init() override;
    virtual bool init(const std::string& imageFileName, TextureResType texType = TextureResType::LOCAL);

    // An empty name changes nothing.
    void loadTexture(const std::string& fileName, TextureResType texType = TextureResType::LOCAL);
    const std::string& getTextureFile() const { return _textureFile; }
    TextureResType getTextureResType() const { return _imageTexType; }
    // The part of the image that shows.
    void setTextureRect(const Rect& rect);
    const Rect& getTextureRect() const { return _textureRect; }

    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }

    Size getVirtualRendererSize() const override { return _imageTextureSize; }
    Node* getVirtualRenderer() override;
    Widget* createCloneInstance() override;

protected:
    void initRenderer() override;
    void onScale9Changed() override;
    void adaptRenderers() override;
    void copySpecialProperties(Widget* model) override;

    Sprite* _imageRenderer = nullptr;  // retained
    std::string _textureFile;
    TextureResType _imageTexType = TextureResType::LOCAL;
    Size _imageTextureSize;
    Rect _textureRect;
    Rect _capInsets;
};

// A bar filled to a percentage (0 to 100) from its left or its right end. The filled part of
// the bar's image is its renderer's size; scale-9 and cap insets work as for the image view.
class LoadingBar : public Scale9Widget {
public:
    enum class Direction { LEFT, RIGHT };

    TV_CREATE_FUNC(LoadingBar)
    static LoadingBar* create(const std::string& textureName, float percentage = 0);
    static LoadingBar* create(const std::string& textureName, TextureResType texType, float percentage = 0);
    static Ref* createInstance();

    ~LoadingBar() override;

    void setDirection(Direction direction);
    Direction getDirection() const { return _direction; }
    // An empty name changes nothing.
    void loadTexture(const std::string& texture, TextureResType texType = TextureResType::LOCAL);
    const std::string& getTextureFile() const { return _textureFile; }
    // Kept within 0 and 100 (a value that is not a number counts as 0).
    void setPercent(float percent);
    float getPercent() const { return _percent; }

    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }

    Size getVirtualRendererSize() const override { return _barRendererTextureSize; }
    Node* getVirtualRenderer() override;
    Widget* createCloneInstance() override;

protected:
    void initRenderer() override;
    void onScale9Changed() override;
    void adaptRenderers() override;
    void copySpecialProperties(Widget* model) override;

    Sprite* _barRenderer = nullptr;  // retained
    std::string _textureFile;
    TextureResType _renderBarTexType = TextureResType::LOCAL;
    Size _barRendererTextureSize;
    Direction _direction = Direction::LEFT;
    float _percent = 100.0f;
    Rect _capInsets;
};

} // namespace ui
} // namespace tavik2d
