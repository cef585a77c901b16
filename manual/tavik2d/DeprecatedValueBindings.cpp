// The deprecated globals of older scripts: TVPoint, TVRect and TVSize (constructors of plain
// tables), TVArray and TVString (the engine's older containers), the matrix-stack functions, and
// lua_tavik_deprecated_register, which installs them with the deprecated labels.
#include "manual/tavik2d/DeprecatedBindings.h"
#include "bridge/StackCheck.h"

#include "bridge/conversions/ConversionSupport.h"
#include "bridge/conversions/GeometryConversions.h"
#include "bridge/conversions/ObjectConversions.h"
#include "bridge/refid/ScriptRetains.h"
#include "engine/app/Director.h"
#include "engine/base/Mat4.h"
#include "engine/base/RefBoxes.h"
#include "engine/base/RefContainers.h"
#include "engine/platform/ContainerFiles.h"
#include "manual/tavik2d/DeprecatedSupport.h"

#include <algorithm>
#include <string>

namespace tavik2d::manual::deprecated {

namespace {

// ---------------------------------------------------------------------------------------------
// TVPoint, TVRect, TVSize: each name is stored first with the no-value constructor, then with the
// value constructor, which falls back to it when its own test fails; so a failed call always
// reports "new".

int collectPoint(lua_State* L) {
    // Frees a heap Vec2 that Lua owned under this type. A null pointer does no harm here, as
    // deleting null does nothing.
    delete static_cast<Vec2*>(tolua_tousertype(L, 1, nullptr));
    return 0;
}

// Takes the class table and nothing after it. It is also where a failed pointNewWithValues ends,
// so the error a script sees names the first argument this shorter test refuses, not the one the
// longer test refused.
int pointNew(lua_State* L) {
    require(L, "new", {classTable("TVPoint")});
    lua_push_vec2(L, Vec2());
    return 1;
}

// Makes a point from two numbers, or passes the untouched arguments to pointNew. err is dropped on
// purpose: pointNew runs its own test and fills its own error.
int pointNewWithValues(lua_State* L) {
    tolua_Error err;
    // TVPoint(3) stops at argument 3, which is missing; pointNew then finds the 3 after the class
    // table and raises "#ferror in function 'new'.". TVPoint() fails here too, but passes in
    // pointNew and gives the default point.
    if (!passes(L, {classTable("TVPoint"), kNumber, kNumber}, &err)) return pointNew(L);
    // Argument 1 is the class table, so the values start at index 2. Lua's numbers are narrowed to
    // float, which can round them.
    lua_push_vec2(L, Vec2(static_cast<float>(tolua_tonumber(L, 2, 0)), static_cast<float>(tolua_tonumber(L, 3, 0))));
    return 1;
}

// Gives the default rectangle when nothing follows the class table, and raises the error for any
// argument list that rectNewWithValues refused.
int rectNew(lua_State* L) {
    require(L, "new", {classTable("TVRect")});
    lua_push_rect(L, Rect());
    return 1;
}

// All four numbers must be there, with nothing after them. TVRect(1, 2, 3) fails at argument 5,
// and rectNew then refuses it because argument 2 is present; no partly filled rectangle is made.
int rectNewWithValues(lua_State* L) {
    tolua_Error err;
    if (!passes(L, {classTable("TVRect"), kNumber, kNumber, kNumber, kNumber}, &err)) return rectNew(L);
    lua_push_rect(L, Rect(static_cast<float>(tolua_tonumber(L, 2, 0)), static_cast<float>(tolua_tonumber(L, 3, 0)),
                          static_cast<float>(tolua_tonumber(L, 4, 0)), static_cast<float>(tolua_tonumber(L, 5, 0))));
    return 1;
}

// Gives the default size for a bare call, and is the end of the line for calls that
// sizeNewWithValues could not take.
int sizeNew(lua_State* L) {
    require(L, "new", {classTable("TVSize")});
    lua_push_size(L, Size());
    return 1;
}

// Needs exactly two numbers after the class table; any other call goes to sizeNew, which either
// gives the default size or raises.
int sizeNewWithValues(lua_State* L) {
    tolua_Error err;
    if (!passes(L, {classTable("TVSize"), kNumber, kNumber}, &err)) return sizeNew(L);
    lua_push_size(L, Size(static_cast<float>(tolua_tonumber(L, 2, 0)), static_cast<float>(tolua_tonumber(L, 3, 0))));
    return 1;
}

// Creates one class with its three constructor names. A module must already be open on the stack,
// because the class table is stored in it. collector may be null for a type that needs none.
void registerValueClass(lua_State* L, const char* name, lua_CFunction collector, lua_CFunction plain,
                        lua_CFunction withValues) {
    // The user type has to exist before tolua_cclass, which links the class to its metatable and
    // its bases.
    tolua_usertype(L, name);
    // The empty base string means that the class derives from nothing.
    tolua_cclass(L, name, name, "", collector);
    tolua_beginmodule(L, name);  // [-1] class metatable
    // The order of this list matters: both rounds write the same three keys, so the function
    // stored last is the one scripts reach. With the order turned round, a call with values would
    // reach the plain constructor and raise.
    for (lua_CFunction constructor : {plain, withValues}) {
        tolua_function(L, "new", constructor);
        tolua_function(L, "new_local", constructor);
        // tolua looks up ".call" when the class table itself is called, so TVPoint(1, 2) arrives
        // with the class table as argument 1, just as TVPoint:new(1, 2) does.
        tolua_function(L, ".call", constructor);
    }
    tolua_endmodule(L);
}

// ---------------------------------------------------------------------------------------------
// TVArray

constexpr const char* kArray = "TVArray";
// The type asked of element arguments, and the one elements are pushed under when their own class
// has no registered type.
constexpr const char* kRef = "tv.Ref";

// Argument 1 of the factories, which are called on the class table and not on an array.
const Arg kArrayClass = classTable(kArray);
// The test lets nil through, as object tests do; a nil self is caught afterwards by selfOf, with
// its own message.
const Arg kArraySelf = object(kArray);
const Arg kObject = object(kRef);
const Arg kArrayArg = object(kArray);

// Null for nil. The cast checks nothing, so the argument must have passed a TVArray test first.
Array* arrayAt(lua_State* L, int index) { return static_cast<Array*>(tolua_tousertype(L, index, nullptr)); }
// The pointer comes back as void*, so this cast cannot adjust it: the argument must have passed
// the tv.Ref test, and its Ref part must lie at the stored address.
Ref* objectAt(lua_State* L, int index) { return static_cast<Ref*>(tolua_tousertype(L, index, nullptr)); }
// Indices are 32-bit, as scripts were written for a 32-bit player: one that is not a number or
// lies beyond that range becomes a negative index, outside every array, which the calls refuse.
ssize_t indexAt(lua_State* L, int index) { return luaconv::toInt32(tolua_tonumber(L, index, 0)); }
// A flag that is left out reads as true, so a plain removal lets the array release its reference.
bool releaseFlagAt(lua_State* L, int index) { return tolua_toboolean(L, index, 1) != 0; }

// Returns the result count as well, so that a binding can end with a single return of this call.
int pushArray(lua_State* L, Array* array) {
    pushEngineObject<Array>(L, kArray, array);
    return 1;
}

// An element goes out with the Lua type of its own class when that is registered, else as tv.Ref.
int pushElement(lua_State* L, Ref* object) {
    pushEngineObject<Ref>(L, kRef, object);
    return 1;
}

int array_create(lua_State* L) {
    require(L, "create", {kArrayClass});
    return pushArray(L, Array::create());
}

// nil passes the object test, so the engine's factory can be handed a null object.
int array_createWithObject(lua_State* L) {
    require(L, "createWithObject", {kArrayClass, kObject});
    return pushArray(L, Array::createWithObject(objectAt(L, 2)));
}

int array_createWithArray(lua_State* L) {
    require(L, "createWithArray", {kArrayClass, kArrayArg});
    return pushArray(L, Array::createWithArray(arrayAt(L, 2)));
}

// The capacity is converted as a 64-bit value, unlike the indices, which go through indexAt.
int array_createWithCapacity(lua_State* L) {
    require(L, "createWithCapacity", {kArrayClass, kNumber});
    return pushArray(L, Array::createWithCapacity(luaconv::toInt64(tolua_tonumber(L, 2, 0))));
}

int array_createWithContentsOfFile(lua_State* L) {
    require(L, "createWithContentsOfFile", {kArrayClass, kString});
    // nil passes the string test and comes back as null here; the empty string takes its place so
    // that the loader is never given a null pointer.
    const char* file = tolua_tostring(L, 2, nullptr);
    return pushArray(L, createArrayWithContentsOfFile(file ? file : ""));
}

// The member bindings share their shape: test, take self, call.
template <class Call>
int member(lua_State* L, const char* name, std::initializer_list<Arg> args, Call call) {
    // The test must come before selfOf, whose cast trusts the type of argument 1. Both leave by a
    // Lua error on failure, so call runs only with a non-null array, and its return value is the
    // number of Lua results.
    require(L, name, args);
    return call(selfOf<Array>(L, name));
}

int array_count(lua_State* L) {
    return member(L, "count", {kArraySelf}, [&](Array* a) {
        tolua_pushnumber(L, static_cast<lua_Number>(a->count()));
        return 1;
    });
}

int array_capacity(lua_State* L) {
    return member(L, "capacity", {kArraySelf}, [&](Array* a) {
        tolua_pushnumber(L, static_cast<lua_Number>(a->capacity()));
        return 1;
    });
}

int array_indexOfObject(lua_State* L) {
    return member(L, "indexOfObject", {kArraySelf, kObject}, [&](Array* a) {
        tolua_pushnumber(L, static_cast<lua_Number>(a->getIndexOfObject(objectAt(L, 2))));
        return 1;
    });
}

// The index goes to the engine as the script gave it, with no shift from Lua's counting from 1: a
// script's 0 stays 0.
int array_objectAtIndex(lua_State* L) {
    return member(L, "objectAtIndex", {kArraySelf, kNumber},
                  [&](Array* a) { return pushElement(L, a->getObjectAtIndex(indexAt(L, 2))); });
}

int array_lastObject(lua_State* L) {
    return member(L, "lastObject", {kArraySelf}, [&](Array* a) { return pushElement(L, a->getLastObject()); });
}

int array_randomObject(lua_State* L) {
    return member(L, "randomObject", {kArraySelf}, [&](Array* a) { return pushElement(L, a->getRandomObject()); });
}

int array_isEqualToArray(lua_State* L) {
    return member(L, "isEqualToArray", {kArraySelf, kArrayArg}, [&](Array* a) {
        tolua_pushboolean(L, a->isEqualToArray(arrayAt(L, 2)));
        return 1;
    });
}

int array_containsObject(lua_State* L) {
    return member(L, "containsObject", {kArraySelf, kObject}, [&](Array* a) {
        tolua_pushboolean(L, a->containsObject(objectAt(L, 2)));
        return 1;
    });
}

int array_addObject(lua_State* L) {
    return member(L, "addObject", {kArraySelf, kObject}, [&](Array* a) {
        a->addObject(objectAt(L, 2));
        return 0;
    });
}

int array_addObjectsFromArray(lua_State* L) {
    return member(L, "addObjectsFromArray", {kArraySelf, kArrayArg}, [&](Array* a) {
        a->addObjectsFromArray(arrayAt(L, 2));
        return 0;
    });
}

// The object comes before the index here, while replaceObjectAtIndex takes the index first.
int array_insertObject(lua_State* L) {
    return member(L, "insertObject", {kArraySelf, kObject, kNumber}, [&](Array* a) {
        a->insertObject(objectAt(L, 2), indexAt(L, 3));
        return 0;
    });
}

// A release flag of false hands the array's reference to the caller: it becomes the script's own,
// which the script gives back with tv.Ref:release.
int array_removeLastObject(lua_State* L) {
    return member(L, "removeLastObject", {kArraySelf, kOptionalBool}, [&](Array* a) {
        const bool release = releaseFlagAt(L, 2);
        // Must be read before the removal: afterwards the last object is a different one, or there
        // is none. The pointer is used again only when release is false, since a released object
        // may already be gone.
        Ref* last = a->getLastObject();
        a->removeLastObject(release);
        if (!release) adoptForScript(last);
        return 0;
    });
}

int array_removeObject(lua_State* L) {
    return member(L, "removeObject", {kArraySelf, kObject, kOptionalBool}, [&](Array* a) {
        const bool release = releaseFlagAt(L, 3);
        Ref* object = objectAt(L, 2);
        // Asked before the removal, while the array can still answer. Without it, a call for an
        // object that the array does not hold would record a reference for the script that the
        // array never gave up.
        const bool held = a->containsObject(object);
        a->removeObject(object, release);
        if (!release && held) adoptForScript(object);
        return 0;
    });
}

int array_removeObjectAtIndex(lua_State* L) {
    return member(L, "removeObjectAtIndex", {kArraySelf, kNumber, kOptionalBool}, [&](Array* a) {
        const bool release = releaseFlagAt(L, 3);
        // Fetched while the index still points at it; once the element is out, the same index
        // names its successor or nothing.
        Ref* object = a->getObjectAtIndex(indexAt(L, 2));
        a->removeObjectAtIndex(indexAt(L, 2), release);
        if (!release) adoptForScript(object);
        return 0;
    });
}

int array_removeObjectsInArray(lua_State* L) {
    return member(L, "removeObjectsInArray", {kArraySelf, kArrayArg}, [&](Array* a) {
        a->removeObjectsInArray(arrayAt(L, 2));
        return 0;
    });
}

int array_removeAllObjects(lua_State* L) {
    return member(L, "removeAllObjects", {kArraySelf}, [&](Array* a) {
        a->removeAllObjects();
        return 0;
    });
}

int array_fastRemoveObject(lua_State* L) {
    return member(L, "fastRemoveObject", {kArraySelf, kObject}, [&](Array* a) {
        a->fastRemoveObject(objectAt(L, 2));
        return 0;
    });
}

int array_fastRemoveObjectAtIndex(lua_State* L) {
    return member(L, "fastRemoveObjectAtIndex", {kArraySelf, kNumber}, [&](Array* a) {
        a->fastRemoveObjectAtIndex(indexAt(L, 2));
        return 0;
    });
}

int array_exchangeObject(lua_State* L) {
    return member(L, "exchangeObject", {kArraySelf, kObject, kObject}, [&](Array* a) {
        a->exchangeObject(objectAt(L, 2), objectAt(L, 3));
        return 0;
    });
}

int array_exchangeObjectAtIndex(lua_State* L) {
    return member(L, "exchangeObjectAtIndex", {kArraySelf, kNumber, kNumber}, [&](Array* a) {
        a->exchangeObjectAtIndex(indexAt(L, 2), indexAt(L, 3));
        return 0;
    });
}

int array_replaceObjectAtIndex(lua_State* L) {
    return member(L, "replaceObjectAtIndex", {kArraySelf, kNumber, kObject, kOptionalBool}, [&](Array* a) {
        const bool release = releaseFlagAt(L, 4);
        // With nil as the new object, no old element is looked up, so adoptForScript gets null and
        // not an element for which no replacement was given. Otherwise the old element is fetched
        // first, because after the call the index holds the new one.
        Ref* replaced = objectAt(L, 3) ? a->getObjectAtIndex(indexAt(L, 2)) : nullptr;
        a->replaceObjectAtIndex(indexAt(L, 2), objectAt(L, 3), release);
        if (!release) adoptForScript(replaced);
        return 0;
    });
}

int array_reverseObjects(lua_State* L) {
    return member(L, "reverseObjects", {kArraySelf}, [&](Array* a) {
        a->reverseObjects();
        return 0;
    });
}

int array_reduceMemoryFootprint(lua_State* L) {
    return member(L, "reduceMemoryFootprint", {kArraySelf}, [&](Array* a) {
        a->reduceMemoryFootprint();
        return 0;
    });
}

// The functions of TVArray by script name. registerContainerClass walks the table until it meets a
// null name, so the last entry must stay last.
const luaL_Reg kArrayFunctions[] = {
    {"create", LUA_CHECKED(array_create)},
    {"createWithObject", LUA_CHECKED(array_createWithObject)},
    {"createWithArray", LUA_CHECKED(array_createWithArray)},
    {"createWithCapacity", LUA_CHECKED(array_createWithCapacity)},
    {"createWithContentsOfFile", LUA_CHECKED(array_createWithContentsOfFile)},
    {"count", LUA_CHECKED(array_count)},
    {"capacity", LUA_CHECKED(array_capacity)},
    {"indexOfObject", LUA_CHECKED(array_indexOfObject)},
    {"objectAtIndex", LUA_CHECKED(array_objectAtIndex)},
    {"lastObject", LUA_CHECKED(array_lastObject)},
    {"randomObject", LUA_CHECKED(array_randomObject)},
    {"isEqualToArray", LUA_CHECKED(array_isEqualToArray)},
    {"containsObject", LUA_CHECKED(array_containsObject)},
    {"addObject", LUA_CHECKED(array_addObject)},
    {"addObjectsFromArray", LUA_CHECKED(array_addObjectsFromArray)},
    {"insertObject", LUA_CHECKED(array_insertObject)},
    {"removeLastObject", LUA_CHECKED(array_removeLastObject)},
    {"removeObject", LUA_CHECKED(array_removeObject)},
    {"removeObjectAtIndex", LUA_CHECKED(array_removeObjectAtIndex)},
    {"removeObjectsInArray", LUA_CHECKED(array_removeObjectsInArray)},
    {"removeAllObjects", LUA_CHECKED(array_removeAllObjects)},
    {"fastRemoveObject", LUA_CHECKED(array_fastRemoveObject)},
    {"fastRemoveObjectAtIndex", LUA_CHECKED(array_fastRemoveObjectAtIndex)},
    {"exchangeObject", LUA_CHECKED(array_exchangeObject)},
    {"exchangeObjectAtIndex", LUA_CHECKED(array_exchangeObjectAtIndex)},
    {"replaceObjectAtIndex", LUA_CHECKED(array_replaceObjectAtIndex)},
    {"reverseObjects", LUA_CHECKED(array_reverseObjects)},
    {"reduceMemoryFootprint", LUA_CHECKED(array_reduceMemoryFootprint)},
    {nullptr, nullptr},
};

// ---------------------------------------------------------------------------------------------
// TVString

constexpr const char* kStringType = "TVString";
// Argument 1 of the TVString factories: the class table.
const Arg kStringClass = classTable(kStringType);
// The const form accepts both const and plain TVString objects, since tolua counts a type as
// derived from its const form.
const Arg kConstStringSelf = object("const TVString");

int pushString(lua_State* L, String* string) {
    pushEngineObject<String>(L, kStringType, string);
    return 1;
}

// The string test takes numbers too, so create(12) holds "12"; nil gives an empty string.
int string_create(lua_State* L) {
    require(L, "create", {kStringClass, kString});
    const char* text = tolua_tostring(L, 2, nullptr);
    return pushString(L, String::create(text ? text : ""));
}

// The length is cut to the bytes the string has: the engine copies that many bytes from it. One
// that is not a number gives none.
int string_createWithData(lua_State* L) {
    require(L, "createWithData", {kStringClass, kString, kNumber});
    size_t available = 0;
    // Pointer and byte count come from the same call, so zero bytes inside the text count too. For
    // nil the pointer is null and the count 0, which makes the length below 0 whatever was asked.
    const char* data = lua_tolstring(L, 2, &available);
    const lua_Number wanted = tolua_tonumber(L, 3, 0);
    // The comparison is made in double, before the cast, because casting a negative, huge or NaN
    // value to size_t is undefined. The negated test also catches NaN. For "hello", 3 gives 3, 2.7
    // gives 2, 99 gives 5 and -1 gives 0.
    const size_t length = !(wanted > 0) ? 0 : wanted >= double(available) ? available : static_cast<size_t>(wanted);
    return pushString(L, String::createWithData(reinterpret_cast<const unsigned char*>(data), length));
}

int string_createWithContentsOfFile(lua_State* L) {
    require(L, "createWithContentsOfFile", {kStringClass, kString});
    const char* file = tolua_tostring(L, 2, nullptr);
    return pushString(L, createStringWithContentsOfFile(file ? file : ""));
}

// The counterpart of member for TVString: test, take self, then call with a non-null string.
template <class Call>
int stringMember(lua_State* L, const char* name, std::initializer_list<Arg> args, Call call) {
    require(L, name, args);
    return call(selfOf<String>(L, name));
}

// For getters whose result is a number: each may return its own numeric type, and the cast turns
// it into Lua's.
template <class Get>
int pushNumberOf(lua_State* L, const char* name, Get get) {
    return stringMember(L, name, {kConstStringSelf}, [&](String* s) {
        tolua_pushnumber(L, static_cast<lua_Number>(get(s)));
        return 1;
    });
}

int string_intValue(lua_State* L) { return pushNumberOf(L, "intValue", [](String* s) { return s->intValue(); }); }
int string_uintValue(lua_State* L) { return pushNumberOf(L, "uintValue", [](String* s) { return s->uintValue(); }); }
int string_floatValue(lua_State* L) { return pushNumberOf(L, "floatValue", [](String* s) { return s->floatValue(); }); }
int string_doubleValue(lua_State* L) { return pushNumberOf(L, "doubleValue", [](String* s) { return s->doubleValue(); }); }
int string_length(lua_State* L) { return pushNumberOf(L, "length", [](String* s) { return s->length(); }); }

// Pushed as a boolean and not through pushNumberOf, because in Lua the number 0 counts as true.
int string_boolValue(lua_State* L) {
    return stringMember(L, "boolValue", {kConstStringSelf}, [&](String* s) {
        tolua_pushboolean(L, s->boolValue());
        return 1;
    });
}

// The text goes out as a C string and so ends at its first zero byte: one built by createWithData
// from "a", a zero byte and "b" reaches the script as "a".
int string_getCString(lua_State* L) {
    return stringMember(L, "getCString", {kConstStringSelf}, [&](String* s) {
        tolua_pushstring(L, s->getCString());
        return 1;
    });
}

// The result is a number, and 0 is true in Lua, so a script has to compare it with 0 and not use
// it as a condition.
int string_compare(lua_State* L) {
    return stringMember(L, "compare", {kConstStringSelf, kString}, [&](String* s) {
        tolua_pushnumber(L, s->compare(tolua_tostring(L, 2, nullptr)));
        return 1;
    });
}

// Only objects of "const TVObject" (TVArray objects) or nil pass, as the older interface had it.
int string_isEqual(lua_State* L) {
    return stringMember(L, "isEqual", {object(kStringType), object("const TVObject")}, [&](String* s) {
        tolua_pushboolean(L, s->isEqual(objectAt(L, 2)));
        return 1;
    });
}

// The functions of TVString, ended by a null name like those of TVArray.
const luaL_Reg kStringFunctions[] = {
    {"create", LUA_CHECKED(string_create)},
    {"createWithData", LUA_CHECKED(string_createWithData)},
    {"createWithContentsOfFile", LUA_CHECKED(string_createWithContentsOfFile)},
    {"intValue", LUA_CHECKED(string_intValue)},
    {"uintValue", LUA_CHECKED(string_uintValue)},
    {"floatValue", LUA_CHECKED(string_floatValue)},
    {"doubleValue", LUA_CHECKED(string_doubleValue)},
    {"boolValue", LUA_CHECKED(string_boolValue)},
    {"getCString", LUA_CHECKED(string_getCString)},
    {"length", LUA_CHECKED(string_length)},
    {"compare", LUA_CHECKED(string_compare)},
    {"isEqual", LUA_CHECKED(string_isEqual)},
    {nullptr, nullptr},
};

// Registers a class whose functions come from a table, inside the module that is open. Unlike
// registerValueClass it takes a base and passes no collector.
void registerContainerClass(lua_State* L, const char* name, const char* base, const luaL_Reg* functions) {
    tolua_usertype(L, name);
    tolua_cclass(L, name, name, base, nullptr);
    tolua_beginmodule(L, name);  // [-1] class metatable
    // Stops at the null name; a table without that entry would be read past its end.
    for (const luaL_Reg* f = functions; f->name; ++f) tolua_function(L, f->name, f->func);
    tolua_endmodule(L);
}

// ---------------------------------------------------------------------------------------------
// The matrix stack of older scripts: the director's model-view stack.

Director* director() { return Director::getInstance(); }

// A plain global function with no class table or self, so the empty list means that the call must
// have no arguments at all. Each push needs a kmGLPopMatrix from the script to restore the stack.
int kmGLPushMatrix(lua_State* L) {
    require(L, "kmGLPushMatrix", {});
    director()->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    return 0;
}

int kmGLPopMatrix(lua_State* L) {
    require(L, "kmGLPopMatrix", {});
    director()->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    return 0;
}

int kmGLTranslatef(lua_State* L) {
    require(L, "kmGLTranslatef", {kNumber, kNumber, kNumber});
    Mat4 translation;
    Mat4::createTranslation(static_cast<float>(tolua_tonumber(L, 1, 0)), static_cast<float>(tolua_tonumber(L, 2, 0)),
                            static_cast<float>(tolua_tonumber(L, 3, 0)), &translation);
    // Multiplied onto the current matrix and not loaded over it, so successive translations add up
    // until the matrix is popped or replaced.
    director()->multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, translation);
    return 0;
}

// Elements past the sixteenth have no entry to go to and are not read.
int kmGLLoadMatrix(lua_State* L) {
    require(L, "kmGLLoadMatrix", {kTable});
    Mat4 matrix;
    // At most 16 entries are used, the size of Mat4. A shorter table is accepted: with 12 numbers,
    // m[0] to m[11] are written and the last four keep what Mat4's constructor gave them.
    const int count = std::min(static_cast<int>(lua_objlen(L, 1)), 16);
    tolua_Error err;
    // Every entry that will be used is tested before any is read, and the stack is changed only at
    // the end, so a table with a wrong entry raises and leaves the current matrix as it was.
    if (!tolua_isnumberarray(L, 1, count, 0, &err)) raiseArgumentError(L, "kmGLLoadMatrix", &err);
    for (int i = 1; i <= count; ++i) matrix.m[i - 1] = static_cast<float>(tolua_tofieldnumber(L, 1, i, 0));
    director()->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, matrix);
    return 0;
}

} // namespace

} // namespace tavik2d::manual::deprecated

using namespace tavik2d::manual::deprecated;

// Expects an open module, as the other class registrations here do. The 1 it returns is not used
// by lua_tavik_deprecated_register.
int lua_tavik_TVPoint_register(lua_State* L) {
    registerValueClass(L, "TVPoint", collectPoint, LUA_CHECKED(pointNew), LUA_CHECKED(pointNewWithValues));
    return 1;
}

// Passes no collector, unlike TVPoint.
int lua_tavik_TVRect_register(lua_State* L) {
    registerValueClass(L, "TVRect", nullptr, LUA_CHECKED(rectNew), LUA_CHECKED(rectNewWithValues));
    return 1;
}

int lua_tavik_TVSize_register(lua_State* L) {
    registerValueClass(L, "TVSize", nullptr, LUA_CHECKED(sizeNew), LUA_CHECKED(sizeNewWithValues));
    return 1;
}

// TVObject is only ever a base: its user type exists so that a TVArray passes a test for
// "const TVObject", as the older interface's isEqual expects.
int lua_tavik_TVArray_register(lua_State* L) {
    // Registered before TVArray, so that the base and its const form are known when tolua_cclass
    // links TVArray to them.
    tolua_usertype(L, "TVObject");
    registerContainerClass(L, "TVArray", "TVObject", kArrayFunctions);
    return 1;
}

// With tv.Ref as its base, a TVString passes the element test of TVArray and can be given to
// addObject and the like.
int lua_tavik_TVString_register(lua_State* L) {
    registerContainerClass(L, "TVString", "tv.Ref", kStringFunctions);
    // Its objects are known by their class wherever they are pushed, and cast to it.
    registerLuaTypeName(typeid(tavik2d::String), "TVString", "TVString");
    return 1;
}

// Installs everything in the global table and leaves the stack as it found it. A null state is
// ignored.
int lua_tavik_deprecated_register(lua_State* L) {
    if (!L) return 0;
    // Sets up tolua's own registry tables, which the user types and classes registered below
    // depend on.
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    // A null name opens the globals, so the classes and functions below become global names.
    // tolua_endmodule takes that table off again, so every registration has to stand between the
    // two calls.
    tolua_beginmodule(L, nullptr);  // [-1] globals
    lua_tavik_TVPoint_register(L);
    lua_tavik_TVRect_register(L);
    lua_tavik_TVSize_register(L);
    lua_tavik_TVArray_register(L);
    lua_tavik_TVString_register(L);
    lua_tavik_LabelBMFont_register(L);
    lua_tavik_LabelTTF_register(L);
    tolua_function(L, "kmGLPushMatrix", LUA_CHECKED(kmGLPushMatrix));
    tolua_function(L, "kmGLTranslatef", LUA_CHECKED(kmGLTranslatef));
    tolua_function(L, "kmGLPopMatrix", LUA_CHECKED(kmGLPopMatrix));
    tolua_function(L, "kmGLLoadMatrix", LUA_CHECKED(kmGLLoadMatrix));
    tolua_endmodule(L);
    return 0;
}
