// The memory of the player's Lua state: blocks keep their bytes across every kind of resize, and
// a state on it runs, collects and closes.
#include "bridge/LuaMemory.h"

#include <lua.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace tavik2d {
namespace {

// Fills a block with a pattern that depends on the block's tag, and checks it.
void fill(void* block, size_t size, unsigned char tag) {
    auto* bytes = static_cast<unsigned char*>(block);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(tag + i * 7);
}

bool holds(const void* block, size_t size, unsigned char tag) {
    auto* bytes = static_cast<const unsigned char*>(block);
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != static_cast<unsigned char>(tag + i * 7)) return false;
    return true;
}

TEST(LuaMemory, ResizesKeepTheBytesTheyShare) {
    constexpr size_t kLargest = LuaMemory::kLargest;
    struct Case {
        size_t from, to;
    };
    const Case cases[] = {
        {1, 16},                       // within one size
        {16, 17},                      // to the next size
        {100, 40},                     // shrinking to a smaller size
        {kLargest, kLargest + 1},      // from the pages to the C library
        {kLargest + 1, kLargest},      // and back
        {3 * kLargest, 2},             // a large block shrinking to the smallest
        {2 * kLargest, 5 * kLargest},  // large to larger
    };
    LuaMemory memory;
    std::vector<std::pair<void*, size_t>> neighbours;
    unsigned char tag = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        void* block = LuaMemory::allocate(&memory, nullptr, 0, c.from);
        ASSERT_NE(block, nullptr);
        fill(block, c.from, tag);
        // A neighbour taken after it must not be disturbed by the resize.
        void* neighbour = LuaMemory::allocate(&memory, nullptr, 0, c.from);
        fill(neighbour, c.from, static_cast<unsigned char>(tag + 1));
        neighbours.emplace_back(neighbour, c.from);

        void* resized = LuaMemory::allocate(&memory, block, c.from, c.to);
        ASSERT_NE(resized, nullptr);
        EXPECT_TRUE(holds(resized, c.from < c.to ? c.from : c.to, tag));
        fill(resized, c.to, tag);
        EXPECT_TRUE(holds(neighbour, c.from, static_cast<unsigned char>(tag + 1)));
        EXPECT_EQ(LuaMemory::allocate(&memory, resized, c.to, 0), nullptr);
        tag = static_cast<unsigned char>(tag + 2);
    }
    tag = 2;
    for (auto& [block, size] : neighbours) {
        EXPECT_TRUE(holds(block, size, tag));
        LuaMemory::allocate(&memory, block, size, 0);
        tag = static_cast<unsigned char>(tag + 2);
    }
}

TEST(LuaMemory, AGivenBackBlockServesTheNextOfItsSize) {
    LuaMemory memory;
    void* first = LuaMemory::allocate(&memory, nullptr, 0, 40);
    LuaMemory::allocate(&memory, first, 40, 0);
    EXPECT_EQ(LuaMemory::allocate(&memory, nullptr, 0, 33), first);  // 33 and 40 share a size
    EXPECT_NE(LuaMemory::allocate(&memory, nullptr, 0, 40), first);
}

TEST(LuaMemory, AStateOnItRunsCollectsAndCloses) {
    LuaMemory memory;
    lua_State* L = memory.newState();
    ASSERT_NE(L, nullptr);
    luaL_openlibs(L);
    // Strings, tables of every size and closures, grown, dropped and collected, over more pages
    // than one.
    const char* script = R"(
        local kept = {}
        for round = 1, 3 do
            local garbage = {}
            for i = 1, 3000 do
                local t = {}
                for j = 1, i % 70 do t[j] = j; t["k" .. j] = string.rep("x", j) end
                garbage[i] = t
                if i % 100 == 0 then kept[#kept + 1] = function() return #t end end
            end
            garbage = nil
            collectgarbage("collect")
        end
        local sum = 0
        for _, f in ipairs(kept) do sum = sum + f() end
        return sum, collectgarbage("count")
    )";
    ASSERT_EQ(luaL_dostring(L, script), 0) << lua_tostring(L, -1);
    // kept[k] is the 100k-th table of a round: 100k % 70 entries, over three rounds.
    double expected = 0;
    for (int k = 1; k <= 30; ++k) expected += (100 * k) % 70;
    EXPECT_EQ(lua_tonumber(L, -2), 3 * expected);
    EXPECT_LT(lua_tonumber(L, -1), 2048);  // kilobytes: the dropped tables were freed
    EXPECT_GT(memory.pageBytes(), LuaMemory::kPageSize);
    lua_close(L);
}

} // namespace
} // namespace tavik2d
