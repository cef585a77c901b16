// tvexp.TMXLayer:getTileGIDAt, which returns a tile's global id together with its flip flags.
#include "bindings/experimental/ExperimentalManual.h"
#include "bridge/StackCheck.h"

#include "bindings/BindingForm.h"
#include "bindings/experimental/GeneratedBindings.h"
#include "bridge/ClassExtension.h"
#include "bridge/conversions/GeometryConversions.h"
#include "bridge/conversions/ScalarConversions.h"
#include "engine/2d/TMXMapInfo.h"
#include "engine/experimental/TMXLayer.h"

#include <lua.hpp>

namespace {

using tavik2d::experimental::TMXLayer;

constexpr const char* kGetTileGIDAt = "lua_tavik_experimental_TMXLayer_getTileGIDAt";

// [1] layer, [2] {x, y} [, [3] flags] -> gid, flags. With flags the gid comes back unsigned (the
// flip bits are separate then); without, as the signed 32-bit number the engine's id reads as.
int getTileGIDAt(lua_State* L) {
    TMXLayer* layer = bindform::self<TMXLayer>(L, "tvexp.TMXLayer", kGetTileGIDAt);
    const int argc = lua_gettop(L) - 1;
    tavik2d::Vec2 position;
    if (argc == 1) {
        if (!lua_read_vec2(L, 2, &position, "tvexp.TMXLayer:getTileGIDAt")) return 0;
        const uint32_t gid = layer->getTileGIDAt(position);
        lua_pushnumber(L, static_cast<int32_t>(gid));  // [-1] gid
        lua_pushnumber(L, 0);                          // [-1] no flags asked for
        return 2;
    }
    if (argc == 2) {
        int flags = 0;
        if (!lua_read_vec2(L, 2, &position, "tvexp.TMXLayer:getTileGIDAt") ||
            !lua_read_int32(L, 3, &flags, "tvexp.TMXLayer:getTileGIDAt")) {
            return 0;
        }
        auto tileFlags = static_cast<tavik2d::TMXTileFlags>(static_cast<uint32_t>(flags));
        const uint32_t gid = layer->getTileGIDAt(position, &tileFlags);
        lua_pushnumber(L, gid);                                               // [-1] gid
        lua_pushnumber(L, static_cast<int32_t>(static_cast<uint32_t>(tileFlags)));  // [-1] flags
        return 2;
    }
    return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d \n",
                      "tvexp.TMXLayer:getTileGIDAt", argc, 1);
}

} // namespace

int lua_tavik_experimental_manual_register(lua_State* L) {
    if (!L) return 0;
    tavik2d::extendClass(L, "tvexp.TMXLayer", {{"getTileGIDAt", LUA_CHECKED(getTileGIDAt)}});
    return 0;
}
