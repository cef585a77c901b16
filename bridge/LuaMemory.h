// The memory of the player's Lua state.
//
// Nearly everything a state holds is a small block: strings, tables and their parts, closures,
// userdata. The registrations alone make tens of thousands of them, and a state frees them all
// when it closes. LuaMemory serves blocks up to kLargest bytes from pages of its own, each size
// on its own free list, so that taking and giving back a block is a few instructions; larger
// blocks come from the C library. The pages are released when the LuaMemory is destroyed,
// which must be after the state is closed.
//
// Lua tells the allocator the size of every block it gives back or resizes, so blocks carry no
// header. Under AddressSanitizer, blocks on the free lists and the unused rest of a page are
// poisoned: a read or write through a pointer to a block Lua freed is still reported while the
// block is free.
#pragma once

#include <cstddef>

struct lua_State;

namespace tavik2d {

class LuaMemory {
public:
    static constexpr size_t kGrain = 16;       // block sizes are multiples of this
    static constexpr size_t kLargest = 4096;   // larger blocks come from the C library
    static constexpr size_t kPageSize = 128 * 1024;
    // The room for entries that the registry of a new state gets at once: enough for the
    // registrations of the player, whose two entries per class metatable would otherwise have
    // it rebuilt a dozen times as it grows.
    static constexpr int kRegistryEntries = 2048;
    // The room for references (luaL_ref) that it gets at once, read by index rather than hashed.
    static constexpr int kRegistryReferences = 128;

    LuaMemory() = default;
    ~LuaMemory();
    LuaMemory(const LuaMemory&) = delete;
    LuaMemory& operator=(const LuaMemory&) = delete;

    // The lua_Alloc function; `ud` is the LuaMemory.
    static void* allocate(void* ud, void* block, size_t oldSize, size_t newSize);

    // A new state whose memory this is (null when the first blocks cannot be had), with the
    // panic function of luaL_newstate and a registry made large enough at once.
    lua_State* newState();

    // The bytes of the pages taken from the C library so far.
    size_t pageBytes() const { return _pageCount * kPageSize; }

    // Closes a state made by newState. While it closes, the small blocks it gives back are not
    // filed for reuse: the pages go with the LuaMemory anyway. Blocks of the C library are still
    // given back to it.
    void close(lua_State* L);

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    struct Page {
        Page* next;
    };
    static constexpr size_t kClasses = kLargest / kGrain;
    // The room of a page before its first block, keeping blocks aligned to kGrain.
    static constexpr size_t kPageHeader = (sizeof(Page) + kGrain - 1) / kGrain * kGrain;

    static size_t classOf(size_t size) { return (size - 1) / kGrain; }
    void* take(size_t size);
    void give(void* block, size_t size);

    FreeBlock* _free[kClasses] = {};
    char* _cursor = nullptr;  // the unused rest of the newest page
    char* _end = nullptr;
    Page* _pages = nullptr;
    size_t _pageCount = 0;
    bool _closing = false;
};

} // namespace tavik2d
