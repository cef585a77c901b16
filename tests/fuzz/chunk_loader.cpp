// Fuzz target: the chunk loader, with plain chunks (source or compiled) and encrypted ones (the
// sign, the cipher and the length word).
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
    const std::string chunk = fuzz::chunkForm(data, size);
    stack->loadBuffer(L, chunk.data(), int(chunk.size()), "fuzz");  // [-1] chunk or message
    lua_settop(L, 0);
    return 0;
}
