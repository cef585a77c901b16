// LuaVariant: a tagged value (number, flag, text, nested dictionary or array, engine object) that
// engine-side code builds to hand a script a structured value, and its push onto a Lua stack.
#include "bridge/LuaVariant.h"

#include "bridge/conversions/ObjectConversions.h"
#include "engine/base/Ref.h"

#include <lua.hpp>

#include <utility>

namespace {

// Builds tagged values that own their content and turns them into Lua values. The makers set the
// tag and fill the payload; copyFrom duplicates a payload, takeFrom moves one and destroy frees
// one, and the copy and move operations and the destructor are put together from those three. For
// pushing, pushVariant dispatches on the tag and calls pushDict or pushArray, which call it back
// for their contents with the depth one higher.
const std::string& emptyText() {
    static const std::string text;
    return text;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Makers

LuaVariant::LuaVariant(LuaVariantKind kind) : _kind(kind), _typeName(nullptr) {
    _value.intValue = 0;
}

LuaVariant::LuaVariant() : LuaVariant(LuaVariantKind::Int) {}

LuaVariant LuaVariant::fromInt(int value) {
    LuaVariant v(LuaVariantKind::Int);
    v._value.intValue = value;
    return v;
}

LuaVariant LuaVariant::fromFloat(float value) {
    LuaVariant v(LuaVariantKind::Float);
    v._value.floatValue = value;
    return v;
}

LuaVariant LuaVariant::fromBool(bool value) {
    LuaVariant v(LuaVariantKind::Boolean);
    v._value.boolValue = value;
    return v;
}

LuaVariant LuaVariant::fromString(const std::string& value) {
    LuaVariant v(LuaVariantKind::String);
    v._value.stringValue = new std::string(value);
    return v;
}

LuaVariant LuaVariant::fromString(const char* value) {
    return fromString(value ? std::string(value) : std::string());
}

LuaVariant LuaVariant::fromDict(const LuaVariantDict& value) {
    LuaVariant v(LuaVariantKind::Dict);
    // Copies the map through LuaVariant's copy constructor, so nested content is duplicated too
    // and later changes to the argument do not show here.
    v._value.dictValue = new LuaVariantDict(value);
    return v;
}

LuaVariant LuaVariant::fromArray(const LuaVariantArray& value) {
    LuaVariant v(LuaVariantKind::Array);
    v._value.arrayValue = new LuaVariantArray(value);
    return v;
}

LuaVariant LuaVariant::fromObject(tavik2d::Ref* object, const char* typeName) {
    return fromObject(object, typeName ? std::string(typeName) : std::string());
}

LuaVariant LuaVariant::fromObject(tavik2d::Ref* object, const std::string& typeName) {
    LuaVariant v(LuaVariantKind::Object);
    v._value.objectValue = object;
    // This reference is given back by destroy; a move hands it on without another retain.
    if (object) object->retain();
    // Set even when the object is null or the name empty: copyFrom and objectTypeName dereference
    // the _typeName of an Object without a check.
    v._typeName = new std::string(typeName);
    return v;
}

// ---------------------------------------------------------------------------------------------
// Copying and destruction

LuaVariant::LuaVariant(const LuaVariant& other) : LuaVariant(LuaVariantKind::Int) {
    copyFrom(other);
}

LuaVariant::LuaVariant(LuaVariant&& other) noexcept : LuaVariant(LuaVariantKind::Int) {
    takeFrom(other);
}

LuaVariant& LuaVariant::operator=(const LuaVariant& other) {
    if (this != &other) {
        // Copy first: other may live inside what this value is about to free.
        LuaVariant copy(other);
        // Needed before takeFrom, which overwrites the pointers without freeing what they point
        // to.
        destroy();
        takeFrom(copy);
    }
    return *this;
}

LuaVariant& LuaVariant::operator=(LuaVariant&& other) noexcept {
    if (this != &other) {
        // Moved out first, as other may be an element inside this value's own dictionary or array:
        // destroy would otherwise free that element before its content was taken.
        LuaVariant taken(std::move(other));
        destroy();
        takeFrom(taken);
    }
    return *this;
}

LuaVariant::~LuaVariant() { destroy(); }

void LuaVariant::copyFrom(const LuaVariant& other) {
    _kind = other._kind;
    switch (other._kind) {
    case LuaVariantKind::String:
        _value.stringValue = new std::string(*other._value.stringValue);
        break;
    case LuaVariantKind::Dict:
        _value.dictValue = new LuaVariantDict(*other._value.dictValue);
        break;
    case LuaVariantKind::Array:
        _value.arrayValue = new LuaVariantArray(*other._value.arrayValue);
        break;
    case LuaVariantKind::Object:
        _value.objectValue = other._value.objectValue;
        if (_value.objectValue) _value.objectValue->retain();
        _typeName = new std::string(*other._typeName);
        break;
    default:
        // Int, Float and Boolean live in the union itself, so copying it is enough; for the kinds
        // above, it would leave two values freeing or releasing one pointer.
        _value = other._value;
        break;
    }
}

// Moves other's content here (this holds nothing) and leaves other as the integer 0.
void LuaVariant::takeFrom(LuaVariant& other) {
    _kind = other._kind;
    _value = other._value;
    _typeName = other._typeName;
    // From here other owns nothing, so its destructor frees nothing; without this reset both
    // values would delete the same content.
    other._kind = LuaVariantKind::Int;
    other._value.intValue = 0;
    other._typeName = nullptr;
}

void LuaVariant::destroy() {
    switch (_kind) {
    case LuaVariantKind::String:
        delete _value.stringValue;
        break;
    case LuaVariantKind::Dict:
        delete _value.dictValue;
        break;
    case LuaVariantKind::Array:
        delete _value.arrayValue;
        break;
    case LuaVariantKind::Object:
        if (_value.objectValue) _value.objectValue->release();
        break;
    default:
        break;
    }
    delete _typeName;
    _typeName = nullptr;
    _kind = LuaVariantKind::Int;
    _value.intValue = 0;
}

// ---------------------------------------------------------------------------------------------
// Accessors

int LuaVariant::intValue() const { return _kind == LuaVariantKind::Int ? _value.intValue : 0; }

// There is no conversion between the number kinds: fromInt(3).floatValue() is 0.0, not 3.0.
float LuaVariant::floatValue() const {
    return _kind == LuaVariantKind::Float ? _value.floatValue : 0.0f;
}

bool LuaVariant::boolValue() const {
    return _kind == LuaVariantKind::Boolean ? _value.boolValue : false;
}

const std::string& LuaVariant::stringValue() const {
    return _kind == LuaVariantKind::String ? *_value.stringValue : emptyText();
}

const LuaVariantDict& LuaVariant::dictValue() const {
    static const LuaVariantDict empty;
    return _kind == LuaVariantKind::Dict ? *_value.dictValue : empty;
}

const LuaVariantArray& LuaVariant::arrayValue() const {
    static const LuaVariantArray empty;
    return _kind == LuaVariantKind::Array ? *_value.arrayValue : empty;
}

// Borrowed: a caller must retain the object to keep it beyond this value.
tavik2d::Ref* LuaVariant::objectValue() const {
    return _kind == LuaVariantKind::Object ? _value.objectValue : nullptr;
}

const std::string& LuaVariant::objectTypeName() const {
    return _kind == LuaVariantKind::Object ? *_typeName : emptyText();
}

// ---------------------------------------------------------------------------------------------
// Pushing

namespace {

int pushVariant(lua_State* L, const LuaVariant& value, int depth);

// Opens the table of a Dict or Array at the given nesting depth; one nested too deep, or deeper
// than the Lua stack can grow, is pushed as nil instead (its parent reserved that slot).
bool openTable(lua_State* L, int depth) {
    // Depth is 1 for the outermost table, so kMaxNesting levels are built and a table on the next
    // level becomes nil. The three slots cover the table, a key and a value.
    if (depth > luaconv::kMaxNesting || !lua_checkstack(L, 3)) {
        lua_pushnil(L);
        return false;
    }
    lua_createtable(L, 0, 0);  // [-1] table
    return true;
}

void pushDict(lua_State* L, const LuaVariantDict& dict, int depth) {
    if (!openTable(L, depth)) return;
    for (const auto& entry : dict) {
        lua_pushstring(L, entry.first.c_str());  // [-1] key
        if (pushVariant(L, entry.second, depth + 1) == 0) {
            // Removes the key, which has no value to go with it, so that the table is on top again
            // for the next entry.
            lua_pop(L, 1);
            continue;
        }
        // The key and the value lie above the table, hence -3, and both are popped. A nil value,
        // as from a null Object, leaves the key absent.
        lua_rawset(L, -3);  // table[key] = value
    }
}

void pushArray(lua_State* L, const LuaVariantArray& array, int depth) {
    if (!openTable(L, depth)) return;
    int position = 1;
    for (const LuaVariant& element : array) {
        if (pushVariant(L, element, depth + 1) == 1) lua_rawseti(L, -2, position);
        // Advances even when nothing was stored, so later elements keep their list positions: if
        // the second of three pushes nothing, the table holds 1 and 3.
        ++position;
    }
}

int pushVariant(lua_State* L, const LuaVariant& value, int depth) {
    switch (value.getKind()) {
    case LuaVariantKind::Int:
        lua_pushinteger(L, value.intValue());
        return 1;
    case LuaVariantKind::Float:
        // Widening keeps the float's rounding: fromFloat(0.1f) reaches the script as about
        // 0.100000001, which does not equal 0.1.
        lua_pushnumber(L, static_cast<double>(value.floatValue()));
        return 1;
    case LuaVariantKind::Boolean:
        lua_pushboolean(L, value.boolValue() ? 1 : 0);
        return 1;
    case LuaVariantKind::String:
        lua_pushstring(L, value.stringValue().c_str());
        return 1;
    case LuaVariantKind::Dict:
        pushDict(L, value.dictValue(), depth);
        return 1;
    case LuaVariantKind::Array:
        pushArray(L, value.arrayValue(), depth);
        return 1;
    case LuaVariantKind::Object: {
        tavik2d::Ref* object = value.objectValue();
        if (!object) {
            lua_pushnil(L);
        } else {
            luaconv::pushRefObject(L, object, value.objectTypeName().c_str());  // box or nil
        }
        return 1;
    }
    }
    // Reached only by a kind outside the enum; 0 tells pushDict and pushArray that there is no
    // value to store.
    return 0;
}

} // namespace

int pushLuaVariant(lua_State* L, const LuaVariant& value) {
    return L ? pushVariant(L, value, 1) : 0;
}

void pushLuaVariantDict(lua_State* L, const LuaVariantDict& dict) {
    // Leaves one value on the stack: the new table, or the nil from openTable.
    if (L) pushDict(L, dict, 1);
}

void pushLuaVariantArray(lua_State* L, const LuaVariantArray& array) {
    if (L) pushArray(L, array, 1);
}
