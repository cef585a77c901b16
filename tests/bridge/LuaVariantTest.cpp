// LuaVariant: deep copies, object references, and how each kind reaches Lua.
#include "ConversionFixture.h"

#include "bridge/LuaVariant.h"

using namespace convtest;

namespace {

// Checks how variant values arrive in Lua and how copies of a variant count references to the
// objects they hold. The LuaVariantPush tests build a value in C++, store it in the global v
// through pushAsV, and mostly read it back with a Lua chunk whose returned text is compared. The
// LuaVariant tests need no Lua state and watch reference counts and accessors instead. Objects
// made with new start with one reference that belongs to the test, which releases it at the end.
class LuaVariantPush : public LuaFixture {
protected:
    // Pushes the value into the global `v` and checks that it pushed exactly one value.
    void pushAsV(const LuaVariant& value) {
        const int top = lua_gettop(L);
        // Both the reported count and the real stack growth are checked, since a leftover
        // temporary would shift later stack reads. A failed ASSERT leaves just this helper, so v
        // is then not set.
        EXPECT_EQ(pushLuaVariant(L, value), 1);
        ASSERT_EQ(lua_gettop(L), top + 1);
        setGlobal("v");
    }
};

TEST_F(LuaVariantPush, ADictionaryBecomesATableWithExactlyItsFields) {
    LuaVariantDict event;
    event["type"] = LuaVariant::fromString("start");
    event["trackIndex"] = LuaVariant::fromInt(3);
    event["animation"] = LuaVariant::fromString("walk");
    pushAsV(LuaVariant::fromDict(event));
    // pairs visits keys in no fixed order, so they are sorted before joining; a surplus field
    // would show up in the joined text.
    EXPECT_EQ(run("local keys = {} for k in pairs(v) do keys[#keys + 1] = k end table.sort(keys) "
                  "return table.concat(keys, ',') .. ' ' .. v.type .. v.trackIndex .. v.animation"),
              "animation,trackIndex,type start3walk");
}

TEST_F(LuaVariantPush, NestedDictionariesAndArraysBecomeNestedTables) {
    auto* sprite = new TestSprite();
    LuaVariantArray names{LuaVariant::fromString("a"), LuaVariant::fromString("b"),
                          LuaVariant::fromString("c")};
    LuaVariantDict inner{{"flag", LuaVariant::fromBool(true)},
                         {"names", LuaVariant::fromArray(names)},
                         {"empty", LuaVariant::fromArray({})},
                         {"who", LuaVariant::fromObject(sprite, "tv.Node")},
                         {"none", LuaVariant::fromString(static_cast<const char*>(nullptr))}};
    LuaVariantArray outer{LuaVariant::fromDict(inner), LuaVariant::fromInt(-4)};
    pushAsV(LuaVariant::fromArray(outer));
    // Array element 0 becomes v[1], so the inner dictionary is v[1] and -4 is v[2]. next(...)
    // giving nil proves that an empty array arrives as an empty table, because next(nil) would
    // raise an error. The sprite reports tv.Sprite although the variant was given tv.Node.
    EXPECT_EQ(run("return #v .. ' ' .. v[2] .. ' ' .. tostring(v[1].flag) .. ' ' .. "
                  "table.concat(v[1].names, '') .. #v[1].names .. ' ' .. tostring(next(v[1].empty)) .. ' ' .. "
                  "tolua.type(v[1].who) .. ' [' .. v[1].none .. ']'"),
              "2 -4 true abc3 nil tv.Sprite []");
    EXPECT_EQ(sprite->_luaId, static_cast<int>(sprite->_objectId));
    sprite->release();  // the variants drop their references when the test ends
}

TEST_F(LuaVariantPush, AFloatArrivesAtSinglePrecision) {
    pushAsV(LuaVariant::fromFloat(0.1f));
    lua_getglobal(L, "v");
    // 0.1f widens to about 0.1000000015, so an exact comparison tells it apart from the double
    // 0.1.
    EXPECT_EQ(lua_tonumber(L, -1), static_cast<double>(0.1f));
    EXPECT_NE(lua_tonumber(L, -1), 0.1);
    lua_pop(L, 1);
}

TEST_F(LuaVariantPush, AnObjectThatCannotBePushedIsNil) {
    auto* ghost = new TestGhost();  // its Lua type was never created in this state
    // Positions 2 and 3 hold an object that cannot be pushed and a null one; both must read as nil
    // while 4 stays at position 4.
    LuaVariantArray list{LuaVariant::fromInt(1), LuaVariant::fromObject(ghost, "tv.Node"),
                         LuaVariant::fromObject(nullptr, "tv.Node"), LuaVariant::fromInt(4)};
    LuaVariantDict dict{{"ghost", LuaVariant::fromObject(ghost, "tv.Node")},
                        {"list", LuaVariant::fromArray(list)}};
    pushAsV(LuaVariant::fromDict(dict));
    // The list keeps its positions: what cannot be pushed leaves its place empty.
    EXPECT_EQ(run("return tostring(v.ghost) .. ' ' .. v.list[1] .. tostring(v.list[2]) .. "
                  "tostring(v.list[3]) .. v.list[4]"),
              "nil 1nilnil4");
    pushAsV(LuaVariant::fromObject(ghost, nullptr));
    EXPECT_EQ(run("return v == nil"), "true");
    // Both containers hold references to ghost; clearing them leaves the release below to give up
    // the test's own.
    dict.clear();
    list.clear();
    ghost->release();
}

TEST(LuaVariant, CopiesAreDeepAndHoldTheirOwnReference) {
    auto* node = new TestNode();
    {
        LuaVariant original = LuaVariant::fromObject(node, std::string("tv.Node"));
        EXPECT_EQ(node->getReferenceCount(), 2u);
        {
            LuaVariant copy(original);
            EXPECT_EQ(node->getReferenceCount(), 3u);
            EXPECT_EQ(copy.objectTypeName(), "tv.Node");
            EXPECT_EQ(copy.objectValue(), node);
        }
        EXPECT_EQ(node->getReferenceCount(), 2u);

        LuaVariant target = LuaVariant::fromObject(node, "tv.Node");
        EXPECT_EQ(node->getReferenceCount(), 3u);
        target = LuaVariant::fromInt(5);  // releases what it held
        EXPECT_EQ(node->getReferenceCount(), 2u);
        // The target held an integer, so nothing is released and the copy adds one reference: 2
        // becomes 3.
        target = original;
        EXPECT_EQ(node->getReferenceCount(), 3u);
        LuaVariant& same = target;
        // Self-assignment must neither lose nor add a reference.
        target = same;
        EXPECT_EQ(node->getReferenceCount(), 3u);
        // A move hands over the reference without counting it again, and leaves the source as an
        // Int variant.
        LuaVariant moved(std::move(target));
        EXPECT_EQ(node->getReferenceCount(), 3u);
        EXPECT_EQ(target.getKind(), LuaVariantKind::Int);

        // Objects deep inside containers are counted the same way.
        LuaVariantDict dict{{"list", LuaVariant::fromArray({original, original})}};
        EXPECT_EQ(node->getReferenceCount(), 5u);  // the initializer lists' copies are gone
        // The deep copy duplicates both list entries, so the count goes from 5 to 7.
        LuaVariant box = LuaVariant::fromDict(dict);
        EXPECT_EQ(node->getReferenceCount(), 7u);
        dict.clear();
        EXPECT_EQ(node->getReferenceCount(), 5u);
        // This copies the list out of box, adding two references; the assignment below then trades
        // box's old two for two new ones.
        LuaVariant inner = box.dictValue().at("list");
        box = inner;  // assigning a value that lives inside the target's own content
        EXPECT_EQ(box.arrayValue().size(), 2u);
        // One for the test, one each for original and moved, two each for inner and box: 7.
        EXPECT_EQ(node->getReferenceCount(), 7u);
    }
    EXPECT_EQ(node->getReferenceCount(), 1u);
    node->release();
}

TEST(LuaVariant, CopiesOfContainersAndTextsAreIndependent) {
    LuaVariant text = LuaVariant::fromString("abc");
    LuaVariant copy = text;
    text = LuaVariant::fromString("changed");
    EXPECT_EQ(copy.stringValue(), "abc");

    LuaVariantArray list{LuaVariant::fromInt(1)};
    LuaVariant array = LuaVariant::fromArray(list);
    // The variant copied the list when it was made, so this later element does not reach it.
    list.push_back(LuaVariant::fromInt(2));
    EXPECT_EQ(array.arrayValue().size(), 1u);
    EXPECT_EQ(LuaVariant::fromString(static_cast<const char*>(nullptr)).stringValue(), "");
    EXPECT_EQ(LuaVariant().getKind(), LuaVariantKind::Int);
    EXPECT_EQ(text.intValue(), 0);  // accessors of another kind give neutral values
}

} // namespace
