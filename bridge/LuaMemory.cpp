// The memory of the player's Lua state: small blocks on free lists by size, from pages of its own.
#include "bridge/LuaMemory.h"

#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define SIM_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define SIM_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define SIM_POISON(address, size) ((void)(address), (void)(size))
#define SIM_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace tavik2d {

namespace {

// What luaL_newstate's state does on an error outside any protected call.
int panic(lua_State* L) {
    std::fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n", lua_tostring(L, -1));
    return 0;
}

} // namespace

LuaMemory::~LuaMemory() {
    while (_pages) {
        Page* next = _pages->next;
        SIM_UNPOISON(_pages, kPageSize);
        std::free(_pages);
        _pages = next;
    }
}

lua_State* LuaMemory::newState() {
    lua_State* L = lua_newstate(allocate, this);
    if (!L) return nullptr;
    lua_atpanic(L, panic);
    // A new state's registry is still empty: it is replaced by an empty one of the final size.
    lua_createtable(L, kRegistryReferences, kRegistryEntries);
    lua_replace(L, LUA_REGISTRYINDEX);
    return L;
}

void LuaMemory::close(lua_State* L) {
    _closing = true;
    lua_close(L);
    _closing = false;
}

void* LuaMemory::take(size_t size) {
    if (size > kLargest) return std::malloc(size);
    const size_t c = classOf(size);
    const size_t blockSize = (c + 1) * kGrain;
    if (FreeBlock* block = _free[c]) {
        SIM_UNPOISON(block, blockSize);
        _free[c] = block->next;
        return block;
    }
    if (static_cast<size_t>(_end - _cursor) < blockSize) {
        auto* page = static_cast<Page*>(std::malloc(kPageSize));
        if (!page) return nullptr;
        // The rest of the page before is left unused: less than one block of the largest size.
        page->next = _pages;
        _pages = page;
        ++_pageCount;
        _cursor = reinterpret_cast<char*>(page) + kPageHeader;
        _end = reinterpret_cast<char*>(page) + kPageSize;
        SIM_POISON(_cursor, _end - _cursor);
    }
    void* block = _cursor;
    _cursor += blockSize;
    SIM_UNPOISON(block, blockSize);
    return block;
}

void LuaMemory::give(void* block, size_t size) {
    if (size > kLargest) {
        std::free(block);
        return;
    }
    if (_closing) return;
    const size_t c = classOf(size);
    auto* entry = static_cast<FreeBlock*>(block);
    entry->next = _free[c];
    _free[c] = entry;
    SIM_POISON(block, (c + 1) * kGrain);
}

void* LuaMemory::allocate(void* ud, void* block, size_t oldSize, size_t newSize) {
    auto* memory = static_cast<LuaMemory*>(ud);
    if (!block && newSize - 1 < kLargest) {           // a new small block: the usual request
        const size_t c = classOf(newSize);
        const size_t blockSize = (c + 1) * kGrain;
        if (FreeBlock* free = memory->_free[c]) {
            SIM_UNPOISON(free, blockSize);
            memory->_free[c] = free->next;
            return free;
        }
        if (static_cast<size_t>(memory->_end - memory->_cursor) >= blockSize) {
            void* fresh = memory->_cursor;
            memory->_cursor += blockSize;
            SIM_UNPOISON(fresh, blockSize);
            return fresh;
        }
    }
    if (newSize == 0 && memory->_closing && oldSize <= kLargest) return nullptr;
    if (newSize == 0) {
        if (block) memory->give(block, oldSize);
        return nullptr;
    }
    if (!block) return memory->take(newSize);
    if (oldSize > kLargest && newSize > kLargest) {
        void* moved = std::realloc(block, newSize);
        // Lua counts on a block that shrinks staying where it is when it cannot move.
        return moved || newSize > oldSize ? moved : block;
    }
    if (oldSize <= kLargest && newSize <= kLargest && classOf(oldSize) == classOf(newSize))
        return block;
    void* moved = memory->take(newSize);
    if (!moved) {
        // Lua counts on a shrinking block never failing: it stays where it is, and is given back
        // later under its new size. A block of the C library is then filed as a small one and
        // not returned to the C library: one block lost when memory has run out, but no harm.
        return newSize < oldSize ? block : nullptr;
    }
    std::memcpy(moved, block, oldSize < newSize ? oldSize : newSize);
    memory->give(block, oldSize);
    return moved;
}

} // namespace tavik2d
