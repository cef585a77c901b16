// The Lua types an engine object truly is, read from its run-time class and that class's bases.
#pragma once

#include <typeinfo>

// The Lua type name of the nearest class an object of the run-time type truly is: the one
// registered for the type itself, else the one of its nearest registered base class. The engine
// makes objects of classes no script names (the reverse of a grid action is a time reversal of
// it); pushed under the name a caller expected, they would carry the methods of a class they are
// not. Else defaultName. Remembered until the map of type names changes.
const char* luaTypeNameOfObjectType(const std::type_info& type, const char* defaultName);

// The Lua type to push an object of the run-time type as, when the caller expects `given`: the
// type registered for its own class; else `given` when no class is registered under that name (a
// type only scripts know, or none: then the caller's push gives what it gives for an unregistered
// type); else the nearest registered class the object is (luaTypeNameOfObjectType), never a
// class it is not.
const char* luaTypeNameToPush(const std::type_info& type, const char* given);

// Whether an object of the run-time type may be pushed or read as the Lua type luaName: the type
// or one of its bases is registered under that name, or no class is (a type only scripts know).
// The sanitizer build asks it of every engine object pushed and read, and stops the program on a
// no (see engine/base/ClassCast.h).
bool isOfLuaType(const std::type_info& type, const char* luaName);
