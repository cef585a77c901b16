// Fuzz target: preloading the scripts of a zip archive (plain or encrypted) into package.preload.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/LuaFuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    fuzz::cipherStack();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tavik2d::LuaStack* stack = fuzz::cipherStack();
    lua_State* L = stack->getState();
    const std::string path = fuzz::Scratch::get().write("scripts.zip", fuzz::chunkForm(data, size));
    stack->loadChunksFromZip(path.c_str());
    // Each input starts from an empty preload table.
    lua_getglobal(L, "package");    // [-1] package
    lua_newtable(L);                // [-1] {}, [-2] package
    lua_setfield(L, -2, "preload");  // [-1] package
    lua_settop(L, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}
