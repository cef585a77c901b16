// The process-wide maps from engine classes to their Lua type names, and the key they share.
#pragma once

#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>

// The key of luaTypeByTypeid for a class. Registration and lookup both go through this one
// function, so the form of the key never has to agree between two places.
inline std::string luaTypeKey(const std::type_info& type) { return type.name(); }

// Run-time type key of an engine class -> Lua type name ("tv.Sprite"). Every class registration
// writes its entry; LuaStack initialisation clears it before the registrations run.
extern std::unordered_map<std::string, std::string> luaTypeByTypeid;

// Short class name ("Sprite") -> Lua type name ("tv.Sprite"). Written by every class
// registration, never cleared; a later module's entry for the same short name wins.
extern std::unordered_map<std::string, std::string> luaTypeByClassName;

// Writes both maps for one class: what a class registration does after registering the class.
void registerLuaTypeName(const std::type_info& type, const char* shortName, const char* luaName);

// The Lua type name registered for exactly the class T, or null when T was never registered.
template <class T>
const char* luaTypeNameOfClass() {
    const auto found = luaTypeByTypeid.find(luaTypeKey(typeid(T)));
    return found == luaTypeByTypeid.end() ? nullptr : found->second.c_str();
}

// The Lua type name of an object: the one registered for its dynamic class, else defaultName;
// null for a null object. A T without virtual functions has no dynamic class, so T itself is
// looked up. The text is owned by the map entry.
template <class T>
const char* luaTypeNameOf(const T* object, const char* defaultName) {
    if (!object) return nullptr;
    const std::type_info* type;
    if constexpr (std::is_polymorphic_v<T>) {
        type = &typeid(*object);
    } else {
        type = &typeid(T);
    }
    const auto found = luaTypeByTypeid.find(luaTypeKey(*type));
    return found == luaTypeByTypeid.end() ? defaultName : found->second.c_str();
}
