// The process-wide maps from engine classes to their Lua type names, and the key they share.
#include "bridge/conversions/TypeNames.h"

#include <cstdint>

LuaTypeMap luaTypeByTypeid;
LuaTypeMap luaTypeByClassName;

namespace {

// What luaTypeByTypeid answered for a run-time type, at one version of the map.
struct RememberedName {
    const std::type_info* type = nullptr;
    unsigned version = 0;
    const std::string* name = nullptr;  // null: the map has no entry for the type
};

// A few dozen classes are pushed in any one stretch of a game; a type whose slot another type
// took is looked up again.
RememberedName rememberedNames[64];

} // namespace

void registerLuaTypeName(const std::type_info& type, const char* shortName, const char* luaName) {
    luaTypeByTypeid.set(luaTypeKey(type), luaName);
    luaTypeByClassName.set(shortName, luaName);
}

const char* luaTypeNameOfType(const std::type_info& type, const char* defaultName) {
    const auto address = reinterpret_cast<std::uintptr_t>(&type);
    RememberedName& slot = rememberedNames[(address >> 3 ^ address >> 9) & 63];
    if (slot.type != &type || slot.version != luaTypeByTypeid.version()) {
        const auto found = luaTypeByTypeid.find(luaTypeKey(type));
        slot.type = &type;
        slot.version = luaTypeByTypeid.version();
        slot.name = found == luaTypeByTypeid.end() ? nullptr : &found->second;
    }
    return slot.name ? slot.name->c_str() : defaultName;
}
