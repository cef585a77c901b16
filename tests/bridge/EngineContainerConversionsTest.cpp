// Conversions of the older engine containers Array and Dictionary: reader cases, argument
// lists, pushers, round trips and the references they take.
#include "RecordTestSupport.h"

#include "bridge/conversions/EngineContainerConversions.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/RefBoxes.h"

#include <map>
#include <string>

using namespace tavik2d;
using convtest::TestNode;
using rectest::kAbsent;
using rectest::refused;

namespace {

// s:text, d:double, f:float, i:integer, b:bool, node:tag, [..] array, {k=..} dictionary (keys
// sorted), null.
std::string contents(const Ref* object) {
    // Null is handled first, since a dynamic_cast of null fails in each branch below and would end
    // as "other".
    if (!object) return "null";
    if (auto* s = dynamic_cast<const String*>(object)) return "s:" + s->getString();
    // Double, Float and Integer get different letters, so a case also pins down which box a reader
    // chose: d:2 and i:2 are not equal.
    if (auto* d = dynamic_cast<const Double*>(object)) return "d:" + rectest::joined(d->getValue());
    if (auto* f = dynamic_cast<const Float*>(object)) return "f:" + rectest::joined(f->getValue());
    if (auto* i = dynamic_cast<const Integer*>(object)) return "i:" + rectest::joined(i->getValue());
    if (auto* b = dynamic_cast<const Bool*>(object)) return b->getValue() ? "b:true" : "b:false";
    if (auto* n = dynamic_cast<const TestNode*>(object)) return "node:" + std::to_string(n->tag);
    if (auto* a = dynamic_cast<const Array*>(object)) {
        std::string text = "[";
        // The text already holds the bracket, so a size above 1 means an element came before and a
        // comma is due. The recursion has no guard of its own and relies on containers that do not
        // hold themselves.
        for (const Ref* element : *a) text += (text.size() > 1 ? "," : "") + contents(element);
        return text + "]";
    }
    if (auto* d = dynamic_cast<const Dictionary*>(object)) {
        // Sorting the keys makes the text independent of the order in which the dictionary lists
        // its elements.
        std::map<std::string, std::string> sorted;
        for (const DictElement& e : d->elements()) sorted[e.strKey] = contents(e.object);
        std::string text = "{";
        for (const auto& e : sorted) text += (text.size() > 1 ? "," : "") + e.first + "=" + e.second;
        return text + "}";
    }
    return "other";
}

// The output starts as a container of its own: "untouched" shows a reader that wrote nothing.
template <class C, class Read>
rectest::Reader containerReader(Read read) {
    // Four outcomes stay apart: no value when the reader refuses, "untouched" when it succeeds but
    // leaves the pointer alone, "null" when it sets the pointer to null, and otherwise the
    // contents. An empty table gives "untouched" for an array and "null" for a dictionary.
    return [=](lua_State* L, int index) -> rectest::ReadResult {
        C* const untouched = C::create();
        C* out = untouched;
        if (!read(L, index, &out, "tv.Test:read")) return std::nullopt;
        return out == untouched ? "untouched" : contents(out);
    };
}

// Adds a TestNode with tag 5, visible to Lua as the global node, and an autorelease pool for the
// containers a test makes.
class EngineContainerConversions : public rectest::RecordFixture {
protected:
    void SetUp() override {
        RecordFixture::SetUp();
        // The reference from new belongs to the fixture and is given back in TearDown; containers
        // that hold the node take their own.
        node = new TestNode;
        node->tag = 5;
        pushEngineObjectGlobal("node", node);
    }
    void TearDown() override {
        // The containers go first and drop their references to the node, so the release below
        // gives up the fixture's own. Both happen before the base class takes down what it set up.
        pool.reset();  // drains what the readers made
        node->release();
        RecordFixture::TearDown();
    }

    void pushEngineObjectGlobal(const char* name, Ref* object) {
        // The address of _luaId is passed so that the id can be stored in the object. The type
        // name is fixed, so this suits nodes and not objects in general.
        toluafix_push_object(L, object->_objectId, &object->_luaId, object, "tv.Node");
        setGlobal(name);
    }

    // Readers hand out autoreleased containers; the test drains them at its end.
    std::unique_ptr<AutoreleasePool> pool = std::make_unique<AutoreleasePool>();
    TestNode* node = nullptr;
};

// Each row names a reader, a Lua expression and the expected text. Numbers inside tables become
// Double boxes even when whole, so 2 reads as d:2. Values with no box, such as functions, are
// skipped without failing the read and without leaving a gap. A table met again inside itself is
// skipped as well: in the row with t, both references to t vanish while 'x' next to the second one
// stays. Dictionary keys may be numbers or strings and end up as text; a boolean key drops its
// entry.
const rectest::ReadCase kReadCases[] = {
    {"array", "{'a', 2, true}", "[s:a,d:2,b:true]"},
    {"array", "{}", "untouched"},
    {"array", "{{1, 2}, {k = 'v'}}", "[[d:1,d:2],{k=s:v}]"},
    {"array", "{{}}", "[]"},  // the nested empty table yields no dictionary
    {"array", "{print, 'z', node}", "[s:z,node:5]"},
    {"array", "{io.stdout, newproxy(), 1}", "[d:1]"},  // userdata that are not objects
    {"array", "(function() local t = {1}; t[2] = t; t[3] = {t, 'x'}; return t end)()", "[d:1,[s:x]]"},
    {"array", "'abc'", refused},
    {"array", kAbsent, refused},
    {"dictionary", "{[1] = 'x'}", "{1=s:x}"},
    {"dictionary", "{[true] = 1}", "null"},
    {"dictionary", "{}", "null"},
    {"dictionary", "{a = {b = false}, n = 1.5, [2.5] = 'q', o = node, f = print}", "{2.5=s:q,a={b=b:false},n=d:1.5,o=node:5}"},
    {"dictionary", "(function() local t = {k = 1}; t.self = t; return t end)()", "{k=d:1}"},
    {"dictionary", "5", refused},
};

TEST_F(EngineContainerConversions, ReadersMakeBoxesAndContainersAndLeaveTheStackAlone) {
    const rectest::Readers readers = {
        {"array", containerReader<Array>(lua_read_engine_array)},
        {"dictionary", containerReader<Dictionary>(lua_read_engine_dictionary)},
    };
    runReadCases(readers, kReadCases);
}

TEST_F(EngineContainerConversions, ArgumentListsTakeNumbersAsIntegers) {
    struct ArgsCase {
        const char* arguments;  // pushed after the object called on
        int count;
        rectest::ReadResult expected;
    };
    // Counting starts after 'self', at stack index 2. Numbers are cut towards zero, so 7.9 gives 7
    // and -2.5 gives -2. nil, booleans, tables and functions are passed over, whereas a userdata
    // that is no object refuses the list. A count of 0 is refused, but -1 yields an empty array.
    const ArgsCase cases[] = {
        {"7.9, 'x'", 2, "[i:7,s:x]"},
        {"nil, true, {}, print, node, -2.5", 6, "[node:5,i:-2]"},
        {"1, 2, 3", 2, "[i:1,i:2]"},
        {"1", 5, "[i:1]"},  // nothing past the top
        {"1", -1, "[]"},
        {"1", 0, refused},
        {"1, newproxy(), 2", 3, refused},
    };
    for (const ArgsCase& c : cases) {
        SCOPED_TRACE(c.arguments);
        lua_settop(L, 0);
        // The chunk returns its values in call order, which builds the same stack a bound method
        // would see.
        ASSERT_EQ(luaL_loadstring(L, (std::string("return 'self', ") + c.arguments).c_str()), 0);
        ASSERT_EQ(lua_pcall(L, 0, LUA_MULTRET, 0), 0) << lua_tostring(L, -1);
        const int top = lua_gettop(L);
        Array* out = nullptr;
        const bool read = lua_read_engine_array_args(L, c.count, &out);
        // After a refusal the output is not examined here, because it may hold a partly filled
        // array, as the next test shows.
        EXPECT_EQ(read ? rectest::ReadResult(contents(out)) : std::nullopt, c.expected);
        EXPECT_EQ(lua_gettop(L), top);
    }
}

TEST_F(EngineContainerConversions, AnArgumentOfAnotherClassStopsTheListButKeepsWhatWasRead) {
    convtest::TestPlain plain;
    lua_pushstring(L, "self");
    lua_pushnumber(L, 4);
    // The Plain sits between the two numbers at stack index 3, so 4 has been read when the reader
    // stops and 5 is never reached. Lua gets a pointer to a local variable and does not own it.
    tolua_pushusertype(L, &plain, "tv.Plain");
    lua_pushnumber(L, 5);
    Array* out = nullptr;
    EXPECT_FALSE(lua_read_engine_array_args(L, 3, &out));
    EXPECT_EQ(contents(out), "[i:4]");
    EXPECT_FALSE(lua_read_engine_array_args(nullptr, 3, &out));
}

TEST_F(EngineContainerConversions, PushersConvertBoxesAndObjectsOfRegisteredClasses) {
    // hidden and sprite each carry one reference owned by this test, released at the end; the
    // containers add their own.
    auto* hidden = new convtest::TestHiddenNode;  // its class has no Lua type
    auto* sprite = new convtest::TestSprite;
    Array* flat = Array::create();
    flat->addObject(Integer::create(3));
    flat->addObject(hidden);
    flat->addObject(String::create("a"));
    Array* nested = Array::create();
    nested->addObject(Double::create(1.5));
    nested->addObject(Array::createWithObject(Bool::create(false)));
    nested->addObject(Float::create(0.25f));
    Dictionary* dictionary = Dictionary::create();
    dictionary->setObject(sprite, "hero");
    dictionary->setObject(nested, "list");
    dictionary->setObject(hidden, "hidden");
    dictionary->setObject(Bool::create(true), 7);

    // The expected texts run the results together. "23a" is the length 2 followed by 3 and a: the
    // hidden node in the middle was dropped and String moved up. "31.5false0.25" is the length 3,
    // then 1.5, false and 0.25. The integer key 7 is looked up as the string '7'.
    const rectest::PushCase cases[] = {
        {"unregistered objects take no position", [&](lua_State* S) { lua_push_engine_array(S, flat); },
         "#v .. v[1] .. v[2]", "23a"},
        {"a nested array keeps its position", [&](lua_State* S) { lua_push_engine_array(S, nested); },
         "#v .. v[1] .. tostring(v[2][1]) .. v[3]", "31.5false0.25"},
        {"a dictionary keys objects of registered classes", [&](lua_State* S) { lua_push_engine_dictionary(S, dictionary); },
         "tolua.type(v.hero) .. ' ' .. #v.list .. ' ' .. tostring(v.hidden) .. ' ' .. tostring(v['7'])",
         "tv.Sprite 3 nil true"},
        {"no array", [](lua_State* S) { lua_push_engine_array(S, nullptr); }, "next(v) == nil", "true"},
        {"no dictionary", [](lua_State* S) { lua_push_engine_dictionary(S, nullptr); }, "next(v) == nil", "true"},
    };
    runPushCases(cases);
    // With no state there is nothing to push to, and the call has to return without touching it.
    lua_push_engine_array(nullptr, flat);
    sprite->release();
    hidden->release();
}

TEST_F(EngineContainerConversions, PushingAnObjectTakesNoReference) {
    Array* array = Array::createWithObject(node);
    // Read after the array took its reference, so the comparison covers the pushes alone.
    const unsigned int before = node->getReferenceCount();
    lua_push_engine_array(L, array);
    lua_push_engine_array(L, array);
    EXPECT_EQ(node->getReferenceCount(), before);
    // Takes the second table from the top; calling getTag through it shows that the element is the
    // node itself and still usable.
    setGlobal("v");
    EXPECT_EQ(run("return v[1]:getTag()"), "5");
}

TEST_F(EngineContainerConversions, AContainerHoldingItselfIsLeftOutWhereItRecurs) {
    Array* array = Array::create();
    array->addObject(Integer::create(1));
    array->addObject(array);
    // Must come before the array is emptied. The Lua table made here is separate from the array
    // and keeps its element.
    lua_push_engine_array(L, array);
    array->removeAllObjects();  // break the reference cycle
    setGlobal("v");
    // The text is the length 1 followed by the element 1, so the inner reference took no position.
    EXPECT_EQ(run("return #v .. v[1]"), "11");
}

TEST_F(EngineContainerConversions, TablesComeBackAsTheyWent) {
    pushExpression("{'a', 2, true, {k = 'v', n = {1, 2}}}");
    Array* array = nullptr;
    ASSERT_TRUE(lua_read_engine_array(L, 1, &array, "f"));
    lua_push_engine_array(L, array);
    setGlobal("v");
    // Whole numbers went through Double boxes and still print as 2 and 1, without a fraction. The
    // last value is the length of the outer table.
    EXPECT_EQ(run("return table.concat({v[1], v[2], tostring(v[3]), v[4].k, v[4].n[1], v[4].n[2], #v}, ',')"),
              "a,2,true,v,1,2,4");

    pushExpression("{name = 'x', [3] = 4, list = {{}, {b = true}}}");
    Dictionary* dictionary = nullptr;
    // The index is counted from the top, so the reader has to cope with it while pushing values of
    // its own.
    ASSERT_TRUE(lua_read_engine_dictionary(L, -1, &dictionary, "f"));
    lua_push_engine_dictionary(L, dictionary);
    setGlobal("v");
    // The empty table in list is dropped on reading, which leaves a length of 1 and moves {b =
    // true} to the first place. The number key 3 comes back as the string '3'.
    EXPECT_EQ(run("return table.concat({v.name, v['3'], #v.list, tostring(v.list[1].b)}, ',')"), "x,4,1,true");
    // The two source tables remain; setGlobal took both results.
    EXPECT_EQ(lua_gettop(L), 2);
}

} // namespace
