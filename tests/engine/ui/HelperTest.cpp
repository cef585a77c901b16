// Helper: searches over widget trees, UTF-8 substrings and cap insets.
#include "engine/ui/Button.h"
#include "engine/ui/Helper.h"
#include "engine/ui/Layout.h"
#include "tests/engine/ui/WidgetTestSupport.h"

#include <string>

using namespace tavik2d;
using namespace tavik2d::ui;

namespace {

using HelperTest = widgettest::WidgetTest;

Widget* named(Widget* widget, const std::string& name, int tag, int actionTag) {
    widget->setName(name);
    widget->setTag(tag);
    widget->setActionTag(actionTag);
    return widget;
}

TEST_F(HelperTest, SeeksDepthFirstThroughWidgetsOnly) {
    // root
    //   a (tag 1)            <- first of the two with tag 1
    //     a1 (tag 2, action 7)
    //   plain node
    //     hidden (tag 3)     <- below a node that is no widget: never found
    //   b (tag 1, action 7)
    Widget* root = named(Layout::create(), "root", 0, 0);
    Widget* a = named(Layout::create(), "a", 1, 0);
    Widget* a1 = named(Button::create(), "a1", 2, 7);
    Node* plain = Node::create();
    Widget* hidden = named(Button::create(), "hidden", 3, 0);
    Widget* b = named(Button::create(), "b", 1, 7);
    root->addChild(a);
    a->addChild(a1);
    root->addChild(plain);
    plain->addChild(hidden);
    root->addChild(b);

    EXPECT_EQ(Helper::seekWidgetByTag(root, 0), root);
    EXPECT_EQ(Helper::seekWidgetByTag(root, 1), a);
    EXPECT_EQ(Helper::seekWidgetByTag(root, 2), a1);
    EXPECT_EQ(Helper::seekWidgetByTag(root, 3), nullptr);
    EXPECT_EQ(Helper::seekWidgetByName(root, "b"), b);
    EXPECT_EQ(Helper::seekWidgetByName(root, "hidden"), nullptr);
    EXPECT_EQ(Helper::seekWidgetByName(root, "nobody"), nullptr);
    EXPECT_EQ(Helper::seekActionWidgetByActionTag(root, 7), a1);
    EXPECT_EQ(Helper::seekWidgetByTag(nullptr, 0), nullptr);
    EXPECT_EQ(Helper::seekWidgetByName(nullptr, ""), nullptr);
}

TEST(HelperText, CutsUtf8TextByCharacters) {
    const struct {
        const char* text;
        size_t start, length;
        const char* expected;
    } cases[] = {
        {"abc", 1, 1, "b"},
        {"abc", 0, 99, "abc"},
        {"abc", 3, 1, ""},             // at the end
        {"abc", 4, 1, ""},             // beyond it
        {"h\xC3\xA9llo", 1, 2, "\xC3\xA9l"},  // two-byte character
        {"\xE2\x82\xAC\xF0\x9F\x98\x80x", 1, 1, "\xF0\x9F\x98\x80"},  // three- and four-byte
        {"ab\xC3", 0, 1, ""},          // cut short: not UTF-8
        {"\xC0\xAF", 0, 1, ""},        // overlong
        {"\xED\xA0\x80", 0, 1, ""},    // surrogate
    };
    for (const auto& c : cases)
        EXPECT_EQ(Helper::getSubStringOfUTF8String(c.text, c.start, c.length), c.expected) << c.text;
}

TEST(HelperInsets, CapInsetsShrinkToFitTheirTexture) {
    const struct {
        Rect insets;
        Size texture;
        Rect expected;
    } cases[] = {
        {Rect(2, 3, 4, 5), Size(10, 10), Rect(2, 3, 4, 5)},
        {Rect(2, 3, 40, 5), Size(10, 10), Rect(5, 3, 1, 5)},
        {Rect(2, 3, 4, 50), Size(10, 20), Rect(2, 10, 4, 1)},
        {Rect(2, 3, 4, 5), Size(), Rect(0, 0, 0, 0)},
    };
    for (const auto& c : cases) EXPECT_EQ(Helper::restrictCapInsetRect(c.insets, c.texture), c.expected);
}

TEST_F(HelperTest, BoundingBoxesConvertToTheFrameFromItsTopLeft) {
    Widget* widget = placed(Widget::create(), 10, 20, 100, 50);
    // No view: the frame is the window (480 x 320).
    EXPECT_EQ(Helper::convertBoundingBoxToScreen(widget), Rect(10, 250, 100, 50));
    EXPECT_EQ(Helper::convertBoundingBoxToScreen(nullptr), Rect());
}

} // namespace
