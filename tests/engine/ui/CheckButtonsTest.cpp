// Check boxes, radio buttons and radio groups: what clicks and group calls do to the selection,
// and what they report.
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/RadioButton.h"
#include "engine/ui/RadioButtonGroup.h"
#include "tests/engine/ui/WidgetTestSupport.h"

#include <string>
#include <vector>

using namespace tavik2d;
using namespace tavik2d::ui;

namespace {

// The listeners of the group and its buttons write to one shared log, so a test can check the
// order of reports between them. Both vectors only grow here: a test clears the log after building
// a group, and clears the buttons before building a second one.
class CheckButtons : public widgettest::WidgetTest {
protected:
    // Three radio buttons side by side in a group; every report is logged in order.
    RadioButtonGroup* groupOfThree(bool allowedNoSelection = false) {
        RadioButtonGroup* group = RadioButtonGroup::create();
        // This has to come before the buttons are added, because a group that requires a selection
        // selects the first button it gets.
        group->setAllowedNoSelection(allowedNoSelection);
        group->addEventListener([this](RadioButton* button, int index, RadioButtonGroup::EventType) {
            log.push_back("group " + nameOf(button) + " " + std::to_string(index));
        });
        for (int i = 0; i < 3; ++i) {
            // The buttons span 0 to 40, 50 to 90 and 100 to 140, so a click on one cannot land on
            // another.
            RadioButton* button = placed(RadioButton::create(), 50.0f * i, 0, 40, 40);
            button->setName("b" + std::to_string(i));
            button->addEventListener([this](RadioButton* b, RadioButton::EventType type) {
                log.push_back(nameOf(b) + (type == RadioButton::EventType::SELECTED ? " on" : " off"));
            });
            buttons.push_back(button);
            group->addRadioButton(button);
        }
        return group;
    }

    // The group reports a null button when its selection is emptied; it is logged as "none".
    static std::string nameOf(RadioButton* button) { return button ? button->getName() : "none"; }

    // The state is read from the buttons and not from the group's index, so a group and buttons
    // that disagree are noticed.
    std::vector<bool> selection() const {
        std::vector<bool> selected;
        for (RadioButton* b : buttons) selected.push_back(b->isSelected());
        return selected;
    }

    std::vector<RadioButton*> buttons;
    std::vector<std::string> log;
};

TEST_F(CheckButtons, ClickingACheckBoxTogglesItAndReportsTheNewState) {
    CheckBox* box = placed(CheckBox::create(), 10, 10, 30, 30);
    std::vector<CheckBox::EventType> reports;
    box->addEventListener([&](Ref* sender, CheckBox::EventType type) {
        EXPECT_EQ(sender, box);
        reports.push_back(type);
    });
    ASSERT_TRUE(click(box));
    EXPECT_TRUE(box->isSelected());
    ASSERT_TRUE(click(box));
    EXPECT_FALSE(box->isSelected());
    EXPECT_EQ(reports, (std::vector<CheckBox::EventType>{CheckBox::EventType::SELECTED,
                                                         CheckBox::EventType::UNSELECTED}));
    box->setSelected(true);  // from code: no report
    EXPECT_EQ(reports.size(), 2u);
}

TEST_F(CheckButtons, ATouchThatLeavesTheBoxDoesNotToggleIt) {
    CheckBox* box = placed(CheckBox::create(), 10, 10, 30, 30);
    Touch* touch = touchAt(20, 20);
    ASSERT_TRUE(box->onTouchBegan(touch, nullptr));
    // The touch began inside the box, which spans 10 to 40 each way. Where it ends decides whether
    // it counts as a click.
    touch->setTouchInfo(1, 200, 100);  // far outside
    box->onTouchMoved(touch, nullptr);
    box->onTouchEnded(touch, nullptr);
    EXPECT_FALSE(box->isSelected());
}

TEST_F(CheckButtons, AGroupSelectsItsFirstButtonUnlessNoSelectionIsAllowed) {
    groupOfThree();
    EXPECT_EQ(selection(), (std::vector<bool>{true, false, false}));
    // groupOfThree appends to the list, so without this the selection would have six entries.
    buttons.clear();
    groupOfThree(true);
    EXPECT_EQ(selection(), (std::vector<bool>{false, false, false}));
}

TEST_F(CheckButtons, ClickingARadioButtonUnselectsTheGroupsOtherButton) {
    RadioButtonGroup* group = groupOfThree();
    log.clear();
    ASSERT_TRUE(click(buttons[2]));
    EXPECT_EQ(selection(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(group->getSelectedButtonIndex(), 2);
    // The clicked button reports first, then the one it replaces, and the group last, when both
    // buttons have their final state.
    EXPECT_EQ(log, (std::vector<std::string>{"b2 on", "b0 off", "group b2 2"}));

    log.clear();
    ASSERT_TRUE(click(buttons[2]));  // a selected radio button stays selected
    EXPECT_EQ(selection(), (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(log.empty());
}

TEST_F(CheckButtons, SelectingFromCodeKeepsOneButtonAndReportsOnlyWhenAsked) {
    RadioButtonGroup* group = groupOfThree();
    log.clear();
    // The group moves the selection from b0 to b1 and reports once. The buttons' own listeners
    // stay silent, as the log below shows, and the call without event adds nothing to it.
    group->setSelectedButton(1);
    EXPECT_EQ(selection(), (std::vector<bool>{false, true, false}));
    group->setSelectedButtonWithoutEvent(buttons[2]);
    EXPECT_EQ(selection(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(log, (std::vector<std::string>{"group b1 1"}));

    // Nothing changes for an index outside the group, a stranger, or none while one is required.
    RadioButton* stranger = RadioButton::create();
    // Valid indices are 0 to 2. The log still has its one entry after these four calls, so a
    // refused selection is not reported either.
    group->setSelectedButton(7);
    group->setSelectedButton(-1);
    group->setSelectedButton(stranger);
    group->setSelectedButton(nullptr);
    EXPECT_EQ(selection(), (std::vector<bool>{false, false, true}));
    EXPECT_FALSE(stranger->isSelected());
    EXPECT_EQ(log.size(), 1u);

    group->setAllowedNoSelection(true);
    // The same null that was refused above now empties the selection, and the group reports it
    // with no button and index -1.
    group->setSelectedButton(nullptr);
    EXPECT_EQ(selection(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(group->getSelectedButtonIndex(), -1);
    EXPECT_EQ(log.back(), "group none -1");
}

TEST_F(CheckButtons, RemovingTheSelectedButtonPassesTheSelectionOn) {
    RadioButtonGroup* group = groupOfThree();
    RadioButton* first = buttons[0];
    // The removed button loses both its selection and its link to the group. The others move down,
    // so buttons[1] becomes index 0 and takes the selection, because this group requires one.
    group->removeRadioButton(first);
    EXPECT_FALSE(first->isSelected());
    EXPECT_EQ(first->getGroup(), nullptr);
    EXPECT_EQ(group->getNumberOfRadioButtons(), 2);
    EXPECT_EQ(group->getRadioButtonByIndex(0), buttons[1]);
    EXPECT_TRUE(buttons[1]->isSelected());
    EXPECT_EQ(group->getRadioButtonByIndex(5), nullptr);

    // A removed button no longer touches the group's selection.
    ASSERT_TRUE(click(first));
    EXPECT_TRUE(first->isSelected());
    EXPECT_TRUE(buttons[1]->isSelected());

    // A group without buttons has nothing to select, so the index is -1 even though no selection
    // was not allowed. Every button has to lose its link to the group here too.
    group->removeAllRadioButtons();
    EXPECT_EQ(group->getNumberOfRadioButtons(), 0);
    EXPECT_EQ(group->getSelectedButtonIndex(), -1);
    EXPECT_EQ(buttons[1]->getGroup(), nullptr);
}

TEST_F(CheckButtons, AButtonJoiningAnotherGroupLeavesItsFirstGroup) {
    RadioButtonGroup* first = groupOfThree();
    RadioButtonGroup* second = RadioButtonGroup::create();
    // Without this, the second group would select the button as it joined, and its index would be
    // 0 and not -1.
    second->setAllowedNoSelection(true);
    // A button has one group at a time: joining the second takes it out of the first, with the
    // same handing on of the selection as a removal.
    second->addRadioButton(buttons[0]);
    EXPECT_EQ(buttons[0]->getGroup(), second);
    EXPECT_EQ(first->getNumberOfRadioButtons(), 2);
    EXPECT_EQ(first->getSelectedButtonIndex(), 0);  // buttons[1], which took the selection over
    EXPECT_TRUE(buttons[1]->isSelected());
    EXPECT_EQ(second->getSelectedButtonIndex(), -1);
}

TEST_F(CheckButtons, AButtonOutlivesItsGroup) {
    RadioButton* button = RadioButton::create();
    // This reference belongs to the test and keeps the button alive after the group has gone; the
    // release at the end balances it.
    button->retain();
    {
        // The group is created inside this pool and nothing else retains it, so it dies when the
        // block ends. It must then clear the button's pointer to it, or the click below would
        // follow a dangling pointer.
        AutoreleasePool inner;
        RadioButtonGroup* group = RadioButtonGroup::create();
        group->addRadioButton(button);
    }
    EXPECT_EQ(button->getGroup(), nullptr);
    // Joining the group may have selected the button; it has to start unselected for the click to
    // turn it on.
    button->setSelected(false);
    ASSERT_TRUE(click(placed(button, 0, 0, 10, 10)));
    EXPECT_TRUE(button->isSelected());
    button->release();
}

TEST_F(CheckButtons, ACloneKeepsTheSelectionAndImages) {
    CheckBox* box = CheckBox::create("bg.png", "cross.png");
    box->setSelected(true);
    // The cast also checks that the copy is a CheckBox and not just a plain widget.
    auto* copy = dynamic_cast<CheckBox*>(box->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isSelected());
    EXPECT_EQ(copy->getTextureName(0), "bg.png");
    EXPECT_EQ(copy->getTextureName(2), "cross.png");
}

TEST_F(CheckButtons, RenderersAreProtectedChildrenThatCopiesDoNotRepeat) {
    Button* button = Button::create("n.png");
    button->setTitleText("OK");
    button->addChild(Button::create());
    // Only the button added with addChild counts as a child; the renderers are held in a separate
    // list.
    EXPECT_EQ(button->getChildrenCount(), 1);
    EXPECT_EQ(button->getProtectedChildren().size(), 4);  // three images and the title
    EXPECT_EQ(button->getTitleRenderer()->getParent(), button);
    auto* copy = dynamic_cast<Button*>(button->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getChildrenCount(), 1);
    // The copy makes its own four renderers. If cloning also copied the protected children, there
    // would be eight.
    EXPECT_EQ(copy->getProtectedChildren().size(), 4);
    EXPECT_EQ(copy->getTitleText(), "OK");
    EXPECT_NE(copy->getTitleRenderer(), button->getTitleRenderer());
}

} // namespace
