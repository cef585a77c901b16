// Rich text: elements kept in order and laid out in rows that wrap at the width.
#include "engine/2d/Label.h"
#include "engine/ui/RichText.h"
#include "tests/engine/ui/WidgetTestSupport.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace tavik2d;
using namespace tavik2d::ui;

namespace {

using RichTextLayout = widgettest::WidgetTest;

// A custom element of a fixed size, so the layout's numbers are plain.
RichElementCustomNode* block(int tag, float width, float height) {
    Node* node = Node::create();
    node->setContentSize(Size(width, height));
    // Red and 128 differ from a node's default white and 255, so a test can see that the layout
    // passes colour and opacity on to the node.
    return RichElementCustomNode::create(tag, Color3B::RED, 128, node);
}

// The 64 x 32 image of the sprite-sheet fixtures shared with the Lua tests.
std::string sheetImage() {
    // Without the variable the path starts at the current directory, so the test then has to run
    // from the top of the source tree.
    const char* root = std::getenv("SIM_SOURCE_DIR");
    return std::string(root ? root : ".") + "/tests/lua/fixtures/sprites/sheet.png";
}

std::vector<int> tagsOf(const RichText* rich) {
    std::vector<int> tags;
    for (RichElement* element : rich->getElements()) tags.push_back(element->getTag());
    return tags;
}

TEST_F(RichTextLayout, ElementsKeepTheirOrderThroughInsertsAndRemovals) {
    RichText* rich = RichText::create();
    // This one is kept in a variable because it is later removed by pointer, while the others go
    // by index.
    RichElement* second = block(2, 1, 1);
    rich->pushBackElement(block(1, 1, 1));
    rich->pushBackElement(second);
    rich->insertElement(block(0, 1, 1), 0);
    rich->insertElement(block(9, 1, 1), 99);  // past the end: appended
    rich->insertElement(block(8, 1, 1), -1);  // ignored
    rich->insertElement(nullptr, 0);
    EXPECT_EQ(tagsOf(rich), (std::vector<int>{0, 1, 2, 9}));
    // Removing by pointer leaves 0, 1, 9. The indices 7 and -1 are outside that list and do
    // nothing, and index 0 then takes the element with tag 0, leaving 1 and 9.
    rich->removeElement(second);
    rich->removeElement(7);
    rich->removeElement(-1);
    rich->removeElement(0);
    EXPECT_EQ(tagsOf(rich), (std::vector<int>{1, 9}));
}

TEST_F(RichTextLayout, RowsWrapAtTheWidthAndHangFromTheTop) {
    RichText* rich = placed(RichText::create(), 0, 0, 100, 80);
    rich->setVerticalSpace(5);
    // 40 + 50 = 90 fits into 100, but another 30 would make 120, so the third block starts a new
    // row. The block of 150 fits nowhere and gets a row to itself instead of being dropped.
    for (auto [w, h] : std::vector<std::pair<float, float>>{{40, 10}, {50, 20}, {30, 10}, {150, 15}, {10, 10}})
        rich->pushBackElement(block(0, w, h));
    rich->formatText();
    const Vector<Node*>& renderers = rich->getElementRenderers();
    ASSERT_EQ(renderers.size(), 5);
    // Rows: [40 50] (20 high), [30] (10), [150] (15, too wide for any row), [10] (10).
    const std::vector<int> rows = {0, 0, 1, 2, 3};
    // Each row hangs below the one before it, with the space of 5 between them: 80 - 20 = 60, 60 -
    // 5 - 10 = 45, 45 - 5 - 15 = 25 and 25 - 5 - 10 = 10. In the first row the lower block stands
    // on the row's bottom, so both have y = 60.
    const std::vector<Vec2> places = {{0, 60}, {40, 60}, {0, 45}, {0, 25}, {0, 10}};
    for (ssize_t i = 0; i < renderers.size(); ++i) {
        EXPECT_EQ(rich->getRowOf(i), rows[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(renderers.at(i)->getPosition(), places[static_cast<size_t>(i)]) << i;
    }
    EXPECT_EQ(rich->getContentSize(), Size(100, 80));
    EXPECT_EQ(renderers.at(0)->getColor(), Color3B::RED);
    EXPECT_EQ(renderers.at(0)->getOpacity(), 128);
}

TEST_F(RichTextLayout, AnImageShowsAtItsSizeAndOneThatCannotBeReadShowsNothing) {
    RichText* rich = RichText::create();
    // The unreadable image gets no renderer, so from here on a renderer's index is one less than
    // its element's: renderer 0 is the sheet and renderer 1 the block.
    rich->pushBackElement(RichElementImage::create(0, Color3B::WHITE, 255, "missing.png"));
    rich->pushBackElement(RichElementImage::create(1, Color3B::WHITE, 200, sheetImage()));
    rich->pushBackElement(block(2, 10, 40));
    rich->formatText();
    const Vector<Node*>& renderers = rich->getElementRenderers();
    ASSERT_EQ(renderers.size(), 2);
    EXPECT_EQ(renderers.at(0)->getContentSize(), Size(64, 32));
    EXPECT_EQ(renderers.at(0)->getOpacity(), 200);
    EXPECT_EQ(renderers.at(1)->getPosition(), Vec2(64, 0));
    // The row is 64 + 10 wide and as high as its tallest part, the block of 40.
    EXPECT_EQ(rich->getContentSize(), Size(74, 40));
}

TEST_F(RichTextLayout, IgnoringItsSizeItKeepsOneRowAndTakesItsSize) {
    // No size is set here, so there is no width to wrap at, and even the block of 400 stays in row
    // 0.
    RichText* rich = RichText::create();
    rich->pushBackElement(block(0, 40, 10));
    rich->pushBackElement(RichElementText::create(1, Color3B::WHITE, 255, "abc", "Arial", 10));
    rich->pushBackElement(block(2, 400, 12));
    rich->formatText();
    ASSERT_EQ(rich->getElementRenderers().size(), 3);
    EXPECT_NE(dynamic_cast<Label*>(rich->getElementRenderers().at(1)), nullptr);
    // The label's width depends on the font, so it is measured and added to the fixed 40 + 400.
    const float text = rich->getElementRenderers().at(1)->getContentSize().width;
    EXPECT_EQ(rich->getContentSize(), Size(440 + text, 12));
    EXPECT_EQ(rich->getRowOf(2), 0);
}

TEST_F(RichTextLayout, RenderersShowAsProtectedChildrenAndACustomNodeShownElsewhereStaysThere) {
    RichText* rich = RichText::create();
    Node* elsewhere = Node::create();
    RichElementCustomNode* taken = block(1, 10, 10);
    // A node can have only one parent, so the layout may position this one but must not add it as
    // its own child.
    elsewhere->addChild(taken->getCustomNode());
    rich->pushBackElement(block(0, 10, 10));
    rich->pushBackElement(taken);
    rich->formatText();
    EXPECT_EQ(rich->getProtectedChildren().size(), 1);
    EXPECT_EQ(taken->getCustomNode()->getParent(), elsewhere);
    EXPECT_EQ(taken->getCustomNode()->getPosition(), Vec2(10, 0));  // placed all the same
    // Only the taken element is left now, and it is nobody's renderer child here, so the count
    // falls from 1 to 0.
    rich->removeElement(0);
    rich->formatText();
    EXPECT_EQ(rich->getProtectedChildren().size(), 0);
    EXPECT_EQ(rich->getChildrenCount(), 0);

    // A node that holds the rich text would make a loop in the tree, and placing it would move
    // the rich text along: it is left out.
    Node* holder = Node::create();
    // A position other than the origin makes it visible if the layout were to move the holder.
    holder->setPosition(7, 9);
    holder->addChild(rich);
    rich->pushBackElement(RichElementCustomNode::create(2, Color3B::WHITE, 255, holder));
    rich->formatText();
    EXPECT_EQ(holder->getParent(), nullptr);
    EXPECT_EQ(holder->getPosition(), Vec2(7, 9));
    EXPECT_EQ(rich->getProtectedChildren().size(), 0);
    // The holder retains the rich text, which retains the element, which retains the holder.
    // Removing the child breaks this circle so that the three can be freed.
    holder->removeAllChildren();  // the holder and the element hold each other
}

} // namespace
