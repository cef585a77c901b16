// The tolua type registry: shared registry tables, class metatables, inheritance records,
// module and class registration, and the type queries built on them.
#include "bridge/tolua/ToluaInternal.h"

#include <cstdint>
#include <cstring>
#include <vector>

using namespace tolua_detail;

namespace {

// [+0] registry[key] = a new empty table (weak-valued with `weak`, room for `entries`), also
// kept in `slot`.
void createRegistryTable(lua_State* L, const char* key, tolua_slots::Slot slot, bool weak,
                         int entries = 0) {
    lua_createtable(L, 0, entries);                   // [-1] table
    if (weak) {
        lua_newtable(L);                              // [-1] its metatable
        lua_pushliteral(L, "__mode");
        lua_pushliteral(L, "v");
        lua_rawset(L, -3);
        lua_setmetatable(L, -2);
    }
    lua_pushvalue(L, -1);
    tolua_slots::set(L, slot);
    lua_pushstring(L, key);
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// [+1] t[key] of the table at `t`, created there (raw), with room for `entries`, when it is not
// a table.
void pushSubtableCreating(lua_State* L, int t, const char* key, int entries = 0) {
    t = absIndex(L, t);
    lua_pushstring(L, key);
    lua_rawget(L, t);                                 // [-1] t[key]
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_createtable(L, 0, entries);               // [-1] new sub-table
        lua_pushstring(L, key);
        lua_pushvalue(L, -2);
        lua_rawset(L, t);
    }
}

// The entries of a class metatable besides its members: the eleven events and the cache.
constexpr int kClassEntries = 12;
// Those of a const type's metatable until its first object: the cache and a collector.
constexpr int kConstEntries = 2;

// "const " + at most kConstNameLimit characters of a type's name: the name of its const type.
class ConstName {
public:
    explicit ConstName(const char* type) {
        std::memcpy(text_, "const ", 6);
        const size_t length = strnlen(type, kConstNameLimit);
        std::memcpy(text_ + 6, type, length);
        size_ = 6 + length;
    }
    void push(lua_State* L) const { lua_pushlstring(L, text_, size_); }

private:
    char text_[6 + kConstNameLimit];
    size_t size_;
};

// [+1] registry[the value at `name`] when it is a table, else nil.
int pushMetatableOf(lua_State* L, int name) {
    lua_pushvalue(L, name);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
    return lua_gettop(L);
}

// [+1 when new] a new metatable for the name at `name`, entered in the registry in both
// directions. With the kit (its slot in `kit`) it gets the class events at once and room for
// `members` entries besides them and the cache; without (0), it is a const type's metatable,
// which gets them at the first push of an object of that type (tolua_detail::ensureClassEvents).
// Nothing is made, and false returned, when the name is taken.
bool createMetatable(lua_State* L, int name, int members, int kit) {
    lua_pushvalue(L, name);
    lua_rawget(L, LUA_REGISTRYINDEX);                 // [-1] what the name holds
    const bool taken = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (taken) return false;
    lua_createtable(L, 0, kit ? kClassEntries + members : kConstEntries);  // [-1] metatable
    const int mt = lua_gettop(L);
    lua_pushvalue(L, name);
    lua_pushvalue(L, mt);
    lua_rawset(L, LUA_REGISTRYINDEX);                 // registry[name] = metatable
    lua_pushvalue(L, mt);
    lua_pushvalue(L, name);
    lua_rawset(L, LUA_REGISTRYINDEX);                 // registry[metatable] = name
    if (kit) installClassEvents(L, mt, kit);
    return true;
}

// Pushes every key and value of the table at `t` (absolute) in the order of lua_next, as pairs;
// returns their number (0 for anything that is not a table).
int pushEntries(lua_State* L, int t) {
    if (!lua_istable(L, t)) return 0;
    constexpr int kBatch = 32;                        // pairs between checks of the stack's room
    int count = 0;
    lua_pushnil(L);
    for (;;) {
        if (count % kBatch == 0) lua_checkstack(L, 2 * kBatch + 2);
        if (!lua_next(L, t)) break;                   // [-1] value, [-2] key
        lua_pushvalue(L, -2);                         // the key to go on from
        ++count;
    }
    return count;
}

// Records the base named at `baseName`, and every type recorded for its metatable (at `baseMt`,
// nil when it has none) now, as types that the metatable at `mt` derives from. The records are
// rebuilt in a table of their final size rather than grown entry by entry. Nothing happens
// without a metatable or an inheritance table.
void mapSuperAt(lua_State* L, int super, int mt, int baseName, int baseMt) {
    if (!lua_istable(L, mt) || !lua_istable(L, super)) return;
    const int top = lua_gettop(L);
    lua_checkstack(L, 8);
    lua_pushvalue(L, mt);
    lua_rawget(L, super);                             // [top+1] super[mt] or nil
    lua_pushvalue(L, baseMt);
    lua_rawget(L, super);                             // [top+2] super[base mt] or nil
    const int pairs = top + 3;
    int count = pushEntries(L, top + 1);              // what mt records already
    lua_pushvalue(L, baseName);
    lua_pushboolean(L, 1);
    ++count;                                          // the base itself
    count += pushEntries(L, top + 2);                 // and what the base records
    lua_createtable(L, 0, count);                     // [-1] records
    const int records = lua_gettop(L);
    for (int i = 0; i < count; ++i) {
        lua_pushvalue(L, pairs + 2 * i);
        lua_pushvalue(L, pairs + 2 * i + 1);
        lua_rawset(L, records);
    }
    lua_pushvalue(L, mt);
    lua_pushvalue(L, records);
    lua_rawset(L, super);                             // super[mt] = records
    lua_settop(L, top);
}

// [+1] a new empty table with weak values.
void pushWeakTable(lua_State* L, int kit) {
    lua_newtable(L);
    lua_createtable(L, 0, 1);
    lua_rawgeti(L, kit, kit::kMode);
    lua_rawgeti(L, kit, kit::kWeakValues);
    lua_rawset(L, -3);                                // {"__mode" = "v"}
    lua_setmetatable(L, -2);
}

// Gives the metatable at `mt` the userdata cache of the metatable at `base`, or a cache of its
// own when `base` holds no table or no cache.
void shareUbox(lua_State* L, int mt, int base, int kit) {
    lua_rawgeti(L, kit, kit::kUbox);                  // [-1] "tolua_ubox"
    if (lua_istable(L, base)) {
        lua_pushvalue(L, -1);
        lua_rawget(L, base);                          // [-1] base's cache
        if (lua_istable(L, -1)) {
            lua_rawset(L, mt);                        // mt["tolua_ubox"] = base's cache
            return;
        }
        lua_pop(L, 1);
    }
    pushWeakTable(L, kit);
    lua_rawset(L, mt);                                // mt["tolua_ubox"] = new cache
}

// Makes the metatable at `base` (nil: none) the parent of the metatable at `mt`, which shares its
// base's userdata cache.
void mapInheritanceAt(lua_State* L, int mt, int base, int kit) {
    if (!lua_istable(L, mt)) return;
    shareUbox(L, mt, base, kit);
    lua_pushvalue(L, base);
    lua_setmetatable(L, mt);
}

void setCollectorAt(lua_State* L, int mt, lua_CFunction collector, int kit) {
    if (!collector || !lua_istable(L, mt)) return;
    lua_rawgeti(L, kit, kit::kCollector);
    lua_pushcfunction(L, collector);
    lua_rawset(L, mt);
}

// The values that declaring and defining a class work with, at these stack slots.
struct ClassFrame {
    int kit;
    int super;   // "tolua_super" (nil before tolua_open)
    int name;    // the type's name
    int cname;   // its const type's name
};

ClassFrame pushClassFrame(lua_State* L, const char* type) {
    lua_checkstack(L, 24);
    ClassFrame f{};
    pushClassKit(L);
    f.kit = lua_gettop(L);
    tolua_slots::push(L, tolua_slots::kSuper);
    f.super = lua_gettop(L);
    lua_pushstring(L, type);
    f.name = lua_gettop(L);
    ConstName(type).push(L);
    f.cname = lua_gettop(L);
    return f;
}

// [-1] metatable of a type just declared: records its const type as its base, and pops it.
void recordConstBase(lua_State* L, const ClassFrame& f) {
    if (lua_istable(L, f.super)) {
        lua_createtable(L, 0, 1);                     // [-1] its records
        lua_pushvalue(L, f.cname);
        lua_pushboolean(L, 1);
        lua_rawset(L, -3);                            // records[const name] = true
        lua_rawset(L, f.super);                       // super[metatable] = records
    } else {
        lua_pop(L, 1);
    }
}

// tolua_usertype: the metatables of the type and of its const type, each made when its name is
// free; the type is made only with its const type, and then records it as a base. Returns whether
// both were made now. With `deferRecord` the record is left to the caller, which writes the
// type's records whole (recordFreshType) or calls recordConstBase; the two metatables are then
// left on the stack when both were made ([-2] the const type's, [-1] the type's).
bool declareType(lua_State* L, const ClassFrame& f, int members, bool deferRecord = false) {
    if (!createMetatable(L, f.cname, 0, 0)) return false;
    if (!deferRecord) lua_pop(L, 1);
    if (!createMetatable(L, f.name, members, f.kit)) return false;  // [-1] metatable
    if (!deferRecord) recordConstBase(L, f);
    return true;
}

// What the registrations of a state wrote into the inheritance records, kept on the C side so that
// a derived class copies its base's records without walking the base's record table. The key
// texts live in the state's kit, after its fixed entries; a class is described by the address of
// its metatable, the address of the record table it was given, and the kit indices of its own
// name and of the keys of that table. A description is used only while the registry's record
// table of its metatable is still the one it describes; anything else takes the general path.
class RecordMirror {
public:
    struct Class {
        const void* metatable = nullptr;  // null: a free slot
        const void* records = nullptr;
        int name = 0;
        int first = 0;   // of its keys in `keys_`
        int count = 0;
        // For a const type: the kit index of the record table that the const types of its derived
        // classes share (0: none yet), and the range of that table's keys.
        int shared = 0;
        int sharedFirst = 0;
        int sharedCount = 0;
    };

    // The mirror of the state, emptied when another state registered last.
    static RecordMirror& of(lua_State* L) {
        static RecordMirror mirror;
        const unsigned serial = tolua_slots::serial(L);
        if (serial != mirror.serial_) mirror.reset(serial);
        return mirror;
    }

    Class* find(const void* metatable) {
        for (size_t i = slotOf(metatable);; i = (i + 1) & (slots_.size() - 1)) {
            if (slots_[i].metatable == metatable) return &slots_[i];
            if (!slots_[i].metatable) return nullptr;
        }
    }

    // Files the value at `value` (a text, or a shared record table) in the kit at `kit`; returns
    // its index there.
    int addName(lua_State* L, int kit, int value) {
        lua_pushvalue(L, value);
        lua_rawseti(L, kit, nextName_);
        return nextName_++;
    }

    std::vector<int>& keys() { return keys_; }

    void add(const Class& c) {
        if (2 * (used_ + 1) > slots_.size()) grow();
        size_t i = slotOf(c.metatable);
        while (slots_[i].metatable && slots_[i].metatable != c.metatable) i = (i + 1) & (slots_.size() - 1);
        if (!slots_[i].metatable) ++used_;
        slots_[i] = c;
    }

private:
    void reset(unsigned serial) {
        serial_ = serial;
        nextName_ = kit::kSize + 1;
        used_ = 0;
        slots_.assign(2048, Class{});
        keys_.clear();
        keys_.reserve(8192);
    }
    size_t slotOf(const void* p) const {
        return (static_cast<size_t>(reinterpret_cast<std::uintptr_t>(p) >> 4) * 0x9E3779B1u) &
               (slots_.size() - 1);
    }
    void grow() {
        std::vector<Class> old;
        old.swap(slots_);
        slots_.assign(old.size() * 2, Class{});
        used_ = 0;
        for (const Class& c : old)
            if (c.metatable) add(c);
    }

    unsigned serial_ = 0;
    int nextName_ = kit::kSize + 1;
    size_t used_ = 0;
    std::vector<Class> slots_;
    std::vector<int> keys_;
};

// The mirror's description of the metatable at `mt` (absolute) when the registry's records of it
// are still the ones described; null otherwise, and for anything but a table.
RecordMirror::Class* mirroredClass(lua_State* L, RecordMirror& mirror, int super, int mt) {
    if (!lua_istable(L, mt)) return nullptr;
    RecordMirror::Class* c = mirror.find(lua_topointer(L, mt));
    if (!c) return nullptr;
    lua_pushvalue(L, mt);
    lua_rawget(L, super);
    const bool current = lua_topointer(L, -1) == c->records;
    lua_pop(L, 1);
    return current ? c : nullptr;
}

// super[the metatable at `mt`] = a new record table holding the kit texts at the indices
// keys[first, first + count), and the mirror's description of it. Returns the table's index in
// the kit when `share` asks to file it there, else 0.
int writeRecords(lua_State* L, RecordMirror& mirror, int kit, int super, int mt, int name,
                 int first, int count, bool share = false) {
    lua_createtable(L, 0, count);                     // [-1] records
    const int records = lua_gettop(L);
    const int* key = mirror.keys().data() + first;
    for (int i = 0; i < count; ++i) {
        lua_rawgeti(L, kit, key[i]);
        lua_pushboolean(L, 1);
        lua_rawset(L, records);
    }
    mirror.add({lua_topointer(L, mt), lua_topointer(L, records), name, first, count});
    const int filed = share ? mirror.addName(L, kit, records) : 0;
    lua_pushvalue(L, mt);
    lua_insert(L, -2);
    lua_rawset(L, super);                             // super[mt] = records
    return filed;
}

// The records of a type that tolua_beginclass declared just now, for its base named at `baseName`:
// what mapSuperAt would make of the const type's record followed by the base's, written at once
// from the mirror. False, with nothing done, when a base metatable has no current description.
bool recordFreshType(lua_State* L, const ClassFrame& f, int mt, int cmt, int baseName,
                     int cbaseName, int baseMt, int cbaseMt) {
    if (!lua_istable(L, f.super) || !lua_istable(L, mt) || !lua_istable(L, cmt)) return false;
    RecordMirror& mirror = RecordMirror::of(L);
    RecordMirror::Class* base = mirroredClass(L, mirror, f.super, baseMt);
    // Registrations give a type and its const type new records together (tolua_cclass,
    // tolua_addbase), so the base's description being current vouches for its const type's too.
    RecordMirror::Class* cbase =
        base && lua_istable(L, cbaseMt) ? mirror.find(lua_topointer(L, cbaseMt))
                                        : mirroredClass(L, mirror, f.super, cbaseMt);
    if ((!base && !lua_isnil(L, baseMt)) || (!cbase && !lua_isnil(L, cbaseMt))) return false;
    // Copied out: adding to the mirror may move its descriptions.
    const RecordMirror::Class b = base ? *base : RecordMirror::Class{};
    const RecordMirror::Class cb = cbase ? *cbase : RecordMirror::Class{};
    const int name = mirror.addName(L, f.kit, f.name);
    const int cname = mirror.addName(L, f.kit, f.cname);
    const int bname = base ? b.name : mirror.addName(L, f.kit, baseName);
    const int cbname = cbase ? cb.name : mirror.addName(L, f.kit, cbaseName);
    std::vector<int>& keys = mirror.keys();
    // The const type: the base's const type, then what that one records. That is the same for
    // every class of the base, which share one record table (the records are never changed in
    // place: adding a base makes a new table).
    if (cb.shared) {
        lua_pushvalue(L, cmt);
        lua_rawgeti(L, f.kit, cb.shared);             // [-1] the shared records
        mirror.add({lua_topointer(L, cmt), lua_topointer(L, -1), cname, cb.sharedFirst,
                    cb.sharedCount});
        lua_rawset(L, f.super);                       // super[cmt] = the shared records
    } else {
        const int cfirst = static_cast<int>(keys.size());
        keys.push_back(cbname);
        for (int i = 0; i < cb.count; ++i) keys.push_back(keys[cb.first + i]);
        const int shared =
            writeRecords(L, mirror, f.kit, f.super, cmt, cname, cfirst, 1 + cb.count, cbase);
        if (cbase && (cbase = mirror.find(cb.metatable))) {
            cbase->shared = shared;
            cbase->sharedFirst = cfirst;
            cbase->sharedCount = 1 + cb.count;
        }
    }
    // The type: its const type, the base, then what the base records.
    const int first = static_cast<int>(keys.size());
    keys.push_back(cname);
    keys.push_back(bname);
    for (int i = 0; i < b.count; ++i) keys.push_back(keys[b.first + i]);
    writeRecords(L, mirror, f.kit, f.super, mt, name, first, 2 + b.count);
    return true;
}

// tolua_cclass after its tolua_usertype, for the module at `module`: the class's inheritance,
// records and collector, and its class table under `lname`. Returns the stack slot of what
// tolua_beginmodule(lname) would push: the class metatable, or the class table without one.
// `fresh`: declareType(deferRecord) made both metatables just now and left them after the frame.
int defineClass(lua_State* L, const ClassFrame& f, int module, const char* lname,
                const char* base, lua_CFunction collector, bool fresh = false) {
    const int mt = fresh ? f.cname + 2 : pushMetatableOf(L, f.name);
    const int cmt = fresh ? f.cname + 1 : pushMetatableOf(L, f.cname);
    lua_pushstring(L, base);
    const int baseName = lua_gettop(L);
    ConstName(base).push(L);
    const int cbaseName = lua_gettop(L);
    const int baseMt = pushMetatableOf(L, baseName);
    const int cbaseMt = pushMetatableOf(L, cbaseName);

    if (*base) {
        mapInheritanceAt(L, mt, baseMt, f.kit);
    } else if (lua_istable(L, mt)) {
        if (lua_getmetatable(L, mt)) {                // already has a parent: keep it
            lua_pop(L, 1);
        } else {
            lua_rawgeti(L, f.kit, kit::kCommonClass);
            pushMetatableOf(L, lua_gettop(L));        // [-1] the common class
            mapInheritanceAt(L, mt, lua_gettop(L), f.kit);
            lua_pop(L, 2);
        }
    }
    mapInheritanceAt(L, cmt, mt, f.kit);
    if (!fresh || !recordFreshType(L, f, mt, cmt, baseName, cbaseName, baseMt, cbaseMt)) {
        if (fresh) {
            lua_pushvalue(L, mt);
            recordConstBase(L, f);
        }
        mapSuperAt(L, f.super, cmt, cbaseName, cbaseMt);
        mapSuperAt(L, f.super, mt, baseName, baseMt);
    }

    setCollectorAt(L, mt, collector, f.kit);
    setCollectorAt(L, cmt, collector, f.kit);
    lua_createtable(L, 0, 1);                         // [-1] class table
    const int table = lua_gettop(L);
    lua_rawgeti(L, f.kit, kit::kIsClass);
    lua_pushboolean(L, 1);
    lua_rawset(L, table);
    lua_pushvalue(L, mt);
    lua_setmetatable(L, table);
    lua_pushstring(L, lname);
    lua_pushvalue(L, table);
    lua_rawset(L, module);                            // module[short name] = class table
    classesChanged();
    return lua_istable(L, mt) ? mt : table;
}

int constArraySet(lua_State* L) {
    tolua_error(L, "value of const array cannot be changed", nullptr);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Opening a state
// ---------------------------------------------------------------------------------------------

void tolua_open(lua_State* L) {
    int top = lua_gettop(L);
    pushRegistry(L, kOpened);
    if (lua_isboolean(L, -1)) {
        lua_settop(L, top);
        return;
    }
    lua_pop(L, 1);
    lua_pushstring(L, kOpened);
    lua_pushboolean(L, 1);
    lua_rawset(L, LUA_REGISTRYINDEX);

    createRegistryTable(L, kValueRoot, tolua_slots::kValueRoot, false);
    createRegistryTable(L, kUbox, tolua_slots::kUbox, true);
    // One entry per class metatable: room for those of the player's registrations at once.
    createRegistryTable(L, kSuper, tolua_slots::kSuper, false, 1024);
    createRegistryTable(L, kGc, tolua_slots::kGc, false);

    lua_pushstring(L, kGcEvent);
    tolua_slots::push(L, tolua_slots::kGc);
    tolua_slots::push(L, tolua_slots::kSuper);
    lua_pushcclosure(L, classGcEvent, 2);             // upvalues: "tolua_gc", "tolua_super"
    lua_pushvalue(L, -1);
    tolua_slots::set(L, tolua_slots::kGcEvent);
    lua_rawset(L, LUA_REGISTRYINDEX);

    tolua_new_metatable(L, kCommonClass);
    installScriptWrites(L);

    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);                    // [-1] globals
    tolua_module(L, "tolua", 0);
    tolua_beginmodule(L, "tolua");                    // [-1] tolua, [-2] globals
    tolua_function(L, "type", tolua_table_type);
    tolua_function(L, "takeownership", tolua_table_takeownership);
    tolua_function(L, "releaseownership", tolua_table_releaseownership);
    tolua_function(L, "cast", tolua_table_cast);
    tolua_function(L, "isnull", tolua_table_isnull);
    tolua_function(L, "inherit", tolua_table_inherit);
    tolua_function(L, "setpeer", tolua_table_setpeer);
    tolua_function(L, "getpeer", tolua_table_getpeer);
    tolua_function(L, "getcfunction", tolua_table_getcfunction);
    tolua_function(L, "iskindof", tolua_table_iskindof);
    tolua_endmodule(L);
    tolua_endmodule(L);
    lua_settop(L, top);
}

// ---------------------------------------------------------------------------------------------
// Types and classes
// ---------------------------------------------------------------------------------------------

int tolua_new_metatable(lua_State* L, const char* name) {
    lua_checkstack(L, 8);
    pushClassKit(L);
    const int kit = lua_gettop(L);
    lua_pushstring(L, name);
    const bool created = createMetatable(L, lua_gettop(L), 0, kit);
    lua_settop(L, kit - 1);
    return created;
}

void tolua_usertype(lua_State* L, const char* type) { tolua_usertype_sized(L, type, 0); }

void tolua_usertype_sized(lua_State* L, const char* type, int members) {
    const int top = lua_gettop(L);
    declareType(L, pushClassFrame(L, type), members);
    lua_settop(L, top);
}

void tolua_cclass(lua_State* L, const char* lname, const char* type, const char* base,
                  lua_CFunction collector) {
    const int top = lua_gettop(L);                    // [top] module
    const ClassFrame f = pushClassFrame(L, type);
    declareType(L, f, 0);                             // for a type declared before: nothing
    lua_settop(L, f.cname);
    defineClass(L, f, top, lname, base, collector);
    lua_settop(L, top);
}

void tolua_beginclass(lua_State* L, const char* lname, const char* type, const char* base,
                      lua_CFunction collector, int members) {
    const int top = lua_gettop(L);                    // [top] module
    const ClassFrame f = pushClassFrame(L, type);
    const bool fresh = declareType(L, f, members, true);
    if (!fresh) lua_settop(L, f.cname);
    const int entered = defineClass(L, f, top, lname, base, collector, fresh);
    lua_pushvalue(L, entered);
    lua_replace(L, top + 1);
    lua_settop(L, top + 1);                           // [-1] class metatable
}

void tolua_addbase(lua_State* L, const char* type, const char* base) {
    const int top = lua_gettop(L);
    const ClassFrame f = pushClassFrame(L, type);
    const int mt = pushMetatableOf(L, f.name);
    const int cmt = pushMetatableOf(L, f.cname);
    lua_pushstring(L, base);
    const int baseName = lua_gettop(L);
    ConstName(base).push(L);
    const int cbaseName = lua_gettop(L);
    mapSuperAt(L, f.super, cmt, cbaseName, pushMetatableOf(L, cbaseName));
    mapSuperAt(L, f.super, mt, baseName, pushMetatableOf(L, baseName));
    lua_settop(L, top);
}

// ---------------------------------------------------------------------------------------------
// Modules and their entries
// ---------------------------------------------------------------------------------------------

void tolua_module(lua_State* L, const char* name, int hasvar) { tolua_module_sized(L, name, hasvar, 0); }

void tolua_module_sized(lua_State* L, const char* name, int hasvar, int entries) {
    if (name) {
        pushSubtableCreating(L, -1, name, entries);   // [-1] module
    } else {
        lua_pushvalue(L, LUA_GLOBALSINDEX);
    }
    if (hasvar && !tolua_ismodulemetatable(L)) {
        lua_newtable(L);                              // [-1] new module metatable
        tolua_moduleevents(L);
        if (lua_getmetatable(L, -2)) lua_setmetatable(L, -2);  // keep the old one as parent
        lua_setmetatable(L, -2);
    }
    lua_pop(L, 1);
}

void tolua_beginmodule(lua_State* L, const char* name) {
    if (!name) {
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        return;
    }
    lua_pushstring(L, name);
    lua_rawget(L, -2);                                // [-1] module or class table
    if (!lua_istable(L, -1)) return;
    lua_pushliteral(L, ".isclass");
    lua_rawget(L, -2);
    bool isClass = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (isClass && lua_getmetatable(L, -1)) lua_remove(L, -2);  // [-1] class metatable
}

void tolua_endmodule(lua_State* L) {
    lua_pop(L, 1);
    classesChanged();                                 // whatever was written into it meanwhile
}

void tolua_function(lua_State* L, const char* name, lua_CFunction func) {
    lua_pushstring(L, name);
    lua_pushcfunction(L, func);
    lua_rawset(L, -3);
    classesChanged();
}

void tolua_constant(lua_State* L, const char* name, lua_Number value) {
    lua_pushstring(L, name);
    lua_pushnumber(L, value);
    lua_rawset(L, -3);
    classesChanged();
}

void tolua_variable(lua_State* L, const char* name, lua_CFunction get, lua_CFunction set) {
    if (get) {
        pushSubtableCreating(L, -1, ".get");          // [-1] .get
        tolua_function(L, name, get);
        lua_pop(L, 1);
    }
    if (set) {
        pushSubtableCreating(L, -1, ".set");          // [-1] .set
        tolua_function(L, name, set);
        lua_pop(L, 1);
    }
}

void tolua_array(lua_State* L, const char* name, lua_CFunction get, lua_CFunction set) {
    pushSubtableCreating(L, -1, ".get");              // [-1] .get
    lua_pushstring(L, name);
    lua_newtable(L);                                  // [-1] array table A
    lua_pushvalue(L, -1);
    lua_setmetatable(L, -2);                          // A is its own metatable
    if (get) tolua_function(L, "__index", get);
    tolua_function(L, "__newindex", set ? set : constArraySet);
    lua_rawset(L, -3);                                // .get[name] = A
    lua_pop(L, 1);
}

// ---------------------------------------------------------------------------------------------
// Ownership
// ---------------------------------------------------------------------------------------------

void tolua_set_kept(lua_State* L, const char* type, lua_CFunction kept) {
    luaL_getmetatable(L, type);                       // [-1] the class metatable or nil
    if (lua_istable(L, -1) && kept) {
        lua_pushliteral(L, ".kept");
        lua_pushcfunction(L, kept);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

int tolua_register_gc(lua_State* L, int lo) {
    if (isAbsent(L, lo)) return 0;
    lo = absIndex(L, lo);
    void* p = boxPointer(L, lo);
    if (!p) return 0;                                 // no box, or its object is gone
    tolua_slots::push(L, tolua_slots::kGc);                        // [-1] tolua_gc
    lua_pushlightuserdata(L, p);
    lua_rawget(L, -2);
    bool owned = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (owned || !lua_getmetatable(L, lo)) {
        lua_pop(L, 1);
        return 0;
    }
    lua_pushlightuserdata(L, p);                      // [-1] p, [-2] mt, [-3] tolua_gc
    lua_insert(L, -2);
    lua_rawset(L, -3);                                // tolua_gc[p] = mt
    lua_pop(L, 1);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Type queries
// ---------------------------------------------------------------------------------------------

int tolua_fast_isa(lua_State* L, int mt_indexa, int mt_indexb, int super_index) {
    if (lua_rawequal(L, mt_indexa, mt_indexb)) return 1;
    int a = absIndex(L, mt_indexa);
    int b = absIndex(L, mt_indexb);
    if (super_index) {
        lua_pushvalue(L, super_index);
    } else {
        tolua_slots::push(L, tolua_slots::kSuper);
    }
    int result = 0;
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, a);
        lua_rawget(L, -2);                            // [-1] super[A]
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, b);
            lua_rawget(L, LUA_REGISTRYINDEX);         // [-1] name of B
            lua_rawget(L, -2);                        // [-1] super[A][name of B]
            result = lua_toboolean(L, -1);
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return result;
}

const char* tolua_typename(lua_State* L, int lo) {
    if (isAbsent(L, lo)) {
        lua_pushliteral(L, "[no object]");
        return lua_tostring(L, -1);
    }
    lo = absIndex(L, lo);
    int tag = lua_type(L, lo);
    if (tag == LUA_TUSERDATA) {
        if (!lua_getmetatable(L, lo)) {
            lua_pushliteral(L, "userdata");
        } else {
            lua_rawget(L, LUA_REGISTRYINDEX);         // [-1] name of its metatable
            if (lua_type(L, -1) != LUA_TSTRING) {
                lua_pop(L, 1);
                lua_pushliteral(L, "[undefined]");
            }
        }
    } else if (tag == LUA_TTABLE) {
        lua_pushvalue(L, lo);
        lua_rawget(L, LUA_REGISTRYINDEX);             // [-1] name when it is a class metatable
        if (lua_type(L, -1) == LUA_TSTRING) {
            lua_pushliteral(L, "class ");
            lua_insert(L, -2);
            lua_concat(L, 2);
        } else {
            lua_pop(L, 1);
            lua_pushliteral(L, "table");
        }
    } else {
        lua_pushstring(L, lua_typename(L, tag));
    }
    return lua_tostring(L, -1);
}

int tolua_matches_usertable(lua_State* L, int lo, const char* type) {
    if (isAbsent(L, lo)) return 0;
    lo = absIndex(L, lo);
    lua_pushvalue(L, lo);                             // [-1] the value
    if (lua_istable(L, -1)) {
        lua_pushliteral(L, ".isclass");
        lua_rawget(L, -2);
        bool isClass = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (isClass && lua_getmetatable(L, -1)) lua_remove(L, -2);  // [-1] class metatable
    }
    lua_rawget(L, LUA_REGISTRYINDEX);                 // [-1] its type name or nil
    int result = 0;
    if (lua_type(L, -1) == LUA_TSTRING) {
        const char* name = lua_tostring(L, -1);
        result = std::strcmp(name, type) == 0 ||
                 (std::strncmp(type, "const ", 6) == 0 && std::strcmp(type + 6, name) == 0);
    }
    lua_pop(L, 1);
    return result;
}

int tolua_unwrap_instance_table(lua_State* L, int lo) {
    if (isAbsent(L, lo)) return 0;
    lo = absIndex(L, lo);
    if (!lua_istable(L, lo)) return 0;
    lua_pushliteral(L, ".c_instance");
    lua_gettable(L, lo);                              // [-1] t[".c_instance"], normal indexing
    if (lua_isuserdata(L, -1)) {
        lua_replace(L, lo);
        return 1;
    }
    lua_pop(L, 1);
    return 0;
}

int tolua_matches_usertype(lua_State* L, int lo, const char* type) {
    if (isAbsent(L, lo)) return 0;
    lo = absIndex(L, lo);
    if (!lua_isuserdata(L, lo) && !tolua_unwrap_instance_table(L, lo)) return 0;
    if (!lua_getmetatable(L, lo)) return 0;           // [-1] mt
    lua_pushvalue(L, -1);
    lua_rawget(L, LUA_REGISTRYINDEX);                 // [-1] its type name
    if (lua_type(L, -1) == LUA_TSTRING && std::strcmp(lua_tostring(L, -1), type) == 0) {
        lua_pop(L, 2);
        return 1;
    }
    lua_pop(L, 1);
    tolua_slots::push(L, tolua_slots::kSuper);                     // [-1] super, [-2] mt
    lua_insert(L, -2);
    lua_rawget(L, -2);                                // [-1] super[mt]
    int result = 0;
    if (lua_istable(L, -1)) {
        lua_pushstring(L, type);
        lua_rawget(L, -2);                            // [-1] super[mt][type]
        result = lua_toboolean(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 2);
    return result;
}
