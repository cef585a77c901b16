// The 3D module's set-up and its hand-written methods: background sprite loading, blend function
// from two numbers, the sprite's own box, model triangle lists, terrains from description tables
// and terrain heights with normals.
#include "bindings/3d/Module3D.h"
#include "bridge/StackCheck.h"
#include "bridge/ModuleSetUps.h"

#include "bindings/BindingForm.h"
#include "bindings/scene3d/GeneratedBindings.h"
#include "bridge/ClassExtension.h"
#include "bridge/HandlerCalls.h"
#include "bridge/LuaEngine.h"
#include "bridge/conversions/ConversionSupport.h"
#include "bridge/conversions/GeometryConversions.h"
#include "bridge/conversions/ObjectConversions.h"
#include "bridge/conversions/ScalarConversions.h"
#include "bridge/refid/ReferenceIds.h"
#include "bridge/tolua/Tolua.h"
#include "engine/3d/Bundle3D.h"
#include "engine/3d/Sprite3D.h"
#include "engine/3d/Terrain.h"

#include <lua.hpp>

#include <string>

using namespace tavik2d;

namespace {

// ---------------------------------------------------------------------------------------------
// Terrain description fields

// [-1] the field's value, popped by the caller.
void getField(lua_State* L, int table, const char* key) {
    lua_pushstring(L, key);
    lua_gettable(L, table);
}

// Lua's text of a value: a string as it is, a number as its text, anything else "".
std::string textOf(lua_State* L, int index) {
    if (lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TNUMBER) {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        return std::string(text, length);
    }
    return std::string();
}

// The number at the key, `absent` when it is nil, 0 when it does not convert.
float numberField(lua_State* L, int table, const char* key, float absent) {
    getField(L, table, key);
    const float value = lua_isnil(L, -1) ? absent : static_cast<float>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return value;
}

std::string textField(lua_State* L, int table, const char* key) {
    getField(L, table, key);
    std::string text = textOf(L, -1);
    lua_pop(L, 1);
    return text;
}

} // namespace

bool lua_read_terrain_data(lua_State* L, int index, Terrain::TerrainData* outValue, const char*) {
    if (!L || !outValue || !lua_istable(L, index)) return false;
    const int table = index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;

    getField(L, table, "_chunkSize");
    if (lua_isnil(L, -1)) {
        outValue->_chunkSize = Size(32, 32);
    } else {
        lua_read_size(L, lua_gettop(L), &outValue->_chunkSize, "");
    }
    lua_pop(L, 1);

    outValue->_heightMapSrc = textField(L, table, "_heightMapSrc");
    // The record keeps a pointer into the Lua string: valid while the table holds it. A number
    // has no string in the table; its text lives in a buffer until the next read.
    getField(L, table, "_alphaMapSrc");
    if (lua_type(L, -1) == LUA_TSTRING) {
        outValue->_alphaMapSrc = lua_tostring(L, -1);
    } else {
        static std::string numberText;
        numberText = textOf(L, -1);
        outValue->_alphaMapSrc = numberText.c_str();
    }
    lua_pop(L, 1);

    getField(L, table, "_detailMaps");
    if (lua_istable(L, -1)) {
        const int maps = lua_gettop(L);
        const int n = static_cast<int>(lua_objlen(L, maps));
        // The record holds four entries: the rest of a longer array is ignored.
        for (int i = 1; i <= n && i <= 4; ++i) {
            lua_pushnumber(L, i);
            lua_gettable(L, maps);                // [-1] element i
            if (lua_istable(L, -1)) {
                const int entry = lua_gettop(L);
                Terrain::DetailMap& map = outValue->_detailMaps[i - 1];
                map._detailMapSrc = textField(L, entry, "_detailMapSrc");
                map._detailMapSize = numberField(L, entry, "_detailMapSize", 0);
            }
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);

    outValue->_mapHeight = numberField(L, table, "_mapHeight", 2.0f);
    outValue->_mapScale = numberField(L, table, "_mapScale", 0.1f);
    outValue->_detailMapAmount = luaconv::toInt32(numberField(L, table, "_detailMapAmount", 0));
    outValue->_skirtHeightRatio = numberField(L, table, "_skirtHeightRatio", 1.0f);
    return true;
}

void lua_push_terrain_data(lua_State* L, const Terrain::TerrainData& inValue) {
    lua_newtable(L);                                  // [-1] description
    lua_push_size(L, inValue._chunkSize);
    lua_setfield(L, -2, "_chunkSize");
    if (!inValue._heightMapSrc.empty()) {
        lua_pushstring(L, inValue._heightMapSrc.c_str());
        lua_setfield(L, -2, "_heightMapSrc");
    }
    if (inValue._alphaMapSrc) {
        lua_pushstring(L, inValue._alphaMapSrc);
        lua_setfield(L, -2, "_alphaMapSrc");
    }
    lua_createtable(L, 4, 0);                         // [-1] detail maps
    for (int i = 0; i < 4; ++i) {
        lua_newtable(L);                              // [-1] detail map
        lua_pushstring(L, inValue._detailMaps[i]._detailMapSrc.c_str());
        lua_setfield(L, -2, "_detailMapSrc");
        lua_pushnumber(L, inValue._detailMaps[i]._detailMapSize);
        lua_setfield(L, -2, "_detailMapSize");
        lua_rawseti(L, -2, i + 1);
    }
    lua_setfield(L, -2, "_detailMaps");
    lua_pushnumber(L, inValue._mapHeight);
    lua_setfield(L, -2, "_mapHeight");
    lua_pushnumber(L, inValue._mapScale);
    lua_setfield(L, -2, "_mapScale");
    lua_pushnumber(L, inValue._detailMapAmount);
    lua_setfield(L, -2, "_detailMapAmount");
    lua_pushnumber(L, inValue._skirtHeightRatio);
    lua_setfield(L, -2, "_skirtHeightRatio");
}

// The hand-written bindings keep their conventional names; the generated setBlendFunc they stand
// in front of has the same name at global scope.
namespace handwritten {

// ---------------------------------------------------------------------------------------------
// tv.Sprite3D

// The completion of a background load: calls the script's function with the sprite (or nil).
struct CreateAsyncCallback {
    int handler;

    void operator()(Sprite3D* sprite, void*) const {
        callScriptHandler(handler, 1, [&](LuaStack& stack) {
            lua_State* L = stack.getState();
            if (sprite) {
                toluafix_push_object(L, sprite->_objectId, &sprite->_luaId, sprite, "tv.Sprite3D");
            } else {
                lua_pushnil(L);
            }
        });
    }
};

// tv.Sprite3D:createAsync(modelPath, [texturePath,] function) -> the class table.
int lua_tavik_3d_Sprite3D_createAsync(lua_State* L) {
    const int argc = lua_gettop(L) - 1;
    std::string model, texture;
    if (argc == 3 && lua_read_std_string(L, 2, &model, "tv.Sprite3D:createAsync") &&
        lua_read_std_string(L, 3, &texture, "tv.Sprite3D:createAsync")) {
        const int handler = toluafix_store_function(L, 4);
        Sprite3D::createAsync(model, texture, CreateAsyncCallback{handler}, nullptr);
        lua_settop(L, 1);
        return 1;
    }
    if (argc == 2 && lua_read_std_string(L, 2, &model, "tv.Sprite3D:createAsync")) {
        const int handler = toluafix_store_function(L, 3);
        Sprite3D::createAsync(model, CreateAsyncCallback{handler}, nullptr);
        lua_settop(L, 1);
        return 1;
    }
    return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d", "tv.Sprite3D:createAsync", argc, 3);
}

// tv.Sprite3D:setBlendFunc(src, dst) here; every other form goes to the generated binding.
int lua_tavik_3d_Sprite3D_setBlendFunc(lua_State* L) {
    tolua_Error err;
    if (lua_gettop(L) == 3 && !lua_isnil(L, 1) && tolua_isusertype(L, 1, "tv.Sprite3D", 0, &err)) {
        Sprite3D* sprite = bindform::self<Sprite3D>(L, "tv.Sprite3D", "lua_tavik_3d_Sprite3D_setBlendFunc");
        int src = 0, dst = 0;
        if (!lua_read_int32(L, 2, &src, "tv.Sprite3D:setBlendFunc") ||
            !lua_read_int32(L, 3, &dst, "tv.Sprite3D:setBlendFunc")) {
            return 0;
        }
        sprite->setBlendFunc(BlendFunc(static_cast<unsigned int>(src), static_cast<unsigned int>(dst)));
        lua_settop(L, 1);
        return 1;
    }
    return ::lua_tavik_3d_Sprite3D_setBlendFunc(L);
}

// tv.Sprite3D:getAABB() -> the sprite's own box, not owned by Lua: reading it shows the present
// box and its methods change it, while the sprite lives; after that it is refused.
int lua_tavik_3d_Sprite3D_getAABB(lua_State* L) {
    Sprite3D* sprite = bindform::self<Sprite3D>(L, "tv.Sprite3D", "lua_tavik_3d_Sprite3D_getAABB");
    const int argc = lua_gettop(L) - 1;
    if (argc != 0) {
        return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d \n", "tv.Sprite3D:getAABB", argc, 0);
    }
    pushInnerObject<AABB>(L, sprite, "tv.AABB", &sprite->getAABB());
    return 1;
}

// ---------------------------------------------------------------------------------------------
// tv.Bundle3D

int lua_tavik_3d_Bundle3D_getTrianglesList(lua_State* L) {
    const int argc = lua_gettop(L) - 1;
    if (argc != 1) {
        return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d\n ", "tv.Bundle3D:getTrianglesList", argc, 1);
    }
    std::string path;
    if (!lua_read_std_string(L, 2, &path, "tv.Bundle3D:getTrianglesList")) {
        bindform::invalidArguments(L, "lua_tavik_3d_Bundle3D_getTrianglesList");
    }
    lua_push_std_vector_vec3(L, Bundle3D::getTrianglesList(path));
    return 1;
}

// ---------------------------------------------------------------------------------------------
// tv.Terrain

int lua_tavik_3d_Terrain_create(lua_State* L) {
    const int argc = lua_gettop(L) - 1;
    if (argc != 1 && argc != 2) {
        return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d\n ", "tv.Terrain:create", argc, 1);
    }
    Terrain::TerrainData data;
    int fixType = 1;
    bool ok = lua_read_terrain_data(L, 2, &data, "tv.Terrain:create");
    if (argc == 2) ok = lua_read_int32(L, 3, &fixType, "tv.Terrain:create") && ok;
    if (!ok) bindform::invalidArguments(L, "lua_tavik_3d_Terrain_create");
    Terrain* terrain = Terrain::create(data, static_cast<Terrain::CrackFixedType>(fixType));
    pushEngineObject<Terrain>(L, "tv.Terrain", terrain);
    return 1;
}

// Forms by count: (pos), (pos, nil) or (x, z), (x, z, normal) -> height[, normal].
int lua_tavik_3d_Terrain_getHeight(lua_State* L) {
    Terrain* terrain = bindform::self<Terrain>(L, "tv.Terrain", "lua_tavik_3d_Terrain_getHeight");
    const int argc = lua_gettop(L) - 1;
    Vec2 pos;
    double x = 0, z = 0;
    if (argc == 1 && lua_read_vec2(L, 2, &pos, "tv.Terrain:getHeight")) {
        tolua_pushnumber(L, terrain->getHeight(pos));
        return 1;
    }
    if (argc == 2) {
        // The normal is of a Lua type nothing registers: only nil passes, and no normal is read.
        if (lua_isnil(L, 3) && lua_read_vec2(L, 2, &pos, "tv.Terrain:getHeight")) {
            tolua_pushnumber(L, terrain->getHeight(pos, nullptr));
            return 1;
        }
        if (lua_read_number(L, 2, &x, "tv.Terrain:getHeight") && lua_read_number(L, 3, &z, "tv.Terrain:getHeight")) {
            tolua_pushnumber(L, terrain->getHeight(static_cast<float>(x), static_cast<float>(z)));
            return 1;
        }
    }
    if (argc == 3) {
        Vec3 normal;
        if (lua_read_vec3(L, 4, &normal, "tv.Terrain:getHeight") &&
            lua_read_number(L, 2, &x, "tv.Terrain:getHeight") && lua_read_number(L, 3, &z, "tv.Terrain:getHeight")) {
            tolua_pushnumber(L, terrain->getHeight(static_cast<float>(x), static_cast<float>(z), &normal));
            lua_push_vec3(L, normal);
            return 2;
        }
    }
    return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d \n", "tv.Terrain:getHeight", argc, 2);
}

} // namespace handwritten

// ---------------------------------------------------------------------------------------------
// Set-up

int lua_tavik_3d_Sprite3D_extend(lua_State* L) {
    extendClass(L, "tv.Sprite3D", {{"setBlendFunc", LUA_CHECKED(handwritten::lua_tavik_3d_Sprite3D_setBlendFunc)},
                                   {"getAABB", LUA_CHECKED(handwritten::lua_tavik_3d_Sprite3D_getAABB)},
                                   {"createAsync", LUA_CHECKED(handwritten::lua_tavik_3d_Sprite3D_createAsync)}});
    return 0;
}

int lua_tavik_3d_Terrain_extend(lua_State* L) {
    extendClass(L, "tv.Terrain", {{"create", LUA_CHECKED(handwritten::lua_tavik_3d_Terrain_create)},
                                  {"getHeight", LUA_CHECKED(handwritten::lua_tavik_3d_Terrain_getHeight)}});
    return 0;
}

int lua_tavik_3d_Bundle3D_extend(lua_State* L) {
    extendClass(L, "tv.Bundle3D", {{"getTrianglesList", LUA_CHECKED(handwritten::lua_tavik_3d_Bundle3D_getTrianglesList)}});
    tolua_set_kept(L, "tv.Bundle3D", tolua_kept_by_engine<Bundle3D, &Bundle3D::isEngineBundle>);
    return 0;
}

void lua_destroy_bundle3d(lua_State* L, Bundle3D* bundle) {
    const bool ends = Bundle3D::isEngineBundle(bundle);
    Bundle3D::destroyBundle(bundle);
    if (ends) tolua_empty_box(L, bundle, "tv.Bundle3D");
}

int lua_tavik_3d_setup(lua_State* L) {
    return setUpModule(L, {lua_tavik_3d_register,
                           lua_tavik_3d_Sprite3D_extend,
                           lua_tavik_3d_Terrain_extend,
                           lua_tavik_3d_Bundle3D_extend,
                           lua_tavik_3d_volumes_register});
}
