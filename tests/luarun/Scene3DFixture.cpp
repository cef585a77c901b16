// The "3d" fixture: runs the 3D module's set-up on the runner's state, as the player's module
// set-ups do, and gives tests luarun.scene3d: setupGrowth (how much the set-up left on the stack),
// step(dt) (one director frame, which runs the main-thread queue), addBone(skeleton, name)
// (a bone with that name added to a skeleton), terrainData(terrain) (the terrain's description
// as a table), readTerrainData(value) (a description read from a value, or false) and
// writeHeightMap(path, width, greys) (a grey-scale PNG, rows of `width` pixels).
#include "tests/luarun/Fixtures.h"

#include "bindings/3d/Module3D.h"
#include "bridge/conversions/ObjectConversions.h"
#include "engine/3d/Skeleton3D.h"
#include "engine/3d/Terrain.h"
#include "engine/app/Director.h"
#include "engine/platform/Image.h"

#include <vector>

namespace luarun {

namespace {

using namespace tavik2d;

int step(lua_State* L) {
    stepFrames(L, 1, static_cast<float>(luaL_optnumber(L, 1, 0)));
    return 0;
}

int addBone(lua_State* L) {
    Skeleton3D* skeleton = nullptr;
    if (!toEngineObject<Skeleton3D>(L, 1, "tv.Skeleton3D", &skeleton, "") || !skeleton) {
        return luaL_error(L, "luarun.scene3d.addBone(skeleton, name)");
    }
    skeleton->addBone(Bone3D::create(luaL_checkstring(L, 2)));
    return 0;
}

int terrainData(lua_State* L) {
    Terrain* terrain = nullptr;
    if (!toEngineObject<Terrain>(L, 1, "tv.Terrain", &terrain, "") || !terrain) {
        return luaL_error(L, "luarun.scene3d.terrainData(terrain)");
    }
    lua_push_terrain_data(L, terrain->getTerrainData());
    lua_pushinteger(L, static_cast<int>(terrain->getCrackFixedType()));
    return 2;
}

int readTerrainData(lua_State* L) {
    Terrain::TerrainData data;
    const int top = lua_gettop(L);
    const bool ok = lua_read_terrain_data(L, 1, &data, "");
    if (lua_gettop(L) != top) return luaL_error(L, "lua_read_terrain_data left the stack unbalanced");
    if (!ok) {
        lua_pushboolean(L, 0);
        return 1;
    }
    lua_push_terrain_data(L, data);
    return 1;
}

int writeHeightMap(lua_State* L) {
    const char* path = luaL_checkstring(L, 1);
    const int width = static_cast<int>(luaL_checkinteger(L, 2));
    luaL_checktype(L, 3, LUA_TTABLE);
    const int count = static_cast<int>(lua_objlen(L, 3));
    if (width <= 0 || count % width != 0) return luaL_error(L, "luarun.scene3d.writeHeightMap: rows of %d", width);
    std::vector<unsigned char> pixels;
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, 3, i);
        const auto grey = static_cast<unsigned char>(lua_tointeger(L, -1));
        lua_pop(L, 1);
        pixels.insert(pixels.end(), {grey, grey, grey, 255});
    }
    Image* image = Image::create();
    const bool ok = image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), width,
                                           count / width, 8) && image->saveToFile(path, false);
    lua_pushboolean(L, ok);
    return 1;
}

} // namespace

void install3dFixture(lua_State* L) {
    const int top = lua_gettop(L);
    lua_tavik_3d_setup(L);
    const int growth = lua_gettop(L) - top;
    lua_settop(L, top);

    lua_getglobal(L, "luarun");  // [-1] luarun
    static const luaL_Reg functions[] = {
        {"step", step},
        {"addBone", addBone},
        {"terrainData", terrainData},
        {"readTerrainData", readTerrainData},
        {"writeHeightMap", writeHeightMap},
        {nullptr, nullptr},
    };
    lua_newtable(L);             // [-1] luarun.scene3d
    for (const luaL_Reg* f = functions; f->name; ++f) {
        lua_pushcfunction(L, f->func);
        lua_setfield(L, -2, f->name);
    }
    lua_pushinteger(L, growth);
    lua_setfield(L, -2, "setupGrowth");
    lua_setfield(L, -2, "scene3d");
    lua_pop(L, 1);
}

void close3dFixture() {}

} // namespace luarun
