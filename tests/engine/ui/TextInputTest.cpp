// Text fields and edit boxes: maximum lengths, password masks, input-method reports, the edit
// box's reports to its script handler, and the part of a nine-slice background inside its
// borders, where an edit box keeps its text.
#include "engine/2d/Scene.h"
#include "engine/2d/SpriteFrameCache.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/platform/IMEDispatcher.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/Scale9Sprite.h"
#include "engine/ui/TextField.h"
#include "tests/engine/ui/WidgetTestSupport.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace tavik2d;
using namespace tavik2d::ui;

namespace {

using TextInput = widgettest::WidgetTest;
using E = TextField::EventType;

// Wrapping a C string makes EXPECT_EQ compare the characters and not the pointers. The argument
// must not be null.
std::string text(const char* s) {
    return s;
}

// The sprite-sheet fixtures shared with the Lua tests: sheet.png is 64 x 32 pixels.
std::string fixture(const std::string& name) {
    // As with the rich text image, an unset variable makes the path start at the current
    // directory.
    const char* root = std::getenv("SIM_SOURCE_DIR");
    return std::string(root ? root : ".") + "/tests/lua/fixtures/sprites/" + name;
}

TEST_F(TextInput, AFieldWithAMaximumLengthKeepsItsFirstCharacters) {
    TextField* field = TextField::create("name", "Arial", 20);
    // The second letter takes two bytes. The limit counts characters, so the five that are kept
    // below are six bytes long.
    field->setString("h\xC3\xA9llo world");
    field->setMaxLength(5);
    EXPECT_EQ(field->getString(), "h\xC3\xA9llo world");  // the limit is off
    // Switching the limit on cuts the text already in the field, not just what is set afterwards.
    field->setMaxLengthEnabled(true);
    EXPECT_EQ(field->getString(), "h\xC3\xA9llo");
    EXPECT_EQ(field->getStringLength(), 5);
    field->setString("abcdefgh");
    EXPECT_EQ(field->getString(), "abcde");
    field->setMaxLength(2);
    EXPECT_EQ(field->getString(), "ab");
    // A negative maximum is kept as 0, and for a text field 0 leaves room for nothing: the text
    // becomes empty. An edit box reads 0 differently, as no limit.
    field->setMaxLength(-4);
    EXPECT_EQ(field->getMaxLength(), 0);
    EXPECT_EQ(field->getString(), "");
}

TEST_F(TextInput, InputIsCutToWhatFitsAndAFullFieldTakesNothing) {
    TextField* field = TextField::create();
    field->setMaxLengthEnabled(true);
    field->setMaxLength(4);
    // The literal is split because a hex escape takes in every hex digit that follows, and c and d
    // are hex digits. The text has five characters, so a limit of 4 drops only the last.
    const std::string typed = "ab\xE2\x82\xAC" "cd";
    field->insertText(typed.c_str(), typed.size());
    EXPECT_EQ(field->getString(), "ab\xE2\x82\xAC" "c");
    EXPECT_TRUE(field->getInsertText());
    // The flag is still set from the first insertion; clearing it shows whether the next call sets
    // it again.
    field->setInsertText(false);
    field->insertText("z", 1);
    EXPECT_EQ(field->getString(), "ab\xE2\x82\xAC" "c");
    EXPECT_FALSE(field->getInsertText());  // nothing went in
    // The first call removes the c, and the second removes the whole three-byte character, not
    // just its last byte.
    field->deleteBackward();
    field->deleteBackward();
    EXPECT_EQ(field->getString(), "ab");
    EXPECT_TRUE(field->getDeleteBackward());
}

TEST_F(TextInput, TheNextUpdateReportsEachSetFlagOnce) {
    TextField* field = placed(TextField::create(), 0, 0, 100, 30);
    std::vector<E> reports;
    field->addEventListener([&](Ref* sender, E type) {
        EXPECT_EQ(sender, field);
        reports.push_back(type);
    });
    ASSERT_TRUE(click(field));  // attaches
    EXPECT_TRUE(field->isAttachedWithIME());
    // Typing and deleting change the text at once but only set flags. It is update that turns the
    // flags into reports and clears them, which is why a second update adds nothing.
    field->insertText("hi", 2);
    field->deleteBackward();
    EXPECT_TRUE(reports.empty());  // nothing before the frame
    field->update(0);
    EXPECT_EQ(reports, (std::vector<E>{E::ATTACH_WITH_IME, E::INSERT_TEXT, E::DELETE_BACKWARD}));
    field->update(0);
    EXPECT_EQ(reports.size(), 3u);

    // A line break ends the input; a touch elsewhere detaches only an attached field.
    field->insertText("x\ny", 3);
    // Text before the break goes in, the break detaches the field, and the y after it is dropped:
    // "h" becomes "hx".
    EXPECT_EQ(field->getString(), "hx");
    EXPECT_FALSE(field->isAttachedWithIME());
    field->onTouchBegan(touchAt(300, 300), nullptr);
    field->update(0);
    // The detach is reported before the insertion although the x went in first. Within one update
    // the order of reports is fixed by the flags and does not follow the order of the calls.
    EXPECT_EQ(reports, (std::vector<E>{E::ATTACH_WITH_IME, E::INSERT_TEXT, E::DELETE_BACKWARD, E::DETACH_WITH_IME,
                                       E::INSERT_TEXT}));
}

TEST_F(TextInput, OneFieldHoldsTheKeyboardAndADyingFieldLetsGoOfIt) {
    IMEDispatcher* ime = IMEDispatcher::getInstance();
    TextField* first = TextField::create();
    TextField* second = TextField::create();
    // A created field has a count of 1 that belongs to the pool. Retaining makes it 2 and clearing
    // the pool brings it back to 1, so the test's own release is what destroys the field at a
    // known moment.
    first->retain();
    second->retain();
    // The pool lets go of both: from here on each lives as long as its own count.
    tavik2d::PoolManager::getInstance()->getCurrentPool()->clear();
    first->attachWithIME();
    second->attachWithIME();
    EXPECT_FALSE(first->isAttachedWithIME()) << "the second field took the keyboard";
    EXPECT_TRUE(first->getDetachWithIME()) << "and the first one reports it lost it";
    EXPECT_EQ(ime->getAttachedDelegate(), second);
    // The dispatcher sends input to the attached field alone: the second gets "ab" and loses the
    // b, and the first stays empty.
    ime->dispatchInsertText("ab", 2);
    ime->dispatchDeleteBackward();
    EXPECT_EQ(first->getString(), "");
    EXPECT_EQ(second->getString(), "a");

    first->didNotSelectSelf();  // not attached: nothing changes
    EXPECT_EQ(ime->getAttachedDelegate(), second);
    second->release();  // the last reference: the field dies
    // The dispatcher keeps a plain pointer to its field, so a dying field has to detach itself, or
    // the next insertion would go to freed memory.
    EXPECT_FALSE(ime->isAnyDelegateAttachedWithIME());
    ime->dispatchInsertText("c", 1);  // nobody to type into
    EXPECT_EQ(first->getString(), "");
    first->release();
}

TEST_F(TextInput, APasswordFieldShowsItsMaskAndKeepsItsText) {
    TextField* field = TextField::create("secret", "Arial", 20);
    EXPECT_EQ(field->getDisplayedString(), "secret");  // the placeholder, while empty
    // Four characters in five bytes: the mask has one sign for each character, so four stars and
    // not five.
    field->setString("p\xC3\xA4ss");
    field->setPasswordEnabled(true);
    EXPECT_EQ(field->getDisplayedString(), "****");
    EXPECT_EQ(field->getString(), "p\xC3\xA4ss");
    // None of these replaces the star: no character, two characters, a blank, and a single
    // character that takes two bytes.
    for (const char* refused : {"", "ab", " ", "\xC3\xA4"}) field->setPasswordStyleText(refused);
    EXPECT_EQ(text(field->getPasswordStyleText()), "*");
    field->setPasswordStyleText("#");
    EXPECT_EQ(field->getDisplayedString(), "####");
    // An empty password field shows its placeholder in plain letters; the mask covers only typed
    // text.
    field->setString("");
    EXPECT_EQ(field->getDisplayedString(), "secret");
    EXPECT_EQ(field->getString(), "");
}

TEST_F(TextInput, TheTouchAreaLimitsWhereTheFieldIsTouched) {
    TextField* field = placed(TextField::create(), 0, 0, 100, 40);
    // The area of 20 x 10 lies around the field's middle, from 40 to 60 across and 15 to 25 up. So
    // (50, 20) hits and (30, 20) misses, although both are on the field.
    field->setTouchSize(Size(20, 10));
    field->setTouchAreaEnabled(true);
    EXPECT_TRUE(field->hitTest(Vec2(50, 20), nullptr, nullptr));
    EXPECT_FALSE(field->hitTest(Vec2(30, 20), nullptr, nullptr));
    field->setTouchAreaEnabled(false);
    EXPECT_TRUE(field->hitTest(Vec2(30, 20), nullptr, nullptr));
}

// Records the edit box's reports as "<event> <text>".
class NamedEventEngine : public nodetest::EventRecordingEngine {
public:
    int runNamedEventHandler(int handlerId, const char* name, Ref* source, const char* className) override {
        auto* box = dynamic_cast<EditBox*>(source);
        // The box's text is read while the report is being made, so each record shows what the
        // script would find at that moment. The handler's number comes first and the class name
        // last.
        named.push_back(std::to_string(handlerId) + " " + name + " " + (box ? box->getText() : "?") + " " + className);
        return 0;
    }
    std::vector<std::string> named;
};

TEST_F(TextInput, AnEditBoxKeepsItsMaximumLengthAndReportsEditingToItsHandler) {
    auto* engine = new NamedEventEngine();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    EditBox* box = EditBox::create(Size(200, 40), "box.png");
    ASSERT_NE(box, nullptr);
    box->setText("hello");
    box->setMaxLength(3);
    EXPECT_EQ(text(box->getText()), "hel");
    // Four characters of two bytes each: three are kept, which is six bytes.
    box->setText("\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F");
    EXPECT_EQ(text(box->getText()), "\xC3\xA4\xC3\xB6\xC3\xBC");

    box->registerScriptEditBoxHandler(9);
    box->setPosition(100, 100);
    // Only a box in the running scene edits.
    Scene* scene = Scene::create();
    scene->addChild(box);
    // The scene handed to the director becomes the running one with the next frame, so the frame
    // has to come before the click.
    director()->runWithScene(scene);
    frame();
    ASSERT_TRUE(click(box));  // touching the box begins editing
    EXPECT_TRUE(box->isEditing());
    // Text from the editor is held to the maximum of 3 as well, so the script is told of "abc".
    box->changeText("abcdef");
    // The final text is stored before the reports go out: both "ended" and "return" already show
    // "xy".
    box->endEditing("xy", true);
    EXPECT_FALSE(box->isEditing());
    EXPECT_EQ(engine->named, (std::vector<std::string>{"9 began \xC3\xA4\xC3\xB6\xC3\xBC tvui.EditBox",
                                                       "9 changed abc tvui.EditBox", "9 ended xy tvui.EditBox",
                                                       "9 return xy tvui.EditBox"}));
    // Zero lifts the limit of an edit box, so the next text is kept whole.
    box->setMaxLength(0);
    box->setText("no limit now");
    EXPECT_EQ(text(box->getText()), "no limit now");
}

// Records what the edit boxes ask of their editor.
class RecordingEditor : public EditBoxEditor {
public:
    void openEditor(EditBox* box, const Rect& viewRect) override {
        // The coordinates are cut to whole numbers, so that a call can be compared as one short
        // string.
        calls.push_back("open " + std::string(box->getText()) + " " + std::to_string(int(viewRect.origin.x)) + "," +
                        std::to_string(int(viewRect.origin.y)) + " " + std::to_string(int(viewRect.size.width)) +
                        "x" + std::to_string(int(viewRect.size.height)));
    }
    void closeEditor(EditBox* box) override {
        calls.push_back("close");
        // Closing is answered by handing the box its text back unchanged; this call is what ends
        // the editing on the box's side.
        box->endEditing(box->getText(), false);
    }
    void updateEditor(EditBox* box) override { calls.push_back("update " + std::string(box->getText())); }
    std::vector<std::string> calls;
};

TEST_F(TextInput, AnEditBoxOpensTheEditorOverItselfAndClosesItWhenItLeavesTheScene) {
    RecordingEditor editor;
    // The editor is shared by all edit boxes and lives on this test's stack, so it has to be unset
    // before the test returns.
    EditBox::setEditor(&editor);
    Scene* scene = Scene::create();
    director()->runWithScene(scene);
    frame();
    EditBox* box = EditBox::create(Size(200, 40), "");
    box->setText("hi");
    // The window is 320 high, so the box's top edge at 320 is 0 when counted from the top. That
    // gives the "10,0 200x40" expected below.
    box->setPosition(110, 300);  // centred: the box spans 10..210 and 280..320 in the window
    scene->addChild(box);
    box->beginEditing();
    // No view: one design point is one pixel, y running down from the window's top.
    EXPECT_EQ(editor.calls, (std::vector<std::string>{"open hi 10,0 200x40"}));
    // Leaving the scene while editing makes the box ask its editor to close, and the editor's
    // answer then ends the editing.
    box->removeFromParent();
    EXPECT_EQ(editor.calls.back(), "close");
    EXPECT_FALSE(box->isEditing());
    EditBox::setEditor(nullptr);
}

TEST_F(TextInput, AnEditBoxBackgroundComesFromAFileOrASheetFrameAndOneThatCannotBeReadIsNone) {
    // The PLIST rows are looked up by frame name in this shared cache, so the sheet has to be
    // loaded before any box is created.
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(fixture("sheet.plist"));
    const struct {
        std::string name;
        Widget::TextureResType type;
        Size original;  // none: no background
    } cases[] = {
        {fixture("sheet.png"), Widget::TextureResType::LOCAL, Size(64, 32)},
        {"red.png", Widget::TextureResType::PLIST, Size(32, 32)},
        {"missing.png", Widget::TextureResType::LOCAL, Size()},
        {"missing.png", Widget::TextureResType::PLIST, Size()},
    };
    for (const auto& c : cases) {
        EditBox* box = EditBox::create(Size(200, 40), c.name, c.type);
        ASSERT_NE(box, nullptr) << c.name << ": the box edits all the same";
        Scale9Sprite* background = box->getBackgroundSprite(0);
        // A null background is read as an empty size, so one comparison covers the rows with an
        // image and those without.
        EXPECT_EQ(background ? background->getOriginalSize() : Size(), c.original) << c.name;
        EXPECT_EQ(box->getContentSize(), Size(200, 40)) << c.name;
    }
    // The cache outlives the test, so it is dropped here to keep the sheet's frames out of later
    // tests.
    SpriteFrameCache::destroyInstance();
}

// sheet.png is 64 x 32: the default insets are a third of it each way; the insets (10, 4, 40, 20)
// leave borders of 10 left, 14 right, 4 at the top and 8 at the bottom.
TEST_F(TextInput, ANineSliceSpriteTellsThePartInsideItsBordersAsDrawn) {
    const float third = 64.f / 3, thirdHigh = 32.f / 3;
    // Insets count y from the image's top, but the inside rectangle counts it from the bottom, so
    // y is the bottom border of 8. The inside is 200 - 10 - 14 = 176 by 40 - 4 - 8 = 28. Flipping
    // swaps the opposite borders: x becomes 14, or y becomes 4. At a width of 12 the borders of 10
    // and 14 shrink by 12 / 24 to 5 and 7, which leaves a width of 0 at x = 5.
    const struct {
        const char* what;
        Rect insets;
        Size size;
        bool flipX, flipY, sliced;
        Rect inside;
    } cases[] = {
        {"the default insets", Rect::ZERO, Size(200, 40), false, false, true,
         Rect(third, thirdHigh, 200 - 2 * third, 40 - 2 * thirdHigh)},
        {"insets of its own", Rect(10, 4, 40, 20), Size(200, 40), false, false, true, Rect(10, 8, 176, 28)},
        {"flipped across", Rect(10, 4, 40, 20), Size(200, 40), true, false, true, Rect(14, 8, 176, 28)},
        {"upside down", Rect(10, 4, 40, 20), Size(200, 40), false, true, true, Rect(10, 4, 176, 28)},
        {"narrower than its borders: they shrink", Rect(10, 4, 40, 20), Size(12, 40), false, false, true,
         Rect(5, 8, 0, 28)},
        {"stretched whole: no borders", Rect(10, 4, 40, 20), Size(200, 40), false, false, false, Rect(0, 0, 200, 40)},
    };
    for (const auto& c : cases) {
        Scale9Sprite* sprite = Scale9Sprite::create(fixture("sheet.png"), Rect(0, 0, 64, 32), c.insets);
        ASSERT_NE(sprite, nullptr) << c.what;
        sprite->setPreferredSize(c.size);
        sprite->setFlippedX(c.flipX);
        sprite->setFlippedY(c.flipY);
        sprite->setScale9Enabled(c.sliced);
        const Rect inside = sprite->getInsideRect();
        // A third of 64 or 32 has no exact float value, so the results are compared with a small
        // tolerance.
        EXPECT_NEAR(inside.origin.x, c.inside.origin.x, 1e-3) << c.what;
        EXPECT_NEAR(inside.origin.y, c.inside.origin.y, 1e-3) << c.what;
        EXPECT_NEAR(inside.size.width, c.inside.size.width, 1e-3) << c.what;
        EXPECT_NEAR(inside.size.height, c.inside.size.height, 1e-3) << c.what;
    }
    // A sprite without an image must give an empty rectangle and not fail on its missing borders.
    EXPECT_EQ(Scale9Sprite::create()->getInsideRect().size, Size()) << "no image, no size";
}

TEST_F(TextInput, AnEditBoxWithoutSizeAndBackgroundHasNoText) {
    EditBox* box = EditBox::create();
    box->setText("ignored");
    // With no text to hold, the getters return null and not an empty string, so these lines
    // compare pointers and do without text().
    EXPECT_EQ(box->getText(), nullptr);
    EXPECT_EQ(box->getPlaceHolder(), nullptr);
    box->beginEditing();
    EXPECT_FALSE(box->isEditing());
}

} // namespace
