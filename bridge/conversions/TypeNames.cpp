// The process-wide maps from engine classes to their Lua type names, and the key they share.
#include "bridge/conversions/TypeNames.h"

#include "bridge/conversions/RunTimeTypes.h"

#include <cxxabi.h>

#include <cstdint>
#include <deque>
#include <unordered_set>

LuaTypeMap luaTypeByTypeid;
LuaTypeMap luaTypeByClassName;

namespace {

// What luaTypeByTypeid answered for a run-time type, at one version of the map.
struct RememberedName {
    const std::type_info* type = nullptr;
    unsigned version = 0;
    const std::string* name = nullptr;  // null: the map has no entry for the type
};

// A few dozen classes are pushed in any one stretch of a game; a type whose slot another type
// took is looked up again.
RememberedName rememberedNames[64];
RememberedName rememberedNearest[64];

RememberedName& slotOf(RememberedName* slots, const std::type_info& type) {
    const auto address = reinterpret_cast<std::uintptr_t>(&type);
    return slots[(address >> 3 ^ address >> 9) & 63];
}

// Calls visit with the type and each of its bases, breadth first, until it returns true.
template <class Visit>
bool anyClassOf(const std::type_info& type, Visit visit) {
    std::deque<const std::type_info*> pending{&type};
    while (!pending.empty()) {
        const std::type_info* next = pending.front();
        pending.pop_front();
        if (visit(*next)) return true;
        if (auto* single = dynamic_cast<const __cxxabiv1::__si_class_type_info*>(next)) {
            pending.push_back(single->__base_type);
        } else if (auto* multiple = dynamic_cast<const __cxxabiv1::__vmi_class_type_info*>(next)) {
            for (unsigned i = 0; i < multiple->__base_count; ++i)
                pending.push_back(multiple->__base_info[i].__base_type);
        }
    }
    return false;
}

// The entry of the type or, breadth first, of its nearest base that has one; null for none.
const std::string* nearestRegistered(const std::type_info& type) {
    const std::string* name = nullptr;
    anyClassOf(type, [&](const std::type_info& next) {
        const auto found = luaTypeByTypeid.find(luaTypeKey(next));
        if (found != luaTypeByTypeid.end()) name = &found->second;
        return name != nullptr;
    });
    return name;
}

// What isOfLuaType answered for a run-time type and a Lua type name, at one version of the map.
struct RememberedAnswer {
    const std::type_info* type = nullptr;
    const char* luaName = nullptr;
    unsigned version = 0;
    bool is = false;
};

RememberedAnswer rememberedAnswers[256];

// Whether some class is registered under the Lua type name (the names, gathered again whenever
// the map changes).
bool namesAClass(const char* luaName) {
    static std::unordered_set<std::string> names;
    static unsigned version = 0;
    static bool filled = false;
    if (!filled || version != luaTypeByTypeid.version()) {
        names.clear();
        for (const auto& entry : luaTypeByTypeid) names.insert(entry.second);
        version = luaTypeByTypeid.version();
        filled = true;
    }
    return names.count(luaName) != 0;
}

} // namespace

void registerLuaTypeName(const std::type_info& type, const char* shortName, const char* luaName) {
    luaTypeByTypeid.set(luaTypeKey(type), luaName);
    luaTypeByClassName.set(shortName, luaName);
}

const char* luaTypeNameOfType(const std::type_info& type, const char* defaultName) {
    RememberedName& slot = slotOf(rememberedNames, type);
    if (slot.type != &type || slot.version != luaTypeByTypeid.version()) {
        const auto found = luaTypeByTypeid.find(luaTypeKey(type));
        slot.type = &type;
        slot.version = luaTypeByTypeid.version();
        slot.name = found == luaTypeByTypeid.end() ? nullptr : &found->second;
    }
    return slot.name ? slot.name->c_str() : defaultName;
}

const char* luaTypeNameOfObjectType(const std::type_info& type, const char* defaultName) {
    RememberedName& slot = slotOf(rememberedNearest, type);
    if (slot.type != &type || slot.version != luaTypeByTypeid.version()) {
        slot.type = &type;
        slot.version = luaTypeByTypeid.version();
        slot.name = nearestRegistered(type);
    }
    return slot.name ? slot.name->c_str() : defaultName;
}

bool isOfLuaType(const std::type_info& type, const char* luaName) {
    if (!luaName) return true;
    const auto address = reinterpret_cast<std::uintptr_t>(&type) ^ reinterpret_cast<std::uintptr_t>(luaName);
    RememberedAnswer& slot = rememberedAnswers[(address >> 3 ^ address >> 11) & 255];
    if (slot.type == &type && slot.luaName == luaName && slot.version == luaTypeByTypeid.version()) return slot.is;
    const bool is = !namesAClass(luaName) || anyClassOf(type, [&](const std::type_info& next) {
        const auto found = luaTypeByTypeid.find(luaTypeKey(next));
        return found != luaTypeByTypeid.end() && found->second == luaName;
    });
    slot = {&type, luaName, luaTypeByTypeid.version(), is};
    return is;
}

const char* luaTypeNameToPush(const std::type_info& type, const char* given) {
    if (const char* own = luaTypeNameOfType(type, nullptr)) return own;
    if (given && !namesAClass(given)) return given;
    return luaTypeNameOfObjectType(type, given);
}
