// The engine's tagged value and its containers ValueVector, ValueMap and IntKeyMap.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace tavik2d {

class Value;

using ValueVector = std::vector<Value>;
using ValueMap = std::unordered_map<std::string, Value>;
using IntKeyMap = std::unordered_map<int, Value>;

// A scalar, text or container value. The numbering of Type is what scripts' conversions key on
// (2 integer ... 9 int-key map); UNSIGNED comes last so the others keep their numbers.
class Value {
public:
    enum class Type {
        NONE = 0,
        BYTE = 1,
        INTEGER = 2,
        FLOAT = 3,
        DOUBLE = 4,
        BOOLEAN = 5,
        STRING = 6,
        VECTOR = 7,
        MAP = 8,
        INT_KEY_MAP = 9,
        UNSIGNED = 10,
    };

    static const Value Null;

    Value();
    explicit Value(unsigned char v);
    explicit Value(int v);
    explicit Value(unsigned int v);
    explicit Value(float v);
    explicit Value(double v);
    explicit Value(bool v);
    // A null text gives the empty string.
    explicit Value(const char* v);
    explicit Value(const std::string& v);
    explicit Value(std::string&& v);
    explicit Value(const ValueVector& v);
    explicit Value(ValueVector&& v);
    explicit Value(const ValueMap& v);
    explicit Value(ValueMap&& v);
    explicit Value(const IntKeyMap& v);
    explicit Value(IntKeyMap&& v);

    Value(const Value& other);
    Value(Value&& other) noexcept;
    ~Value();

    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    Value& operator=(unsigned char v);
    Value& operator=(int v);
    Value& operator=(unsigned int v);
    Value& operator=(float v);
    Value& operator=(double v);
    Value& operator=(bool v);
    Value& operator=(const char* v);
    Value& operator=(const std::string& v);
    Value& operator=(std::string&& v);
    Value& operator=(const ValueVector& v);
    Value& operator=(ValueVector&& v);
    Value& operator=(const ValueMap& v);
    Value& operator=(ValueMap&& v);
    Value& operator=(const IntKeyMap& v);
    Value& operator=(IntKeyMap&& v);

    // Same type and same content; values of different types are never equal.
    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

    // Scalar readings convert between the scalar kinds and texts: numbers truncate toward zero
    // and saturate at the target's range (NaN gives 0); texts are parsed as numbers (leading
    // number, else 0); a boolean is 1 or 0; containers and NONE give 0, false or "".
    unsigned char asByte() const;
    int asInt() const;
    unsigned int asUnsignedInt() const;
    float asFloat() const;
    double asDouble() const;
    // Texts are false when empty, "0" or "false"; numbers when zero.
    bool asBool() const;
    // Numbers in their shortest exact text; booleans "true"/"false".
    std::string asString() const;

    // A value of another type yields an empty container (writes to it through the mutable
    // form are discarded).
    const ValueVector& asValueVector() const;
    const ValueMap& asValueMap() const;
    const IntKeyMap& asIntKeyMap() const;
    ValueVector& asValueVector();
    ValueMap& asValueMap();
    IntKeyMap& asIntKeyMap();

    bool isNull() const { return _type == Type::NONE; }
    Type getType() const { return _type; }
    // A readable, indented rendering for logs.
    std::string getDescription() const;

    void clear();

private:
    void reset(Type type);

    union {
        unsigned char byteVal;
        int intVal;
        unsigned int unsignedVal;
        float floatVal;
        double doubleVal;
        bool boolVal;
        std::string* strVal;
        ValueVector* vectorVal;
        ValueMap* mapVal;
        IntKeyMap* intKeyMapVal;
    } _field;
    Type _type;
};

} // namespace tavik2d
