// The rest of the deprecated interface: the tolua.cast that takes the class names of older
// scripts, and the array-taking factories and alignments of the older interface.
#include "manual/tavik2d/DeprecatedBindings.h"

#include "bridge/ClassExtension.h"
#include "bridge/conversions/ObjectConversions.h"
#include "bridge/conversions/TypeNames.h"
#include "engine/2d/Layer.h"
#include "engine/actions/IntervalActions.h"
#include "engine/actions/Menu.h"
#include "engine/actions/MenuItem.h"
#include "engine/base/RefBoxes.h"
#include "engine/base/RefContainers.h"
#include "manual/tavik2d/DeprecatedSupport.h"

#include <cstring>
#include <string>

namespace tavik2d::manual::deprecated {

// ---------------------------------------------------------------------------------------------
// Engine arrays into the containers the engine takes now

// The elements of T (or a class derived from it), in order; false (out untouched) for an empty
// array.
template <class T>
bool engineArrayToVector(Array* array, Vector<T*>* out) {
    if (!array || array->count() == 0 || !out) return false;
    out->clear();
    for (Ref* element : *array)
        if (T* object = dynamic_cast<T*>(element)) out->pushBack(object);
    return true;
}

// One value per boxed element (string, double, float, integer, boolean); others are skipped.
bool engineArrayToValueVector(Array* array, ValueVector* out) {
    if (!array || array->count() == 0 || !out) return false;
    out->clear();
    for (Ref* element : *array) {
        if (auto* text = dynamic_cast<String*>(element)) out->push_back(Value(text->getString()));
        else if (auto* d = dynamic_cast<Double*>(element)) out->push_back(Value(d->getValue()));
        else if (auto* f = dynamic_cast<Float*>(element)) out->push_back(Value(f->getValue()));
        else if (auto* i = dynamic_cast<Integer*>(element)) out->push_back(Value(i->getValue()));
        else if (auto* b = dynamic_cast<Bool*>(element)) out->push_back(Value(b->getValue()));
    }
    return true;
}

namespace {

Array* arrayAt(lua_State* L, int index) { return static_cast<Array*>(tolua_tousertype(L, index, nullptr)); }

// Calls registry[luaType][name] with this call's arguments and returns its results: the current
// binding an older form hands on to.
int handOn(lua_State* L, const char* luaType, const char* name) {
    const int argc = lua_gettop(L);
    lua_getfield(L, LUA_REGISTRYINDEX, luaType);  // [-1] class metatable
    if (!lua_istable(L, -1)) return luaL_error(L, "%s.%s is not registered", luaType, name);
    lua_getfield(L, -1, name);  // [-1] function
    lua_remove(L, -2);
    lua_insert(L, 1);
    lua_call(L, argc, LUA_MULTRET);
    return lua_gettop(L);
}

// ---------------------------------------------------------------------------------------------
// Sequence, Menu, LayerMultiplex (the extensions look them up under their bare names)

const Arg kArrayArg = object("TVArray");

int sequence_createWithTwoActions(lua_State* L) {
    require(L, "createWithTwoActions",
            {classTable("Sequence"), object("FiniteTimeAction"), object("FiniteTimeAction")});
    auto* one = static_cast<FiniteTimeAction*>(tolua_tousertype(L, 2, nullptr));
    auto* two = static_cast<FiniteTimeAction*>(tolua_tousertype(L, 3, nullptr));
    pushEngineObject<Sequence>(L, "tv.Sequence", Sequence::createWithTwoActions(one, two));
    return 1;
}

int sequence_create(lua_State* L) {
    tolua_Error err;
    if (!passes(L, {classTable("Sequence"), kArrayArg}, &err)) return handOn(L, "tv.Sequence", "create");
    Vector<FiniteTimeAction*> actions;
    engineArrayToVector(arrayAt(L, 2), &actions);
    pushEngineObject<Sequence>(L, "tv.Sequence", Sequence::create(actions));
    return 1;
}

int menu_createWithArray(lua_State* L) {
    require(L, "createWithArray", {classTable("Menu"), kArrayArg});
    Vector<MenuItem*> items;
    engineArrayToVector(arrayAt(L, 2), &items);
    pushEngineObject<Menu>(L, "tv.Menu", Menu::createWithArray(items));
    return 1;
}

int menu_alignItemsInColumnsWithArray(lua_State* L) {
    require(L, "alignItemsInColumnsWithArray", {object("Menu"), kArrayArg});
    Menu* menu = selfOf<Menu>(L, "alignItemsInColumnsWithArray");
    ValueVector counts;
    engineArrayToValueVector(arrayAt(L, 2), &counts);
    menu->alignItemsInColumnsWithArray(counts);
    return 0;
}

int menu_alignItemsInRowsWithArray(lua_State* L) {
    require(L, "alignItemsInRowsWithArray", {object("Menu"), kArrayArg});
    Menu* menu = selfOf<Menu>(L, "alignItemsInRowsWithArray");
    ValueVector counts;
    engineArrayToValueVector(arrayAt(L, 2), &counts);
    menu->alignItemsInRowsWithArray(counts);
    return 0;
}

int layerMultiplex_createWithArray(lua_State* L) {
    require(L, "createWithArray", {classTable("LayerMultiplex"), kArrayArg});
    Vector<Layer*> layers;
    engineArrayToVector(arrayAt(L, 2), &layers);
    pushEngineObject<LayerMultiplex>(L, "tv.LayerMultiplex", LayerMultiplex::createWithArray(layers));
    return 1;
}

// The extensions below store their functions into registry[bareName] when that is a table. The
// current registrations file every class under its Lua type name ("tv.Menu"), so in this player
// they find nothing and the functions stay unreachable, exactly as for older scripts on the
// current engine; they are kept for a state that registers the bare names.

// ---------------------------------------------------------------------------------------------
// tolua.cast

// The "TV" names that are classes of the deprecated interface itself, cast as they stand.
bool isDeprecatedClassName(const char* name) {
    static const char* const kNames[] = {"TVBAnimationManager", "TVString", "TVPoint", "TVRect", "TVSize", "TVArray"};
    for (const char* known : kNames)
        if (std::strstr(name, known)) return true;
    return false;
}

const char* luaTypeOfClassName(const std::string& shortName) {
    const auto found = luaTypeByClassName.find(shortName);
    return found == luaTypeByClassName.end() ? nullptr : found->second.c_str();
}

} // namespace

} // namespace tavik2d::manual::deprecated

using namespace tavik2d;
using namespace tavik2d::manual::deprecated;

int tolua_table_cast_deprecated(lua_State* L) {
    const char* name = tolua_tostring(L, 2, nullptr);
    if (name && std::strncmp(name, "TV", 2) == 0 && !isDeprecatedClassName(name)) {
        // "TVSprite" names the class Sprite. No registration files a user type under a bare class
        // name, so the bare name goes through luaTypeByClassName like any other; a name that maps
        // to nothing registered gives nil.
        const std::string bare = name + 2;
        const char* luaType = luaTypeOfClassName(bare);
        tolua_pushcast(L, 1, bare.empty() ? nullptr : luaType ? luaType : bare.c_str());
        return 1;
    }
    if (name) {
        if (const char* luaType = luaTypeOfClassName(name)) {
            lua_pushstring(L, luaType);
            lua_replace(L, 2);
        }
    }
    return tolua_table_cast(L);
}

void lua_tavik_tolua_deprecated_extend(lua_State* L) {
    lua_getglobal(L, "_G");  // [-1] globals
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "tolua");  // [-1] tolua
        if (lua_istable(L, -1)) {
            lua_pushstring(L, "cast");
            lua_pushcfunction(L, tolua_table_cast_deprecated);
            lua_rawset(L, -3);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

void lua_tavik_Animation_deprecated_extend(lua_State* L);

int lua_tavik_deprecated_manual_register(lua_State* L) {
    if (!L) return 0;
    lua_tavik_Animation_deprecated_extend(L);
    extendClass(L, "Sequence", {{"createWithTwoActions", sequence_createWithTwoActions}, {"create", sequence_create}});
    lua_tavik_tolua_deprecated_extend(L);
    extendClass(L, "Menu", {{"createWithArray", menu_createWithArray},
                                {"alignItemsInColumnsWithArray", menu_alignItemsInColumnsWithArray},
                                {"alignItemsInRowsWithArray", menu_alignItemsInRowsWithArray}});
    extendClass(L, "LayerMultiplex", {{"createWithArray", layerMultiplex_createWithArray}});
    return 0;
}
