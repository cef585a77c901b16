// The process-wide maps from engine classes to their Lua type names, and the key they share.
#include "bridge/conversions/TypeNames.h"

std::unordered_map<std::string, std::string> luaTypeByTypeid;
std::unordered_map<std::string, std::string> luaTypeByClassName;

void registerLuaTypeName(const std::type_info& type, const char* shortName, const char* luaName) {
    luaTypeByTypeid[luaTypeKey(type)] = luaName;
    luaTypeByClassName[shortName] = luaName;
}
