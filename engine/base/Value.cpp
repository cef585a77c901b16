// The tagged value: storage, conversions between kinds, comparison and description.
#include "engine/base/Value.h"

#include "engine/base/NumberCast.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace tavik2d {

// Keeps one scalar, text or container in a tagged union: _type says which member of _field is
// live, and texts and containers sit on the heap, each owned by a single value. Assignments from
// other kinds build a temporary and end in the move assignment, which frees the old content
// through clear() and takes over the new field. Numeric readings go through asDouble(), except
// that integer readings of texts use parseInteger(). Container readings return a reference to the
// stored container, or to a shared empty one when the type differs; clear() and describe() reach
// nested values through them.
const Value Value::Null;

namespace {

// The leading integer of a text (decimal), saturated to 64 bits; 0 when there is none.
long long parseInteger(const std::string& text) {
    // Parsing stops at the first character that is no digit, so "12.7" gives 12 and "1e3" gives 1.
    return std::strtoll(text.c_str(), nullptr, 10);
}

// Unlike parseInteger(), this reads fractions and exponents: "1e3" gives 1000. A text without a
// leading number gives 0.
double parseNumber(const std::string& text) {
    return std::strtod(text.c_str(), nullptr);
}

// The shortest text that reads back as the same number.
template <class Real>
std::string shortestText(Real v, int maxDigits) {
    char buffer[64];
    // Raises the count of significant digits until the text survives the round trip: 0.25 comes
    // out as 0.2 with one digit, which fails, and as 0.25 with two, which passes.
    for (int digits = 1; digits <= maxDigits; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(v));
        // Narrowing to Real before the comparison matters for float: 0.1 read as a double differs
        // from 0.1f, but matches once cast.
        Real back = static_cast<Real>(std::strtod(buffer, nullptr));
        // NaN never equals itself, so without the second test it would run through every digit
        // count for the same text.
        if (back == v || std::isnan(v)) break;
    }
    return buffer;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and assignment

Value::Value() : _type(Type::NONE) { _field.doubleVal = 0; }
Value::Value(unsigned char v) : _type(Type::BYTE) { _field.byteVal = v; }
Value::Value(int v) : _type(Type::INTEGER) { _field.intVal = v; }
Value::Value(unsigned int v) : _type(Type::UNSIGNED) { _field.unsignedVal = v; }
Value::Value(float v) : _type(Type::FLOAT) { _field.floatVal = v; }
Value::Value(double v) : _type(Type::DOUBLE) { _field.doubleVal = v; }
Value::Value(bool v) : _type(Type::BOOLEAN) { _field.boolVal = v; }
// From here on the union member is an owning pointer: the constructor allocates a string or
// container of its own, and clear() later picks the matching delete by _type.
Value::Value(const char* v) : _type(Type::STRING) { _field.strVal = new std::string(v ? v : ""); }
Value::Value(const std::string& v) : _type(Type::STRING) { _field.strVal = new std::string(v); }
Value::Value(std::string&& v) : _type(Type::STRING) { _field.strVal = new std::string(std::move(v)); }
Value::Value(const ValueVector& v) : _type(Type::VECTOR) { _field.vectorVal = new ValueVector(v); }
Value::Value(ValueVector&& v) : _type(Type::VECTOR) { _field.vectorVal = new ValueVector(std::move(v)); }
Value::Value(const ValueMap& v) : _type(Type::MAP) { _field.mapVal = new ValueMap(v); }
Value::Value(ValueMap&& v) : _type(Type::MAP) { _field.mapVal = new ValueMap(std::move(v)); }
Value::Value(const IntKeyMap& v) : _type(Type::INT_KEY_MAP) { _field.intKeyMapVal = new IntKeyMap(v); }
Value::Value(IntKeyMap&& v) : _type(Type::INT_KEY_MAP) { _field.intKeyMapVal = new IntKeyMap(std::move(v)); }

// Starts as a valid NONE value because the assignment below ends in clear(), which would otherwise
// read an uninitialised type and free a garbage pointer.
Value::Value(const Value& other) : _type(Type::NONE) {
    _field.doubleVal = 0;
    *this = other;
}

// Takes the pointer over without allocating. The source must become NONE, or both destructors
// would delete the same object; noexcept lets std::vector move its elements rather than copy them
// when it grows.
Value::Value(Value&& other) noexcept : _field(other._field), _type(other._type) {
    other._type = Type::NONE;
    other._field.doubleVal = 0;
}

Value::~Value() {
    clear();
}

namespace {

// STRING also owns heap memory but is left out, since a text holds no further values and so cannot
// nest.
bool isContainer(Value::Type type) {
    return type == Value::Type::VECTOR || type == Value::Type::MAP || type == Value::Type::INT_KEY_MAP;
}

// Moves the containers among the value's elements (a container) to the end of `nested`.
void takeNestedContainers(Value& value, std::vector<Value>* nested) {
    auto take = [nested](Value& element) {
        // The moved element stays in its parent as NONE, so sizes and keys are unchanged while
        // iterating and the parent's later destruction finds nothing deep to free.
        if (isContainer(element.getType())) nested->push_back(std::move(element));
    };
    switch (value.getType()) {
    case Value::Type::VECTOR:
        for (Value& element : value.asValueVector()) take(element);
        break;
    case Value::Type::MAP:
        for (auto& entry : value.asValueMap()) take(entry.second);
        break;
    case Value::Type::INT_KEY_MAP:
        for (auto& entry : value.asIntKeyMap()) take(entry.second);
        break;
    default: break;
    }
}

} // namespace

// Frees whatever the value owns and leaves it NONE, so a second call does nothing. The destructor
// and the move assignment both rely on this.
void Value::clear() {
    if (isContainer(_type)) {
        // The containers inside go onto a list and are taken apart in turn, each after its own
        // nested ones left it: a value nested however deep is freed without recursing.
        std::vector<Value> nested;
        takeNestedContainers(*this, &nested);
        while (!nested.empty()) {
            // Moved into a local before pop_back() destroys the slot, and also because the next
            // call may grow the list. For [[[1]]] the middle vector is popped first, hands its
            // inner vector to the list and dies as a shell; the inner one follows in the next
            // round.
            Value value = std::move(nested.back());
            nested.pop_back();
            takeNestedContainers(value, &nested);
        }
    }
    // By now a container holds only scalars, texts and emptied elements, so deleting it goes no
    // deeper than one level of destructors.
    switch (_type) {
    case Type::STRING: delete _field.strVal; break;
    case Type::VECTOR: delete _field.vectorVal; break;
    case Type::MAP: delete _field.mapVal; break;
    case Type::INT_KEY_MAP: delete _field.intKeyMapVal; break;
    default: break;
    }
    _type = Type::NONE;
    _field.doubleVal = 0;
}

void Value::reset(Type type) {
    clear();
    _type = type;
}

Value& Value::operator=(const Value& other) {
    if (this == &other) return *this;
    // Build the copy first: other may live inside this value's own container.
    Value copy;
    copy._type = other._type;
    switch (other._type) {
    case Type::STRING: copy._field.strVal = new std::string(*other._field.strVal); break;
    case Type::VECTOR: copy._field.vectorVal = new ValueVector(*other._field.vectorVal); break;
    case Type::MAP: copy._field.mapVal = new ValueMap(*other._field.mapVal); break;
    case Type::INT_KEY_MAP: copy._field.intKeyMapVal = new IntKeyMap(*other._field.intKeyMapVal); break;
    // Scalars and NONE own nothing, so copying the whole union is enough.
    default: copy._field = other._field; break;
    }
    // The move assignment frees the old content and leaves the local copy as NONE, so its
    // destructor deletes nothing.
    return *this = std::move(copy);
}

// Works for v = std::move(v.asValueVector()[0]): the element's field is saved and the element set
// to NONE, then clear() destroys the vector with the element in it, and the saved field is stored.
// After clear(), other may no longer exist and must not be touched.
Value& Value::operator=(Value&& other) noexcept {
    if (this == &other) return *this;
    // Detach other first: it may live inside this value's own container.
    auto field = other._field;
    Type type = other._type;
    other._type = Type::NONE;
    other._field.doubleVal = 0;
    clear();
    _field = field;
    _type = type;
    return *this;
}

// These assignments all build a complete temporary before the old content is freed, so the
// argument may be part of this value, as in v = v.asValueVector().
Value& Value::operator=(unsigned char v) { return *this = Value(v); }
Value& Value::operator=(int v) { return *this = Value(v); }
Value& Value::operator=(unsigned int v) { return *this = Value(v); }
Value& Value::operator=(float v) { return *this = Value(v); }
Value& Value::operator=(double v) { return *this = Value(v); }
Value& Value::operator=(bool v) { return *this = Value(v); }
Value& Value::operator=(const char* v) { return *this = Value(v); }
Value& Value::operator=(const std::string& v) { return *this = Value(v); }
Value& Value::operator=(std::string&& v) { return *this = Value(std::move(v)); }
Value& Value::operator=(const ValueVector& v) { return *this = Value(v); }
Value& Value::operator=(ValueVector&& v) { return *this = Value(std::move(v)); }
Value& Value::operator=(const ValueMap& v) { return *this = Value(v); }
Value& Value::operator=(ValueMap&& v) { return *this = Value(std::move(v)); }
Value& Value::operator=(const IntKeyMap& v) { return *this = Value(v); }
Value& Value::operator=(IntKeyMap&& v) { return *this = Value(std::move(v)); }

bool Value::operator==(const Value& other) const {
    if (_type != other._type) return false;
    switch (_type) {
    case Type::NONE: return true;
    case Type::BYTE: return _field.byteVal == other._field.byteVal;
    case Type::INTEGER: return _field.intVal == other._field.intVal;
    case Type::UNSIGNED: return _field.unsignedVal == other._field.unsignedVal;
    case Type::FLOAT: return _field.floatVal == other._field.floatVal;
    // Floating-point rules apply: a value holding NaN is unequal even to its own copy, and 0.0
    // equals -0.0.
    case Type::DOUBLE: return _field.doubleVal == other._field.doubleVal;
    case Type::BOOLEAN: return _field.boolVal == other._field.boolVal;
    case Type::STRING: return *_field.strVal == *other._field.strVal;
    // Elements are compared through this same operator, so their types must match too: a vector
    // holding integer 1 differs from one holding double 1.
    case Type::VECTOR: return *_field.vectorVal == *other._field.vectorVal;
    // Unordered maps compare by key, so the order in which entries were inserted plays no part.
    case Type::MAP: return *_field.mapVal == *other._field.mapVal;
    case Type::INT_KEY_MAP: return *_field.intKeyMapVal == *other._field.intKeyMapVal;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Conversions

double Value::asDouble() const {
    switch (_type) {
    case Type::BYTE: return _field.byteVal;
    case Type::INTEGER: return _field.intVal;
    case Type::UNSIGNED: return _field.unsignedVal;
    case Type::FLOAT: return _field.floatVal;
    case Type::DOUBLE: return _field.doubleVal;
    case Type::BOOLEAN: return _field.boolVal ? 1 : 0;
    case Type::STRING: return parseNumber(*_field.strVal);
    default: return 0;
    }
}

float Value::asFloat() const {
    if (_type == Type::FLOAT) return _field.floatVal;
    return static_cast<float>(asDouble());
}

int Value::asInt() const {
    switch (_type) {
    case Type::INTEGER: return _field.intVal;
    // Reads the integer part only, so "1e3" gives 1 here but 1000 from asDouble(). Going through
    // double may round a huge number, but only far outside the range of int, where the result
    // saturates anyway.
    case Type::STRING: return saturatingCast<int>(static_cast<double>(parseInteger(*_field.strVal)));
    // A double of 3.9 gives 3, and an unsigned 4000000000 gives 2147483647.
    default: return saturatingCast<int>(asDouble());
    }
}

unsigned int Value::asUnsignedInt() const {
    switch (_type) {
    case Type::UNSIGNED: return _field.unsignedVal;
    // A text of "-5" gives 0, the lower end of the range.
    case Type::STRING: return saturatingCast<unsigned int>(static_cast<double>(parseInteger(*_field.strVal)));
    default: return saturatingCast<unsigned int>(asDouble());
    }
}

unsigned char Value::asByte() const {
    switch (_type) {
    case Type::BYTE: return _field.byteVal;
    // A text of "300" gives 255, not the wrapped value 44.
    case Type::STRING: return saturatingCast<unsigned char>(static_cast<double>(parseInteger(*_field.strVal)));
    default: return saturatingCast<unsigned char>(asDouble());
    }
}

bool Value::asBool() const {
    switch (_type) {
    case Type::BOOLEAN: return _field.boolVal;
    case Type::STRING: {
        const std::string& s = *_field.strVal;
        // The text is compared as written, not parsed: "0.0", "False" and a single space all count
        // as true.
        return !(s.empty() || s == "0" || s == "false");
    }
    case Type::BYTE:
    case Type::INTEGER:
    case Type::UNSIGNED:
    case Type::FLOAT:
    // NaN is unequal to zero and so reads as true.
    case Type::DOUBLE: return asDouble() != 0;
    default: return false;
    }
}

std::string Value::asString() const {
    switch (_type) {
    case Type::BYTE: return std::to_string(_field.byteVal);
    case Type::INTEGER: return std::to_string(_field.intVal);
    case Type::UNSIGNED: return std::to_string(_field.unsignedVal);
    // Nine significant digits are enough to restore any float and seventeen any double, so the
    // search in shortestText() ends with an exact text.
    case Type::FLOAT: return shortestText(_field.floatVal, 9);
    case Type::DOUBLE: return shortestText(_field.doubleVal, 17);
    case Type::BOOLEAN: return _field.boolVal ? "true" : "false";
    case Type::STRING: return *_field.strVal;
    default: return std::string();
    }
}

namespace {

template <class Container>
Container& scratch() {
    // Handed out for a mismatched type: starts empty every time, and whatever is written to it
    // is dropped on the next call.
    static Container empty;
    // There is one such object per container type, shared by all values, so a reference from an
    // earlier mismatched call refers to the same container and is emptied here too.
    empty.clear();
    return empty;
}

} // namespace

const ValueVector& Value::asValueVector() const {
    return _type == Type::VECTOR ? *_field.vectorVal : scratch<ValueVector>();
}

const ValueMap& Value::asValueMap() const {
    return _type == Type::MAP ? *_field.mapVal : scratch<ValueMap>();
}

const IntKeyMap& Value::asIntKeyMap() const {
    return _type == Type::INT_KEY_MAP ? *_field.intKeyMapVal : scratch<IntKeyMap>();
}

ValueVector& Value::asValueVector() {
    return _type == Type::VECTOR ? *_field.vectorVal : scratch<ValueVector>();
}

ValueMap& Value::asValueMap() {
    return _type == Type::MAP ? *_field.mapVal : scratch<ValueMap>();
}

IntKeyMap& Value::asIntKeyMap() {
    return _type == Type::INT_KEY_MAP ? *_field.intKeyMapVal : scratch<IntKeyMap>();
}

// ---------------------------------------------------------------------------------------------
// Description

namespace {

// Declared ahead because describeMap() and describe() call each other for nested values.
void describe(const Value& value, int depth, std::ostringstream& out);

// Serves both map kinds, since the key is simply streamed. Entries come in the unordered map's own
// order, so two equal maps may print differently.
template <class Map>
void describeMap(const Map& map, int depth, std::ostringstream& out) {
    // Two spaces per level. The opening bracket continues the caller's line, so only entries and
    // the closing bracket are indented: a vector under key a at depth 0 is described at depth 1,
    // with its elements four spaces in and its closing bracket two.
    std::string indent(static_cast<size_t>(depth) * 2, ' ');
    out << "{\n";
    for (const auto& entry : map) {
        out << indent << "  " << entry.first << ": ";
        describe(entry.second, depth + 1, out);
        out << '\n';
    }
    out << indent << '}';
}

void describe(const Value& value, int depth, std::ostringstream& out) {
    switch (value.getType()) {
    case Value::Type::NONE: out << "null"; break;
    case Value::Type::STRING: out << '"' << value.asString() << '"'; break;
    case Value::Type::VECTOR: {
        std::string indent(static_cast<size_t>(depth) * 2, ' ');
        out << "[\n";
        for (const Value& v : value.asValueVector()) {
            out << indent << "  ";
            describe(v, depth + 1, out);
            out << '\n';
        }
        out << indent << ']';
        break;
    }
    case Value::Type::MAP: describeMap(value.asValueMap(), depth, out); break;
    case Value::Type::INT_KEY_MAP: describeMap(value.asIntKeyMap(), depth, out); break;
    // Numbers and booleans print as asString() gives them, without quotes, which tells the number
    // 1 from the text "1".
    default: out << value.asString(); break;
    }
}

} // namespace

std::string Value::getDescription() const {
    std::ostringstream out;
    describe(*this, 0, out);
    return out.str();
}

} // namespace tavik2d
