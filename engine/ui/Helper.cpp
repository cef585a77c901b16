// Helper: searches over widget trees, UTF-8 substrings, cap insets and layout passes.
#include "engine/ui/Helper.h"

#include "engine/base/Log.h"
#include "engine/base/Stage.h"
#include "engine/platform/GLView.h"
#include "engine/ui/LayoutComponent.h"
#include "engine/ui/Utf8.h"
#include "engine/ui/Widget.h"

#include <vector>

namespace tavik2d {
namespace ui {

// On from the start and shared by the whole program. doLayout reads it at each call, so switching
// it back on refreshes nothing by itself.
bool Helper::_layoutSystemActive = true;

namespace {

template <class Match>
Widget* seek(Widget* root, const Match& match) {
    // Also ends the walk at children that are not widgets: the cast below makes them null, so what
    // hangs under a plain node is not searched.
    if (!root) return nullptr;
    if (match(root)) return root;
    for (Node* child : root->getChildren()) {
        if (Widget* found = seek(dynamic_cast<Widget*>(child), match)) return found;
    }
    return nullptr;
}

} // namespace

Widget* Helper::seekWidgetByTag(Widget* root, int tag) {
    return seek(root, [tag](Widget* w) { return w->getTag() == tag; });
}

Widget* Helper::seekWidgetByName(Widget* root, const std::string& name) {
    return seek(root, [&name](Widget* w) { return w->getName() == name; });
}

Widget* Helper::seekActionWidgetByActionTag(Widget* root, int tag) {
    return seek(root, [tag](Widget* w) { return w->getActionTag() == tag; });
}

std::string Helper::getSubStringOfUTF8String(const std::string& str, std::string::size_type start,
                                             std::string::size_type length) {
    // Holds one byte offset for each character, as start and length count characters while substr
    // takes bytes. For "aéb" the offsets are 0, 1 and 3: one character from character 1 runs from
    // byte 1 to byte 3.
    std::vector<size_t> starts;
    if (!utf8::characterStarts(str, &starts)) {
        log("Helper: not a UTF-8 text: %s", str.c_str());
        return "";
    }
    if (start > starts.size()) {
        log("Helper: start %lu is beyond the text: %s", static_cast<unsigned long>(start), str.c_str());
        return "";
    }
    // Starting right at the end is an empty result, not an error, so it is not logged.
    if (start == starts.size()) return "";
    const size_t from = starts[start];
    // Compared by subtraction, since start + length could overflow for a length such as npos.
    const size_t end = length < starts.size() - start ? starts[start + length] : str.size();
    return str.substr(from, end - from);
}

void Helper::changeLayoutSystemActiveState(bool active) {
    _layoutSystemActive = active;
}

bool Helper::isLayoutSystemActive() {
    return _layoutSystemActive;
}

void Helper::doLayout(Node* rootNode) {
    if (!rootNode || !_layoutSystemActive) return;
    // Works on a copy of the list, because refreshLayout may change the root's children; a child
    // that lost its parent meanwhile is skipped.
    Vector<Node*> children = rootNode->getChildren();
    for (Node* child : children) {
        auto* component = dynamic_cast<LayoutComponent*>(child->getComponent(LayoutComponent::COMPONENT_NAME));
        if (component && child->getParent()) component->refreshLayout();
    }
}

Rect Helper::restrictCapInsetRect(const Rect& capInsets, const Size& textureSize) {
    Rect fitted = capInsets;
    if (textureSize.width < capInsets.size.width) {
        // Insets 20 wide on a texture 10 wide become 1 wide from x = 5. The height is fitted
        // separately.
        fitted.origin.x = textureSize.width / 2;
        fitted.size.width = textureSize.width > 0 ? 1.0f : 0.0f;
    }
    if (textureSize.height < capInsets.size.height) {
        fitted.origin.y = textureSize.height / 2;
        fitted.size.height = textureSize.height > 0 ? 1.0f : 0.0f;
    }
    return fitted;
}

Rect Helper::convertBoundingBoxToScreen(Node* node) {
    if (!node) return Rect();
    Stage* stage = Stage::get();
    const Size winSize = stage->getWinSize();
    GLView* view = stage->getOpenGLView();
    const Size frameSize = view ? view->getFrameSize() : winSize;
    const float scaleX = view ? view->getScaleX() : 1.0f;
    const float scaleY = view ? view->getScaleY() : 1.0f;
    const Size& size = node->getContentSize();
    const Vec2 leftBottom = node->convertToWorldSpace(Vec2());
    const Vec2 rightTop = node->convertToWorldSpace(Vec2(size.width, size.height));
    // Both sizes are centred on each other: the design (world) space maps into the frame around
    // the frame's middle.
    const float left = frameSize.width / 2 + (leftBottom.x - winSize.width / 2) * scaleX;
    // Y is flipped, so the node's upper edge gives the top. With a 480x320 design, a 1000x640
    // frame and scale 2, a node filling the design gets left 500 - 240 * 2 = 20 and top 320 - 160
    // * 2 = 0.
    const float top = frameSize.height / 2 - (rightTop.y - winSize.height / 2) * scaleY;
    return Rect(left, top, (rightTop.x - leftBottom.x) * scaleX, (rightTop.y - leftBottom.y) * scaleY);
}

} // namespace ui
} // namespace tavik2d
