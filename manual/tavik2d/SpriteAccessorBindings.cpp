// Hand-written sprite, label and property-file accessors: sprite creation from a file or a
// polygon record, the two createWithTTF forms of tv.Label, and property files owned by Lua.
#include "manual/tavik2d/AccessorBindings.h"

#include "bridge/conversions/ConversionSupport.h"
#include "bridge/conversions/GeometryConversions.h"
#include "bridge/conversions/RenderRecordConversions.h"
#include "bridge/conversions/ScalarConversions.h"
#include "engine/2d/Label.h"
#include "engine/2d/PolygonInfo.h"
#include "engine/2d/Sprite.h"
#include "engine/platform/Properties.h"
#include "manual/tavik2d/ManualSupport.h"

#include <string>

namespace tavik2d::manual {

namespace {

constexpr const char* kMemberCountError = "%s has wrong number of arguments: %d, was expecting %d \n";
constexpr const char* kStaticCountError = "%s has wrong number of arguments: %d, was expecting %d\n ";
constexpr const char* kOverloadedCountError = "%s has wrong number of arguments: %d, was expecting %d";

[[noreturn]] void invalidArguments(lua_State* L, const char* binding) {
    const std::string message = std::string("invalid arguments in function '") + binding + "'";
    tolua_error(L, message.c_str(), nullptr);
}

// A polygon record argument. nil names no record, and the engine takes records by reference, so
// it is refused like a value of another type.
PolygonInfo* polygonInfoAt(lua_State* L, int index, const char* binding) {
    PolygonInfo* info = nullptr;
    if (!toEngineObject<PolygonInfo>(L, index, "tv.PolygonInfo", &info, binding) || !info)
        invalidArguments(L, binding);
    return info;
}

bool isAbsentOr(lua_State* L, int index, int type) {
    return index > lua_gettop(L) || lua_type(L, index) == type;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// tv.Sprite

int lua_tavik_Sprite_create(lua_State* L) {
    constexpr const char* name = "tv.Sprite:create";
    const int argc = argumentCount(L);
    Sprite* sprite = nullptr;
    if (argc == 0) {
        sprite = Sprite::create();
    } else if (argc == 1) {
        std::string file;
        PolygonInfo* info = nullptr;
        if (lua_read_std_string(L, 2, &file, name)) sprite = Sprite::create(file);
        else if (toEngineObject<PolygonInfo>(L, 2, "tv.PolygonInfo", &info, name) && info) sprite = Sprite::create(*info);
        else return countError(L, name, argc, 2, kOverloadedCountError);
    } else if (argc == 2) {
        std::string file;
        Rect rect;
        if (!lua_read_std_string(L, 2, &file, name) || !lua_read_rect(L, 3, &rect, name))
            return countError(L, name, argc, 2, kOverloadedCountError);
        sprite = Sprite::create(file, rect);
    } else {
        return countError(L, name, argc, 2, kOverloadedCountError);
    }
    return pushObject(L, sprite, "tv.Sprite");
}

int lua_tavik_Sprite_initWithPolygon(lua_State* L) {
    constexpr const char* binding = "lua_tavik_Sprite_initWithPolygon";
    Sprite* sprite = self<Sprite>(L, "tv.Sprite", binding);
    const int argc = argumentCount(L);
    if (argc != 1) return countError(L, "tv.Sprite:initWithPolygon", argc, 1, kMemberCountError);
    tolua_pushboolean(L, sprite->initWithPolygon(*polygonInfoAt(L, 2, binding)));
    return 1;
}

int lua_tavik_Sprite_setPolygonInfo(lua_State* L) {
    constexpr const char* binding = "lua_tavik_Sprite_setPolygonInfo";
    Sprite* sprite = self<Sprite>(L, "tv.Sprite", binding);
    const int argc = argumentCount(L);
    if (argc != 1) return countError(L, "tv.Sprite:setPolygonInfo", argc, 1, kMemberCountError);
    sprite->setPolygonInfo(*polygonInfoAt(L, 2, binding));
    lua_settop(L, 1);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// tv.Label:createWithTTF. The registration stores the string form, which hands every call it
// does not take to the config form.

int lua_tavik_Label_createWithTTF_config(lua_State* L) {
    constexpr const char* name = "tv.Label:createWithTTF";
    const int argc = argumentCount(L);
    if (argc < 2 || argc > 4) return countError(L, name, argc, 2, kStaticCountError);
    TTFConfig config;
    std::string text;
    if (!lua_read_ttf_config(L, 2, &config, name) || !lua_read_std_string(L, 3, &text, name)) return 0;
    const int alignment = argc >= 3 ? luaconv::toInt32(tolua_tonumber(L, 4, 0)) : 1;
    const int maxLineWidth = argc >= 4 ? luaconv::toInt32(tolua_tonumber(L, 5, 0)) : 0;
    Label* label = Label::createWithTTF(config, text, static_cast<TextHAlignment>(alignment), maxLineWidth);
    return pushObject(L, label, "tv.Label");
}

int lua_tavik_Label_createWithTTF(lua_State* L) {
    const int argc = argumentCount(L);
    tolua_Error err;
    const bool stringForm = tolua_isusertable(L, 1, "tv.Label", 0, &err) && argc >= 3 && argc <= 6 &&
                            lua_isstring(L, 2) && lua_isstring(L, 3) && lua_isnumber(L, 4) &&
                            isAbsentOr(L, 5, LUA_TTABLE) && (argc < 5 || lua_isnumber(L, 6)) &&
                            (argc < 6 || lua_isnumber(L, 7));
    if (!stringForm) return lua_tavik_Label_createWithTTF_config(L);
    const std::string text = lua_tostring(L, 2);
    const std::string font = lua_tostring(L, 3);
    const float size = static_cast<float>(lua_tonumber(L, 4));
    Size dimensions = Size::ZERO;
    if (argc >= 4) lua_read_size(L, 5, &dimensions, "tv.Label:createWithTTF");
    const int hAlignment = argc >= 5 ? luaconv::toInt32(lua_tonumber(L, 6)) : 0;
    const int vAlignment = argc >= 6 ? luaconv::toInt32(lua_tonumber(L, 7)) : 0;
    Label* label = Label::createWithTTF(text, font, size, dimensions, static_cast<TextHAlignment>(hAlignment),
                                        static_cast<TextVAlignment>(vAlignment));
    return pushObject(L, label, "tv.Label");
}

// ---------------------------------------------------------------------------------------------
// tv.Properties

int lua_tavik_Properties_createNonRefCounted(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 1) return countError(L, "tv.Properties:createNonRefCounted", argc, 1, kStaticCountError);
    std::string url;
    if (!lua_read_std_string(L, 2, &url, "tv.Properties:createNonRefCounted"))
        invalidArguments(L, "lua_tavik_Properties_createNonRefCounted");
    return pushOwnedByLua(L, Properties::createNonRefCounted(url), "tv.Properties");
}

namespace {

// The namespaces inside a tree die with it: their boxes are emptied, so a script holding one
// reads a destroyed object rather than freed memory.
void emptyNamespaceBoxes(lua_State* L, Properties* properties) {
    properties->rewind();
    while (Properties* inner = properties->getNextNamespace()) {
        emptyNamespaceBoxes(L, inner);
        tolua_empty_box(L, inner, "tv.Properties");
    }
}

} // namespace

// Destroys a tree Lua owns, emptying the boxes of its namespaces first. A namespace inside a tree
// (a script took ownership of it) belongs to the tree and is left alone.
int lua_tavik_Properties_collect(lua_State* L) {
    auto* properties = static_cast<Properties*>(tolua_collectable(L));
    if (!properties || properties->getParent()) return 0;
    emptyNamespaceBoxes(L, properties);
    delete properties;
    return 0;
}

} // namespace tavik2d::manual
