// The Lua state of the loader fuzz targets: one stack for the whole run, with the cipher of the
// game's build switched on, and the chunk forms the targets feed it.
#pragma once

#include "bridge/LuaStack.h"
#include "bridge/cipher/ChunkCipher.h"
#include "bridge/cipher/ChunkCipherSettings.h"
#include "engine/base/AutoreleasePool.h"

#include <cstdlib>
#include <string>

namespace fuzz {

// The state's own allocator with the failure a machine gives for a block larger than its memory:
// a compiled chunk can declare any size for a string or list, which Lua asks for at once and
// reports as a memory error when refused (the sanitizers would end the run instead).
struct StateAllocator {
    lua_Alloc alloc = nullptr;
    void* data = nullptr;
};

inline void* boundedLuaAlloc(void* ud, void* block, size_t oldSize, size_t size) {
    const auto* inner = static_cast<const StateAllocator*>(ud);
    if (size > (size_t(32) << 20) && size > oldSize) return nullptr;
    return inner->alloc(inner->data, block, oldSize, size);
}

inline tavik2d::LuaStack* cipherStack() {
    static tavik2d::LuaStack* stack = [] {
        tavik2d::AutoreleasePool pool;
        tavik2d::LuaStack* made = tavik2d::LuaStack::create();
        made->retain();
        static StateAllocator inner;
        inner.alloc = lua_getallocf(made->getState(), &inner.data);
        lua_setallocf(made->getState(), boundedLuaAlloc, &inner);
        const tavik2d::ChunkCipherSettings settings = tavik2d::ChunkCipherSettings::load();
        made->setChunkCipher(reinterpret_cast<const unsigned char*>(settings.key.data()), int(settings.key.size()),
                             reinterpret_cast<const unsigned char*>(settings.sign.data()), int(settings.sign.size()));
        return made;
    }();
    return stack;
}

// The first byte of an input picks how the rest reaches the loader:
//   0: as it is;
//   1: after the sign, so the rest is taken as an encrypted payload (its length word included);
//   2: encrypted with the key after the sign, so the rest is what decryption yields.
inline std::string chunkForm(const uint8_t* data, size_t size) {
    if (size == 0) return std::string();
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const tavik2d::ChunkCipherSettings settings = tavik2d::ChunkCipherSettings::load();
    switch (data[0] % 3) {
    case 1:
        return settings.sign + rest;
    case 2: {
        uint32_t length = 0;
        unsigned char* sealed =
            tavik2d::xxteaEncrypt(data + 1, uint32_t(size - 1), reinterpret_cast<const unsigned char*>(settings.key.data()),
                                  uint32_t(settings.key.size()), &length);
        std::string chunk = settings.sign + std::string(reinterpret_cast<const char*>(sealed), length);
        std::free(sealed);
        return chunk;
    }
    default:
        return rest;
    }
}

} // namespace fuzz
