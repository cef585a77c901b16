// The boxed values of the older object containers.
#include "engine/base/RefBoxes.h"

#include "engine/base/Value.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tavik2d {

// Makes reference-counted boxes that hold one value. A create hands its new box to the current
// autorelease pool, so a caller that wants to keep the box must retain it, and a clone goes
// through create to give a separate box with the same value. The String box can also be built from
// raw bytes or a printf format, and reads its text as numbers through Value.
Bool* Bool::create(bool value) { return makeAutoreleased<Bool>(value); }
Bool* Bool::clone() const { return create(_value); }
Integer* Integer::create(int value) { return makeAutoreleased<Integer>(value); }
Integer* Integer::clone() const { return create(_value); }
Float* Float::create(float value) { return makeAutoreleased<Float>(value); }
Float* Float::clone() const { return create(_value); }
Double* Double::create(double value) { return makeAutoreleased<Double>(value); }
Double* Double::clone() const { return create(_value); }

String* String::create(const std::string& text) {
    return makeAutoreleased<String>(text);
}

String* String::createWithData(const unsigned char* bytes, size_t length) {
    std::string text;
    if (bytes && length > 0) text.assign(reinterpret_cast<const char*>(bytes), length);
    return makeAutoreleased<String>(std::move(text));
}

String* String::createWithFormat(const char* format, ...) {
    if (!format) return create("");
    va_list args;
    va_start(args, format);
    // Measuring uses up an argument list, so it works on a copy and args stays fresh for the real
    // write.
    va_list measure;
    va_copy(measure, args);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<size_t>(length));
        // The size passed counts the closing zero, which lands on the string's own terminator:
        // "%d" with 42 measures 2, so 3 is passed.
        std::vsnprintf(&text[0], text.size() + 1, format, args);
    }
    va_end(args);
    return makeAutoreleased<String>(std::move(text));
}

// The numeric readings share Value's text rules, so "12abc", " 7" and "x" read alike everywhere.
int String::intValue() const { return Value(_string).asInt(); }
unsigned int String::uintValue() const { return Value(_string).asUnsignedInt(); }
float String::floatValue() const { return Value(_string).asFloat(); }
double String::doubleValue() const { return Value(_string).asDouble(); }
bool String::boolValue() const { return Value(_string).asBool(); }

int String::compare(const char* text) const {
    // Stops at the first zero byte, unlike isEqual, which compares the full length.
    return std::strcmp(_string.c_str(), text ? text : "");
}

bool String::isEqual(const Ref* other) const {
    const String* text = dynamic_cast<const String*>(other);
    return text && text->_string == _string;
}

String* String::clone() const {
    return create(_string);
}

} // namespace tavik2d
