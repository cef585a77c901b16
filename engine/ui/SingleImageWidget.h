// The single-image widget base: one image in a nine-slice sprite, shared by the image view and
// the loading bar.
#pragma once

#include "engine/base/Geometry.h"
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

} // namespace ui
} // namespace tavik2d
