// The loading bar: a bar filled to a percentage from one end.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/base/Ref.h"
#include "engine/ui/SingleImageWidget.h"

#include <string>

namespace tavik2d {
namespace ui {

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
