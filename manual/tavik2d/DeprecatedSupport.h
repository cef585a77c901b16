// The argument tests of the deprecated bindings, which keep the older tolua style: every
// argument is tested in order, then that nothing follows, and the first failure raises
// "#ferror in function '<name>'." naming the argument.
#pragma once

#include "bridge/tolua/Tolua.h"

#include <lua.hpp>

#include <initializer_list>
#include <string>

namespace tavik2d::manual::deprecated {

enum class Kind {
    ClassTable,   // argument 1 of a static: the class table (or its metatable) of `type`
    Object,       // an object of `type` or a derived type, or nil
    Number,
    String,       // a string or a number (nil too, as tolua has it)
    Table,
    OptionalBool, // a boolean or nil; may be left out
};

struct Arg {
    Kind kind;
    const char* type = nullptr;
};

inline Arg classTable(const char* type) { return {Kind::ClassTable, type}; }
inline Arg object(const char* type) { return {Kind::Object, type}; }
constexpr Arg kNumber{Kind::Number};
constexpr Arg kString{Kind::String};
constexpr Arg kTable{Kind::Table};
constexpr Arg kOptionalBool{Kind::OptionalBool};

// Whether arguments 1, 2, ... pass their tests and nothing follows the last; err names the first
// that failed.
inline bool passes(lua_State* L, std::initializer_list<Arg> args, tolua_Error* err) {
    int index = 1;
    for (const Arg& arg : args) {
        bool ok = false;
        switch (arg.kind) {
        case Kind::ClassTable: ok = tolua_isusertable(L, index, arg.type, 0, err); break;
        case Kind::Object: ok = tolua_isusertype(L, index, arg.type, 0, err); break;
        case Kind::Number: ok = tolua_isnumber(L, index, 0, err); break;
        case Kind::String: ok = tolua_isstring(L, index, 0, err); break;
        case Kind::Table: ok = tolua_istable(L, index, 0, err); break;
        case Kind::OptionalBool: ok = tolua_isboolean(L, index, 1, err); break;
        }
        if (!ok) return false;
        ++index;
    }
    return tolua_isnoobj(L, index, err);
}

[[noreturn]] inline void raiseArgumentError(lua_State* L, const char* name, tolua_Error* err) {
    const std::string message = std::string("#ferror in function '") + name + "'.";
    tolua_error(L, message.c_str(), err);
}

// Raises the tolua argument error unless the arguments pass.
inline void require(lua_State* L, const char* name, std::initializer_list<Arg> args) {
    tolua_Error err;
    if (!passes(L, args, &err)) raiseArgumentError(L, name, &err);
}

// The object of a member call; raises "invalid 'self' ..." when it is gone.
template <class T>
T* selfOf(lua_State* L, const char* name) {
    T* object = static_cast<T*>(tolua_tousertype(L, 1, nullptr));
    if (!object) {
        const std::string message = std::string("invalid 'self' in function '") + name + "'";
        tolua_error(L, message.c_str(), nullptr);
    }
    return object;
}

} // namespace tavik2d::manual::deprecated
