// Conversions of engine objects and containers of them: the templates every binding instantiates.
#include "bridge/conversions/ObjectConversions.h"

bool lua_check_usertype_or_nil(lua_State* L, int index, const char* typeName, int allowAbsent) {
    if (!L) return false;
    if (luaconv::isAbsent(L, index)) return allowAbsent != 0;
    if (lua_isnil(L, index)) return true;
    if (!typeName) return false;
    tolua_Error err;
    return tolua_isusertype(L, index, typeName, 0, &err) != 0;
}
