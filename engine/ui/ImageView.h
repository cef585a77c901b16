// The image view: a widget that shows one image.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/ui/SingleImageWidget.h"

#include <string>

namespace tavik2d {
namespace ui {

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

} // namespace ui
} // namespace tavik2d
