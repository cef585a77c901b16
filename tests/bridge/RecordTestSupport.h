// Harness of the record conversion tests: tables of reader cases and pusher cases run in a tolua state.
#pragma once

#include "ConversionFixture.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>

namespace rectest {

// What a reader made of a value, as text; nothing when it refused the value.
using ReadResult = std::optional<std::string>;
using Reader = std::function<ReadResult(lua_State*, int)>;
using Readers = std::map<std::string, Reader>;

const ReadResult refused = std::nullopt;
// The expression of a case that reads past the top of the stack.
constexpr const char* kAbsent = nullptr;

// Runs read on a copy of initial and gives text(result), or nothing when read refused.
template <class T, class Read, class Text>
Reader reader(Read read, Text text, T initial = T()) {
    return [=](lua_State* L, int index) -> ReadResult {
        T out = initial;
        if (!read(L, index, &out, "tv.Test:read")) return std::nullopt;
        return text(out);
    };
}

// Numbers joined by commas, 8-bit values as numbers.
template <class... T>
std::string joined(const T&... values) {
    std::ostringstream out;
    const char* separator = "";
    ((out << separator << +values, separator = ","), ...);
    return out.str();
}

struct ReadCase {
    const char* reader;
    const char* lua;  // an expression; kAbsent reads past the top
    ReadResult expected;
};

struct PushCase {
    const char* name;
    std::function<void(lua_State*)> push;
    const char* check;  // a Lua expression over the pushed value v
    const char* expected;
};

class RecordFixture : public convtest::LuaFixture {
protected:
    void pushExpression(const std::string& expression) {
        const std::string code = "return " + expression;
        ASSERT_EQ(luaL_loadstring(L, code.c_str()), 0) << lua_tostring(L, -1);
        ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
    }

    // Each case reads a value that is not at position 1 (so relative and absolute positions
    // differ) and must leave the stack as it found it, whatever the result.
    template <size_t N>
    void runReadCases(const Readers& readers, const ReadCase (&cases)[N]) {
        for (const ReadCase& c : cases) {
            SCOPED_TRACE(std::string(c.reader) + " of " + (c.lua ? c.lua : "<absent>"));
            lua_settop(L, 0);
            lua_pushstring(L, "below");
            if (c.lua) pushExpression(c.lua);
            const int top = lua_gettop(L);
            const ReadResult result = readers.at(c.reader)(L, c.lua ? top : top + 1);
            EXPECT_EQ(result, c.expected);
            EXPECT_EQ(lua_gettop(L), top);
        }
        lua_settop(L, 0);
    }

    // Each case pushes exactly one value, which the check expression then inspects.
    template <size_t N>
    void runPushCases(const PushCase (&cases)[N]) {
        for (const PushCase& c : cases) {
            SCOPED_TRACE(c.name);
            lua_settop(L, 0);
            c.push(L);
            ASSERT_EQ(lua_gettop(L), 1);
            setGlobal("v");
            EXPECT_EQ(run(std::string("return tostring(") + c.check + ")"), c.expected);
        }
    }
};

} // namespace rectest
