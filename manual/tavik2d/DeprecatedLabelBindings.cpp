// The deprecated label classes tv.LabelBMFont and tv.LabelTTF of older scripts, and the older
// Animation factories. The labels have the generated bindings' shape with two differences: a
// method without a result returns nothing, and a conversion that fails returns nothing quietly
// (only setBlendFunc raises).
#include "manual/tavik2d/DeprecatedBindings.h"
#include "bridge/StackCheck.h"

#include "bridge/conversions/GeometryConversions.h"
#include "bridge/conversions/ObjectConversions.h"
#include "bridge/conversions/RenderRecordConversions.h"
#include "bridge/conversions/ScalarConversions.h"
#include "bridge/conversions/TypeNames.h"
#include "engine/2d/Animation.h"
#include "engine/2d/Label.h"
#include "engine/2d/Sprite.h"
#include "engine/2d/SpriteFrame.h"
#include "engine/base/RefContainers.h"
#include "manual/tavik2d/DeprecatedSupport.h"
#include "manual/tavik2d/ManualSupport.h"

#include <string>

namespace tavik2d::manual {

namespace {

// Binds two label classes to Lua and puts older createWithSpriteFrames overloads on the Animation
// class. An instance binding builds a Method, which resolves the receiver and the argument count,
// then checks the count, reads its values from stack slot 2 on, calls the label and pushes any
// result. Factories have no receiver, so they count and read directly. The register functions at
// the end pass a function table to registerLabel, which creates the Lua class and stores each
// function in it. The Animation overloads form a chain: a call that does not fit one form is tried
// against the next, and finally goes to the binding stored under tv.Animation.
constexpr const char* kE1 = "%s has wrong number of arguments: %d, was expecting %d \n";
// The formats differ only in their endings: kE1 ends in a space and a newline, kE3 in a newline
// and a space, kE4 in neither. All take the name, the actual count and the expected count, in that
// order.
constexpr const char* kE3 = "%s has wrong number of arguments: %d, was expecting %d\n ";
constexpr const char* kE4 = "%s has wrong number of arguments: %d, was expecting %d";

// One bound method: its receiver, its argument count and its two names.
template <class T>
struct Method {
    // Builds both names from the parts: "tv.LabelTTF", "LabelTTF" and "setString" give
    // "tv.LabelTTF:setString" and "lua_tavik_LabelTTF_setString".
    Method(lua_State* state, const char* luaType, const char* className, const char* method)
        : L(state), luaName(std::string(luaType) + ":" + method),
          binding(std::string("lua_tavik_") + className + "_" + method) {
        // Done in the body rather than in the initializer list, because self needs the finished
        // binding string.
        object = self<T>(L, luaType, binding.c_str());
        // The receiver in slot 1 is not counted, so argument n sits in stack slot n + 1.
        argc = argumentCount(L);
    }
    // Raises the count error unless argc lies in [low, high].
    bool counts(int low, int high, int expected) const {
        // The expected value only goes into the message: counts(2, 5, 2) accepts two to five
        // arguments and names 2 in the error. The bindings ignore the returned true, so they
        // depend on countError not coming back.
        if (argc < low || argc > high) countError(L, luaName.c_str(), argc, expected, kE1);
        return true;
    }
    // Points into luaName, so it is valid only while this Method lives.
    const char* name() const { return luaName.c_str(); }

    // Kept so that a helper that is given only the Method, such as setBlendFunc, can still reach
    // the stack.
    lua_State* L;
    std::string luaName;
    // The C-style name, used for the receiver check and for the error text of setBlendFunc.
    std::string binding;
    // Borrowed from the Lua object in slot 1; nothing here deletes it.
    T* object = nullptr;
    int argc = 0;
};

using BM = Method<LabelBMFont>;
using TTF = Method<LabelTTF>;
// These names must equal the ones given to registerLabel below, since self and pushObject look the
// class up by them.
constexpr const char* kBM = "tv.LabelBMFont";
constexpr const char* kTTF = "tv.LabelTTF";

// Passes a C string, so text with an embedded zero byte reaches Lua cut off at that byte. The
// returned 1 is the number of Lua results, as in the two helpers that follow.
int pushString(lua_State* L, const std::string& text) {
    tolua_pushstring(L, text.c_str());
    return 1;
}

int pushNumber(lua_State* L, lua_Number value) {
    tolua_pushnumber(L, value);
    return 1;
}

int pushBoolean(lua_State* L, bool value) {
    tolua_pushboolean(L, value);
    return 1;
}

// setBlendFunc of both labels: a table that does not convert raises.
template <class T>
int setBlendFunc(Method<T> m) {
    // T is deduced from the BM or TTF object that the caller builds in the call itself.
    m.counts(1, 1, 1);
    BlendFunc blend;
    if (!lua_read_blend_func(m.L, 2, &blend, m.name())) {
        // This text uses the C-style name, for example 'lua_tavik_LabelTTF_setBlendFunc', while
        // count errors use the Lua name "tv.LabelTTF:setBlendFunc".
        const std::string message = "invalid arguments in function '" + m.binding + "'";
        // tolua_error reads its third argument only for messages that begin with '#', so null is
        // enough here. It does not return, which keeps an unconverted blend value from reaching
        // the label.
        tolua_error(m.L, message.c_str(), nullptr);
    }
    m.object->setBlendFunc(blend);
    return 0;
}

// "new": the count error names the Lua method, "<type>:new".
template <class T>
int construct(lua_State* L, const char* luaType) {
    // Called on the class, so slot 1 holds the class table and there is no receiver to resolve.
    const int argc = argumentCount(L);
    if (argc != 0) return countError(L, (std::string(luaType) + ":new").c_str(), argc, 0, kE1);
    // Only the constructor runs here; the script supplies text and font afterwards, for example
    // through initWithString.
    T* label = new T();
    // Hands the reference that comes with new to the autorelease mechanism, so this function owns
    // nothing once it returns.
    label->autorelease();
    return pushObject(L, label, luaType);
}

// Reads a boolean, an int, a number, a string or a value through its conversion, false when it
// does not convert.
bool readBool(lua_State* L, int index, bool* out, const char* name) { return lua_read_boolean(L, index, out, name); }
bool readInt(lua_State* L, int index, int* out, const char* name) { return lua_read_int32(L, index, out, name); }
// Reads through a double, because that is what the conversion writes, and then narrows it. On
// failure *out keeps its old value.
bool readFloat(lua_State* L, int index, float* out, const char* name) {
    double value = 0;
    if (!lua_read_number(L, index, &value, name)) return false;
    *out = static_cast<float>(value);
    return true;
}
bool readString(lua_State* L, int index, std::string* out, const char* name) {
    return lua_read_std_string(L, index, out, name);
}

// ---------------------------------------------------------------------------------------------
// tv.LabelBMFont

int bm_new(lua_State* L) { return construct<LabelBMFont>(L, kBM); }

int bm_setLineBreakWithoutSpace(lua_State* L) {
    BM m(L, kBM, "LabelBMFont", "setLineBreakWithoutSpace");
    m.counts(1, 1, 1);
    bool value = false;
    if (readBool(L, 2, &value, m.name())) m.object->setLineBreakWithoutSpace(value);
    return 0;
}

int bm_getBlendFunc(lua_State* L) {
    BM m(L, kBM, "LabelBMFont", "getBlendFunc");
    m.counts(0, 0, 0);
    lua_push_blend_func(L, m.object->getBlendFunc());
    return 1;
}

int bm_isOpacityModifyRGB(lua_State* L) {
    BM m(L, kBM, "LabelBMFont", "isOpacityModifyRGB");
    m.counts(0, 0, 0);
    return pushBoolean(L, m.object->isOpacityModifyRGB());
}

int bm_getLetter(lua_State* L) {
    BM m(L, kBM, "LabelBMFont", "getLetter");
    m.counts(1, 1, 1);
    int index = 0;
    // An index that does not convert gives the script no result at all. A number that does is
    // passed on unchanged, with no shift from Lua's counting from one.
    if (!readInt(L, 2, &index, m.name())) return 0;
    return pushObject(L, m.object->getLetter(index), "tv.Sprite");
}

int bm_getString(lua_State* L) {
    BM m(L, kBM, "LabelBMFont", "getString");
    m.counts(0, 0, 0);
    return pushString(L, m.object->getString());
}

int bm_setBlendFunc(lua_State* L) { return setBlendFunc(BM(L, kBM, "LabelBMFont", "setBlendFunc")); }

int bm_setString(lua_State* L) {
    BM m(L, kBM, "LabelBMFont", "setString");
    m.counts(1, 1, 1);
    std::string text;
    if (readString(L, 2, &text, m.name())) m.object->setString(text);
    return 0;
}

// (text, fntFile [, width [, alignment [, imageOffset]]]) from stack index 2 or 3 on: the values of
// the given count, defaults for the rest; false when one does not convert.
struct BMFontArguments {
    std::string text, fntFile;
    // The initial values of the optional fields are what the label receives when a script leaves
    // those arguments out.
    float width = 0;
    int alignment = 0;
    Vec2 imageOffset = Vec2::ZERO;

    // Value n sits in slot first + n - 1: with first = 2 and count = 4, the width is read from
    // slot 4, the alignment from slot 5, and the offset keeps its default. Optional values cannot
    // be skipped, so an alignment needs a width before it. On false, some fields may already be
    // filled, and the callers drop the whole struct.
    bool read(lua_State* L, int first, int count, const char* name) {
        if (!readString(L, first, &text, name) || !readString(L, first + 1, &fntFile, name)) return false;
        if (count >= 3 && !readFloat(L, first + 2, &width, name)) return false;
        if (count >= 4 && !readInt(L, first + 3, &alignment, name)) return false;
        if (count >= 5 && !lua_read_vec2(L, first + 4, &imageOffset, name)) return false;
        return true;
    }
};

int bm_initWithString(lua_State* L) {
    BM m(L, kBM, "LabelBMFont", "initWithString");
    m.counts(2, 5, 2);
    BMFontArguments a;
    // No result means that an argument did not convert, while false means that the label's own
    // initWithString reported failure.
    if (!a.read(L, 2, m.argc, m.name())) return 0;
    return pushBoolean(L, m.object->initWithString(a.text, a.fntFile, a.width, static_cast<TextHAlignment>(a.alignment),
                                                   a.imageOffset));
}

int bm_setOpacityModifyRGB(lua_State* L) {
    BM m(L, kBM, "LabelBMFont", "setOpacityModifyRGB");
    m.counts(1, 1, 1);
    bool value = false;
    if (readBool(L, 2, &value, m.name())) m.object->setOpacityModifyRGB(value);
    return 0;
}

int bm_getFntFile(lua_State* L) {
    BM m(L, kBM, "LabelBMFont", "getFntFile");
    m.counts(0, 0, 0);
    return pushString(L, m.object->getFntFile());
}

int bm_setFntFile(lua_State* L) {
    BM m(L, kBM, "LabelBMFont", "setFntFile");
    m.counts(1, 2, 1);
    std::string file;
    Vec2 offset = Vec2::ZERO;
    if (!readString(L, 2, &file, m.name())) return 0;
    // Both values are read before the setter runs, so an offset that does not convert leaves the
    // font file unchanged too. With one argument the offset stays zero.
    if (m.argc == 2 && !lua_read_vec2(L, 3, &offset, m.name())) return 0;
    m.object->setFntFile(file, offset);
    return 0;
}

int bm_setAlignment(lua_State* L) {
    BM m(L, kBM, "LabelBMFont", "setAlignment");
    m.counts(1, 1, 1);
    int alignment = 0;
    // Scripts pass the enumerator's numeric value, which is cast straight to the enum.
    if (readInt(L, 2, &alignment, m.name())) m.object->setAlignment(static_cast<TextHAlignment>(alignment));
    return 0;
}

int bm_setWidth(lua_State* L) {
    BM m(L, kBM, "LabelBMFont", "setWidth");
    m.counts(1, 1, 1);
    float width = 0;
    if (readFloat(L, 2, &width, m.name())) m.object->setWidth(width);
    return 0;
}

int bm_create(lua_State* L) {
    constexpr const char* name = "tv.LabelBMFont:create";
    const int argc = argumentCount(L);
    // Without arguments the label comes from the plain factory and read is not called.
    if (argc == 0) return pushObject(L, LabelBMFont::create(), kBM);
    BMFontArguments a;
    // The count is tested before read, so read only sees two to five values. Unlike
    // initWithString, a value that does not convert also ends in the count error here: two
    // arguments, one of them unusable, are reported as 2 where 2 was expected.
    if (argc < 2 || argc > 5 || !a.read(L, 2, argc, name)) return countError(L, name, argc, 2, kE4);
    return pushObject(L, LabelBMFont::create(a.text, a.fntFile, a.width, static_cast<TextHAlignment>(a.alignment),
                                             a.imageOffset),
                      kBM);
}

// registerLabel walks this table until the null name, so new rows go above the last one. "new" and
// "create" are called on the class, the others on a label.
const luaL_Reg kBMFontFunctions[] = {
    {"new", LUA_CHECKED(bm_new)},
    {"setLineBreakWithoutSpace", LUA_CHECKED(bm_setLineBreakWithoutSpace)},
    {"getBlendFunc", LUA_CHECKED(bm_getBlendFunc)},
    {"isOpacityModifyRGB", LUA_CHECKED(bm_isOpacityModifyRGB)},
    {"getLetter", LUA_CHECKED(bm_getLetter)},
    {"getString", LUA_CHECKED(bm_getString)},
    {"setBlendFunc", LUA_CHECKED(bm_setBlendFunc)},
    {"setString", LUA_CHECKED(bm_setString)},
    {"initWithString", LUA_CHECKED(bm_initWithString)},
    {"setOpacityModifyRGB", LUA_CHECKED(bm_setOpacityModifyRGB)},
    {"getFntFile", LUA_CHECKED(bm_getFntFile)},
    {"setFntFile", LUA_CHECKED(bm_setFntFile)},
    {"setAlignment", LUA_CHECKED(bm_setAlignment)},
    {"setWidth", LUA_CHECKED(bm_setWidth)},
    {"create", LUA_CHECKED(bm_create)},
    {nullptr, nullptr},
};

// ---------------------------------------------------------------------------------------------
// tv.LabelTTF

int ttf_new(lua_State* L) { return construct<LabelTTF>(L, kTTF); }

// An optional trailing "update the texture" flag at index; true when it is absent.
bool updateFlag(lua_State* L, int index, int argc, int position, bool* out, const char* name) {
    *out = true;
    // position is the flag's number among the arguments and index is its stack slot, one higher.
    // For enableShadow these are 4 and 5: with three arguments the first test already yields true
    // and *out stays true. A flag that is present but does not convert gives false, and the caller
    // then leaves the label alone.
    return argc < position || readBool(L, index, out, name);
}

int ttf_enableShadow(lua_State* L) {
    TTF m(L, kTTF, "LabelTTF", "enableShadow");
    m.counts(3, 4, 3);
    Size offset;
    float opacity = 0, blur = 0;
    bool update = true;
    // All values are read before the label is touched, so one bad argument leaves the shadow as it
    // was. The chain stops at the first failure.
    if (!lua_read_size(L, 2, &offset, m.name()) || !readFloat(L, 3, &opacity, m.name()) ||
        !readFloat(L, 4, &blur, m.name()) || !updateFlag(L, 5, m.argc, 4, &update, m.name()))
        return 0;
    m.object->enableShadow(offset, opacity, blur, update);
    return 0;
}

int ttf_setDimensions(lua_State* L) {
    TTF m(L, kTTF, "LabelTTF", "setDimensions");
    m.counts(1, 1, 1);
    Size size;
    if (lua_read_size(L, 2, &size, m.name())) m.object->setDimensions(size);
    return 0;
}

int ttf_getFontSize(lua_State* L) {
    TTF m(L, kTTF, "LabelTTF", "getFontSize");
    m.counts(0, 0, 0);
    return pushNumber(L, m.object->getFontSize());
}

int ttf_getString(lua_State* L) {
    TTF m(L, kTTF, "LabelTTF", "getString");
    m.counts(0, 0, 0);
    return pushString(L, m.object->getString());
}

int ttf_setFlippedY(lua_State* L) {
    TTF m(L, kTTF, "LabelTTF", "setFlippedY");
    m.counts(1, 1, 1);
    bool value = false;
    if (readBool(L, 2, &value, m.name())) m.object->setFlippedY(value);
    return 0;
}

int ttf_setFlippedX(lua_State* L) {
    TTF m(L, kTTF, "LabelTTF", "setFlippedX");
    m.counts(1, 1, 1);
    bool value = false;
    if (readBool(L, 2, &value, m.name())) m.object->setFlippedX(value);
    return 0;
}

int ttf_setTextDefinition(lua_State* L) {
    TTF m(L, kTTF, "LabelTTF", "setTextDefinition");
    m.counts(1, 1, 1);
    FontDefinition definition;
    if (lua_read_font_definition(L, 2, &definition, m.name())) m.object->setTextDefinition(definition);
    return 0;
}

int ttf_setFontName(lua_State* L) {
    TTF m(L, kTTF, "LabelTTF", "setFontName");
    m.counts(1, 1, 1);
    std::string font;
    if (readString(L, 2, &font, m.name())) m.object->setFontName(font);
    return 0;
}

int ttf_getHorizontalAlignment(lua_State* L) {
    TTF m(L, kTTF, "LabelTTF", "getHorizontalAlignment");
    m.counts(0, 0, 0);
    // Pushed as the enumerator's number, the same form that setHorizontalAlignment takes back.
    return pushNumber(L, static_cast<int>(m.object->getHorizontalAlignment()));
}

int ttf_initWithStringAndTextDefinition(lua_State* L) {
    TTF m(L, kTTF, "LabelTTF", "initWithStringAndTextDefinition");
    m.counts(2, 2, 2);
    std::string text;
    FontDefinition definition;
    // As with initWithString, no result stands for a failed conversion and false for a failed
    // initialization.
    if (!readString(L, 2, &text, m.name()) || !lua_read_font_definition(L, 3, &definition, m.name())) return 0;
    return pushBoolean(L, m.object->initWithStringAndTextDefinition(text, definition));
}

int ttf_setString(lua_State* L) {
    TTF m(L, kTTF, "LabelTTF", "setString");
    m.counts(1, 1, 1);
    std::string text;
    if (readString(L, 2, &text, m.name())) m.object->setString(text);
    return 0;
}

// (text, fontName, fontSize [, dimensions [, hAlignment [, vAlignment]]]); the horizontal default
// is the caller's (create centres, initWithString does not).
struct TTFArguments {
    std::string text, font;
    float size = 0;
    Size dimensions = Size::ZERO;
    // Used as it stands by initWithString; ttf_create overwrites it before calling read.
    int hAlignment = 0;
    int vAlignment = 0;

    // The slots are fixed because both callers start at slot 2. Argument n is in slot n + 1: a
    // count of 5 reads the dimensions from slot 5 and the horizontal alignment from slot 6, and
    // leaves the vertical one at 0.
    bool read(lua_State* L, int count, const char* name) {
        if (!readString(L, 2, &text, name) || !readString(L, 3, &font, name) || !readFloat(L, 4, &size, name))
            return false;
        if (count >= 4 && !lua_read_size(L, 5, &dimensions, name)) return false;
        if (count >= 5 && !readInt(L, 6, &hAlignment, name)) return false;
        if (count >= 6 && !readInt(L, 7, &vAlignment, name)) return false;
        return true;
    }
};

int ttf_initWithString(lua_State* L) {
    TTF m(L, kTTF, "LabelTTF", "initWithString");
    m.counts(3, 6, 3);
    TTFArguments a;
    if (!a.read(L, m.argc, m.name())) return 0;
    return pushBoolean(L, m.object->initWithString(a.text, a.font, a.size, a.dimensions,
                                                   static_cast<TextHAlignment>(a.hAlignment),
                                                   static_cast<TextVAlignment>(a.vAlignment)));
}

int ttf_setFontFillColor(lua_State* L) {
    TTF m(L, kTTF, "LabelTTF", "setFontFillColor");
    m.counts(1, 2, 1);
    Color3B color;
    bool update = true;
    // The colour is argument 1 in slot 2, the flag argument 2 in slot 3. With one argument the
    // flag stays true.
    if (!lua_read_color3b(L, 2, &color, m.name()) || !updateFlag(L, 3, m.argc, 2, &update, m.name())) return 0;
    m.object->setFontFillColor(color, update);
    return 0;
}

int ttf_getBlendFunc(lua_State* L) {
    TTF m(L, kTTF, "LabelTTF", "getBlendFunc");
    m.counts(0, 0, 0);
    lua_push_blend_func(L, m.object->getBlendFunc());
    return 1;
}

int ttf_enableStroke(lua_State* L) {
    TTF m(L, kTTF, "LabelTTF", "enableStroke");
    m.counts(2, 3, 2);
    Color3B color;
    float size = 0;
    bool update = true;
    // Here the flag is the third argument, in slot 4. The stroke is changed only after colour,
    // size and flag have all been read.
    if (!lua_read_color3b(L, 2, &color, m.name()) || !readFloat(L, 3, &size, m.name()) ||
        !updateFlag(L, 4, m.argc, 3, &update, m.name()))
        return 0;
    m.object->enableStroke(color, size, update);
    return 0;
}

int ttf_getDimensions(lua_State* L) {
    TTF m(L, kTTF, "LabelTTF", "getDimensions");
    m.counts(0, 0, 0);
    lua_push_size(L, m.object->getDimensions());
    return 1;
}

int ttf_setVerticalAlignment(lua_State* L) {
    TTF m(L, kTTF, "LabelTTF", "setVerticalAlignment");
    m.counts(1, 1, 1);
    int alignment = 0;
    if (readInt(L, 2, &alignment, m.name())) m.object->setVerticalAlignment(static_cast<TextVAlignment>(alignment));
    return 0;
}

int ttf_setFontSize(lua_State* L) {
    TTF m(L, kTTF, "LabelTTF", "setFontSize");
    m.counts(1, 1, 1);
    float size = 0;
    if (readFloat(L, 2, &size, m.name())) m.object->setFontSize(size);
    return 0;
}

int ttf_getVerticalAlignment(lua_State* L) {
    TTF m(L, kTTF, "LabelTTF", "getVerticalAlignment");
    m.counts(0, 0, 0);
    return pushNumber(L, static_cast<int>(m.object->getVerticalAlignment()));
}

int ttf_getTextDefinition(lua_State* L) {
    TTF m(L, kTTF, "LabelTTF", "getTextDefinition");
    m.counts(0, 0, 0);
    lua_push_font_definition(L, m.object->getTextDefinition());
    return 1;
}

int ttf_setBlendFunc(lua_State* L) { return setBlendFunc(TTF(L, kTTF, "LabelTTF", "setBlendFunc")); }

int ttf_getFontName(lua_State* L) {
    TTF m(L, kTTF, "LabelTTF", "getFontName");
    m.counts(0, 0, 0);
    return pushString(L, m.object->getFontName());
}

int ttf_setHorizontalAlignment(lua_State* L) {
    TTF m(L, kTTF, "LabelTTF", "setHorizontalAlignment");
    m.counts(1, 1, 1);
    int alignment = 0;
    if (readInt(L, 2, &alignment, m.name())) m.object->setHorizontalAlignment(static_cast<TextHAlignment>(alignment));
    return 0;
}

int ttf_disableShadow(lua_State* L) {
    TTF m(L, kTTF, "LabelTTF", "disableShadow");
    m.counts(0, 1, 0);
    bool update = true;
    // The flag is the only argument, so a call without arguments passes true. One that does not
    // convert leaves the shadow in place.
    if (updateFlag(L, 2, m.argc, 1, &update, m.name())) m.object->disableShadow(update);
    return 0;
}

int ttf_disableStroke(lua_State* L) {
    TTF m(L, kTTF, "LabelTTF", "disableStroke");
    m.counts(0, 1, 0);
    bool update = true;
    if (updateFlag(L, 2, m.argc, 1, &update, m.name())) m.object->disableStroke(update);
    return 0;
}

int ttf_create(lua_State* L) {
    constexpr const char* name = "tv.LabelTTF:create";
    const int argc = argumentCount(L);
    if (argc == 0) return pushObject(L, LabelTTF::create(), kTTF);
    TTFArguments a;
    // Must come before read, which overwrites it only when a fifth argument is given. Set
    // afterwards, it would discard the script's own choice.
    a.hAlignment = static_cast<int>(TextHAlignment::CENTER);
    // Three to six arguments are accepted besides none. As in bm_create, a failed conversion also
    // ends in the count error.
    if (argc < 3 || argc > 6 || !a.read(L, argc, name)) return countError(L, name, argc, 3, kE4);
    return pushObject(L, LabelTTF::create(a.text, a.font, a.size, a.dimensions, static_cast<TextHAlignment>(a.hAlignment),
                                          static_cast<TextVAlignment>(a.vAlignment)),
                      kTTF);
}

int ttf_createWithFontDefinition(lua_State* L) {
    constexpr const char* name = "tv.LabelTTF:createWithFontDefinition";
    const int argc = argumentCount(L);
    if (argc != 2) return countError(L, name, argc, 2, kE3);
    std::string text;
    FontDefinition definition;
    // A failed conversion returns no value here, whereas ttf_create raises for it.
    if (!readString(L, 2, &text, name) || !lua_read_font_definition(L, 3, &definition, name)) return 0;
    return pushObject(L, LabelTTF::createWithFontDefinition(text, definition), kTTF);
}

// Same layout and null ending as kBMFontFunctions.
const luaL_Reg kTTFFunctions[] = {
    {"new", LUA_CHECKED(ttf_new)},
    {"enableShadow", LUA_CHECKED(ttf_enableShadow)},
    {"setDimensions", LUA_CHECKED(ttf_setDimensions)},
    {"getFontSize", LUA_CHECKED(ttf_getFontSize)},
    {"getString", LUA_CHECKED(ttf_getString)},
    {"setFlippedY", LUA_CHECKED(ttf_setFlippedY)},
    {"setFlippedX", LUA_CHECKED(ttf_setFlippedX)},
    {"setTextDefinition", LUA_CHECKED(ttf_setTextDefinition)},
    {"setFontName", LUA_CHECKED(ttf_setFontName)},
    {"getHorizontalAlignment", LUA_CHECKED(ttf_getHorizontalAlignment)},
    {"initWithStringAndTextDefinition", LUA_CHECKED(ttf_initWithStringAndTextDefinition)},
    {"setString", LUA_CHECKED(ttf_setString)},
    {"initWithString", LUA_CHECKED(ttf_initWithString)},
    {"setFontFillColor", LUA_CHECKED(ttf_setFontFillColor)},
    {"getBlendFunc", LUA_CHECKED(ttf_getBlendFunc)},
    {"enableStroke", LUA_CHECKED(ttf_enableStroke)},
    {"getDimensions", LUA_CHECKED(ttf_getDimensions)},
    {"setVerticalAlignment", LUA_CHECKED(ttf_setVerticalAlignment)},
    {"setFontSize", LUA_CHECKED(ttf_setFontSize)},
    {"getVerticalAlignment", LUA_CHECKED(ttf_getVerticalAlignment)},
    {"getTextDefinition", LUA_CHECKED(ttf_getTextDefinition)},
    {"setBlendFunc", LUA_CHECKED(ttf_setBlendFunc)},
    {"getFontName", LUA_CHECKED(ttf_getFontName)},
    {"setHorizontalAlignment", LUA_CHECKED(ttf_setHorizontalAlignment)},
    {"disableShadow", LUA_CHECKED(ttf_disableShadow)},
    {"disableStroke", LUA_CHECKED(ttf_disableStroke)},
    {"create", LUA_CHECKED(ttf_create)},
    {"createWithFontDefinition", LUA_CHECKED(ttf_createWithFontDefinition)},
    {nullptr, nullptr},
};

// T serves only for the typeid at the end; the Lua side works with the names. The table that is to
// hold the tv module must be on top of the stack on entry, because the tolua calls work relative
// to the top.
template <class T>
void registerLabel(lua_State* L, const char* shortName, const char* luaType, const luaL_Reg* functions) {
    // Creates the metatable for the type name, which tolua_cclass needs when it links the class to
    // its base.
    tolua_usertype(L, luaType);
    tolua_module(L, "tv", 0);
    tolua_beginmodule(L, "tv");  // [-1] tv
    // Makes the class a child of tv.Node, so scripts can call node methods on a label. The null
    // collector means that Lua's garbage collection does not delete the C++ label.
    tolua_cclass(L, shortName, luaType, "tv.Node", nullptr);
    tolua_beginmodule(L, shortName);  // [-1] class metatable
    // Each function is stored in the table on top of the stack, so this must run between the inner
    // begin and end calls.
    for (const luaL_Reg* f = functions; f->name; ++f) tolua_function(L, f->name, f->func);
    // One end for each begin: the first closes the class, the second tv, which leaves the stack as
    // it was on entry.
    tolua_endmodule(L);
    tolua_endmodule(L);
    // Ties the C++ type to its bare and its full Lua name.
    registerLuaTypeName(typeid(T), shortName, luaType);
}

// ---------------------------------------------------------------------------------------------
// The older Animation factories (the extension looks the class up under its bare name)

// The sprite frames of an engine array; other elements are skipped.
Vector<SpriteFrame*> spriteFramesOf(Array* array) {
    // A null array gives an empty list, which is still passed on to the animation factory.
    Vector<SpriteFrame*> frames;
    if (array)
        for (Ref* element : *array)
            if (auto* frame = dynamic_cast<SpriteFrame*>(element)) frames.pushBack(frame);
    return frames;
}

int animation_createWithSpriteFramesDelay(lua_State* L) {
    using namespace deprecated;
    tolua_Error err;
    // This form needs the class table in slot 1, the array in slot 2 and the delay in slot 3.
    // Anything else is forwarded to the current binding.
    if (!passes(L, {classTable("Animation"), object("TVArray"), kNumber}, &err)) {
        // The current binding of the name, as the core registration stored it.
        lua_getfield(L, LUA_REGISTRYINDEX, "tv.Animation");  // [-1] class metatable
        lua_getfield(L, -1, "createWithSpriteFrames");
        // Drops the metatable and leaves the function on top, ready to be moved.
        lua_remove(L, -2);
        // Moves the function below the original arguments, the order lua_call expects.
        lua_insert(L, 1);
        // The top now counts the function as well, hence the minus one: a class table and two
        // arguments make a top of 4 and pass 3 values on.
        lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
        // lua_call has removed the function and its arguments, so what is left on the stack is
        // exactly its results.
        return lua_gettop(L);
    }
    auto* array = static_cast<Array*>(tolua_tousertype(L, 2, nullptr));
    const float delay = static_cast<float>(tolua_tonumber(L, 3, 0));
    // The last argument, 1, is fixed, as this older form has no parameter for it.
    return pushObject(L, Animation::createWithSpriteFrames(spriteFramesOf(array), delay, 1), "tv.Animation");
}

int animation_createWithSpriteFrames(lua_State* L) {
    using namespace deprecated;
    tolua_Error err;
    // The next form gets the same state and checks the arguments again from slot 1. A call that
    // fits neither form therefore ends up in the tv.Animation binding.
    if (!passes(L, {classTable("Animation"), object("TVArray")}, &err)) return animation_createWithSpriteFramesDelay(L);
    auto* array = static_cast<Array*>(tolua_tousertype(L, 2, nullptr));
    // Without a delay argument the animation is created with a delay of 0.
    return pushObject(L, Animation::createWithSpriteFrames(spriteFramesOf(array), 0, 1), "tv.Animation");
}

} // namespace

} // namespace tavik2d::manual

using namespace tavik2d;

int lua_tavik_LabelBMFont_register(lua_State* L) {
    manual::registerLabel<LabelBMFont>(L, "LabelBMFont", "tv.LabelBMFont", manual::kBMFontFunctions);
    return 1;
}

int lua_tavik_LabelTTF_register(lua_State* L) {
    manual::registerLabel<LabelTTF>(L, "LabelTTF", "tv.LabelTTF", manual::kTTFFunctions);
    return 1;
}

void lua_tavik_Animation_deprecated_extend(lua_State* L) {
    // The bare name is a different registry key from "tv.Animation", which the fallback above
    // reads.
    lua_getfield(L, LUA_REGISTRYINDEX, "Animation");  // [-1] class metatable of the older interface
    // If the older class was not registered, the value is nil and nothing is stored.
    if (lua_istable(L, -1)) {
        tolua_function(L, "createWithSpriteFrames", LUA_CHECKED(manual::animation_createWithSpriteFramesDelay));
        // Replaces the function stored one line earlier under the same name. Scripts thus enter
        // through the form without a delay, which calls the other one directly when the arguments
        // do not fit.
        tolua_function(L, "createWithSpriteFrames", LUA_CHECKED(manual::animation_createWithSpriteFrames));
    }
    // Needed in both cases, since lua_getfield pushes a value even when the key is absent.
    lua_pop(L, 1);
}
