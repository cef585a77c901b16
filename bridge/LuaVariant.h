// LuaVariant: a tagged value (number, flag, text, nested dictionary or array, engine object) that
// engine-side code builds to hand a script a structured value, and its push onto a Lua stack.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>

struct lua_State;

namespace tavik2d {
class Ref;
}

enum class LuaVariantKind : int32_t {
    Int = 0,
    Float = 1,
    Boolean = 2,
    String = 3,
    Dict = 4,
    Array = 5,
    Object = 6,
};

class LuaVariant;
// Ordered by key; pushed in key order.
using LuaVariantDict = std::map<std::string, LuaVariant>;
// Pushed in list order at 1, 2, 3 ...
using LuaVariantArray = std::list<LuaVariant>;

// Copies are deep: a copy owns its own text, dictionary or array, and an Object copy holds one
// more reference on the engine object.
class LuaVariant {
public:
    static LuaVariant fromInt(int value);
    static LuaVariant fromFloat(float value);
    static LuaVariant fromBool(bool value);
    static LuaVariant fromString(const std::string& value);
    // A null text gives the empty string.
    static LuaVariant fromString(const char* value);
    static LuaVariant fromDict(const LuaVariantDict& value);
    static LuaVariant fromArray(const LuaVariantArray& value);
    // Retains the object (null is allowed and pushes nil) and keeps a copy of the Lua type name
    // under which it is pushed (a null name is kept as empty).
    static LuaVariant fromObject(tavik2d::Ref* object, const char* typeName);
    static LuaVariant fromObject(tavik2d::Ref* object, const std::string& typeName);

    // The integer 0.
    LuaVariant();
    LuaVariant(const LuaVariant& other);
    // Leaves other as the integer 0.
    LuaVariant(LuaVariant&& other) noexcept;
    LuaVariant& operator=(const LuaVariant& other);
    LuaVariant& operator=(LuaVariant&& other) noexcept;
    ~LuaVariant();

    LuaVariantKind getKind() const { return _kind; }
    // Each accessor answers for its own kind only; another kind gives 0, false, an empty text or
    // container, or null.
    int intValue() const;
    float floatValue() const;
    bool boolValue() const;
    const std::string& stringValue() const;
    const LuaVariantDict& dictValue() const;
    const LuaVariantArray& arrayValue() const;
    tavik2d::Ref* objectValue() const;
    // The Lua type name of an Object; empty for the other kinds.
    const std::string& objectTypeName() const;

private:
    explicit LuaVariant(LuaVariantKind kind);
    void copyFrom(const LuaVariant& other);
    void takeFrom(LuaVariant& other);
    void destroy();

    union {
        int intValue;
        float floatValue;
        bool boolValue;
        std::string* stringValue;
        LuaVariantDict* dictValue;
        LuaVariantArray* arrayValue;
        tavik2d::Ref* objectValue;
    } _value;
    LuaVariantKind _kind;
    std::string* _typeName;  // Object only
};

// Pushing. LuaStack's putVariant, putVariantDict and putVariantArray are these.

// Pushes one value and returns 1: Int as an integer, Float as its single-precision value widened,
// Boolean, String (up to its first zero byte), Dict and Array as new tables, Object through the
// reference ids under its type name. An Object that cannot be pushed (null, or a type name without
// a class metatable) becomes nil, so callers can count on the value. A value of an unknown kind
// pushes nothing and returns 0. Dictionaries and arrays nested deeper than luaconv::kMaxNesting
// become nil.
int pushLuaVariant(lua_State* L, const LuaVariant& value);
// A new table with each entry, in key order, under its key (raw sets); values that push nothing
// are left out.
void pushLuaVariantDict(lua_State* L, const LuaVariantDict& dict);
// A new table with the elements at 1, 2, 3 ... in list order (raw sets); an element that pushes
// nothing leaves its position empty.
void pushLuaVariantArray(lua_State* L, const LuaVariantArray& array);
