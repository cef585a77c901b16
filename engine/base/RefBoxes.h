// Reference-counted boxes of one value (Bool, Integer, Float, Double, String) for the
// older object containers.
#pragma once

#include "engine/base/Ref.h"

#include <string>

namespace tavik2d {

// One box type per value kind; create() returns an autoreleased box.
template <class T>
class RefBox : public Ref, public Clonable {
public:
    explicit RefBox(T value) : _value(value) {}
    T getValue() const { return _value; }

protected:
    T _value;
};

class Bool : public RefBox<bool> {
public:
    using RefBox::RefBox;
    static Bool* create(bool value);
    Bool* clone() const override;
};

class Integer : public RefBox<int> {
public:
    using RefBox::RefBox;
    static Integer* create(int value);
    Integer* clone() const override;
};

class Float : public RefBox<float> {
public:
    using RefBox::RefBox;
    static Float* create(float value);
    Float* clone() const override;
};

class Double : public RefBox<double> {
public:
    using RefBox::RefBox;
    static Double* create(double value);
    Double* clone() const override;
};

class String : public Ref, public Clonable {
public:
    String() = default;
    explicit String(const char* text) : _string(text ? text : "") {}
    explicit String(std::string text) : _string(std::move(text)) {}

    static String* create(const std::string& text);
    // Exactly length bytes (zero bytes included); a null pointer or length 0 gives "".
    static String* createWithData(const unsigned char* bytes, size_t length);
    static String* createWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

    const char* getCString() const { return _string.c_str(); }
    const std::string& getString() const { return _string; }
    size_t length() const { return _string.size(); }
    // Leading number of the text, 0 when there is none; out-of-range values saturate.
    int intValue() const;
    unsigned int uintValue() const;
    float floatValue() const;
    double doubleValue() const;
    // False for "", "0" and "false".
    bool boolValue() const;
    // strcmp-like order against text (null compares as "").
    int compare(const char* text) const;
    void append(const std::string& text) { _string += text; }
    // True for another String with the same text.
    bool isEqual(const Ref* other) const;
    String* clone() const override;

private:
    std::string _string;
};

} // namespace tavik2d
