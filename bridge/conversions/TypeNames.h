// The process-wide maps from engine classes to their Lua type names, and the key they share.
#pragma once

#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>

// The key of luaTypeByTypeid for a class. Registration and lookup both go through this one
// function, so the form of the key never has to agree between two places.
inline std::string luaTypeKey(const std::type_info& type) { return type.name(); }

// A map from text to text that counts its changes, so that what was looked up in it can be
// remembered until it changes. Entries are read through find and iteration, and written through
// operator[], set, clear and erase only.
class LuaTypeMap {
public:
    using Map = std::unordered_map<std::string, std::string>;
    using const_iterator = Map::const_iterator;

    std::string& operator[](const std::string& key) {
        ++_version;
        return _map[key];
    }
    // map[key] = value, counted as a change only when the entry changes. An entry that clear
    // removed is taken back rather than made again.
    void set(const std::string& key, const char* value) {
        if (!_cleared.empty()) {                      // most likely an entry clear removed
            auto node = _cleared.extract(key);
            if (!node.empty()) {
                if (node.mapped() != value) node.mapped() = value;
                auto placed = _map.insert(std::move(node));
                if (!placed.inserted && placed.position->second != value) placed.position->second = value;
                ++_version;
                return;
            }
        }
        const auto found = _map.find(key);
        if (found != _map.end()) {
            if (found->second != value) {
                ++_version;
                found->second = value;
            }
            return;
        }
        ++_version;
        _map.emplace(key, value);
    }
    // Empties the map. The entries are kept aside for set: the registrations of every new Lua
    // state write the same ones again.
    void clear() {
        ++_version;
        if (_cleared.empty()) {
            _cleared.swap(_map);
        } else {
            _cleared.merge(_map);
            _map.clear();
        }
    }
    size_t erase(const std::string& key) {
        ++_version;
        return _map.erase(key);
    }
    const_iterator find(const std::string& key) const { return _map.find(key); }
    const_iterator begin() const { return _map.begin(); }
    const_iterator end() const { return _map.end(); }
    size_t size() const { return _map.size(); }
    size_t count(const std::string& key) const { return _map.count(key); }
    void reserve(size_t count) { _map.reserve(count); }
    // Changes with every write.
    unsigned version() const { return _version; }

private:
    Map _map;
    Map _cleared;  // entries clear removed, for set to take back
    unsigned _version = 0;
};

// Run-time type key of an engine class -> Lua type name ("tv.Sprite"). Every class registration
// writes its entry; LuaStack initialisation clears it before the registrations run.
extern LuaTypeMap luaTypeByTypeid;

// Short class name ("Sprite") -> Lua type name ("tv.Sprite"). Written by every class
// registration, never cleared; a later module's entry for the same short name wins.
extern LuaTypeMap luaTypeByClassName;

// Writes both maps for one class: what a class registration does after registering the class.
void registerLuaTypeName(const std::type_info& type, const char* shortName, const char* luaName);

// The Lua type name that luaTypeByTypeid holds for a run-time type, else defaultName. The answer
// for a type is remembered until the map changes, so that pushing objects does not build and hash
// the key every time. The text is owned by the map entry.
const char* luaTypeNameOfType(const std::type_info& type, const char* defaultName);

// The Lua type name registered for exactly the class T, or null when T was never registered.
template <class T>
const char* luaTypeNameOfClass() {
    return luaTypeNameOfType(typeid(T), nullptr);
}

// The Lua type name of an object: the one registered for its dynamic class, else defaultName;
// null for a null object. A T without virtual functions has no dynamic class, so T itself is
// looked up. The text is owned by the map entry.
template <class T>
const char* luaTypeNameOf(const T* object, const char* defaultName) {
    if (!object) return nullptr;
    if constexpr (std::is_polymorphic_v<T>) {
        return luaTypeNameOfType(typeid(*object), defaultName);
    } else {
        return luaTypeNameOfType(typeid(T), defaultName);
    }
}
