// XML property lists read with expat and written as indented XML.
#include "engine/platform/PropertyList.h"

#include "engine/base/Log.h"

#include <expat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tavik2d {
namespace PropertyList {

namespace {

// ---------------------------------------------------------------------------------------------
// Reading

enum class FrameKind { Dict, Array, Scalar };

struct Frame {
    FrameKind kind;
    std::string element;  // the scalar's element name
    Value value;          // the container being filled
    std::string text;     // a scalar's character data
    std::string key;      // a dict's pending key
    bool haveKey = false;
};

struct Reader {
    std::vector<Frame> stack;
    Value root;
    bool haveRoot = false;
    int skipDepth = 0;  // inside an element this reader does not know
};

bool isScalarElement(const char* name) {
    static const char* const names[] = {"key", "string", "integer", "real", "date", "data", "true", "false"};
    for (const char* known : names)
        if (std::strcmp(name, known) == 0) return true;
    return false;
}

std::string trimmed(const std::string& text) {
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

Value scalarValue(const Frame& frame) {
    const std::string& name = frame.element;
    if (name == "true") return Value(true);
    if (name == "false") return Value(false);
    if (name == "integer") {
        const std::string text = trimmed(frame.text);
        errno = 0;
        char* end = nullptr;
        const long long number = std::strtoll(text.c_str(), &end, 10);
        if (errno == 0 && end != text.c_str() && number >= INT_MIN && number <= INT_MAX)
            return Value(static_cast<int>(number));
        return Value(std::strtod(text.c_str(), nullptr));
    }
    if (name == "real") return Value(std::strtod(trimmed(frame.text).c_str(), nullptr));
    return Value(frame.text);
}

// Hands a finished value to the container it belongs to, or makes it the root.
void deliver(Reader& reader, Value&& value) {
    if (reader.stack.empty()) {
        if (!reader.haveRoot) {
            reader.root = std::move(value);
            reader.haveRoot = true;
        }
        return;
    }
    Frame& parent = reader.stack.back();
    if (parent.kind == FrameKind::Array) {
        parent.value.asValueVector().push_back(std::move(value));
    } else if (parent.kind == FrameKind::Dict && parent.haveKey) {
        parent.value.asValueMap()[parent.key] = std::move(value);
        parent.haveKey = false;
    }
}

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char**) {
    auto& reader = *static_cast<Reader*>(data);
    if (reader.skipDepth > 0) {
        ++reader.skipDepth;
        return;
    }
    const bool inScalar = !reader.stack.empty() && reader.stack.back().kind == FrameKind::Scalar;
    if (std::strcmp(name, "plist") == 0 && reader.stack.empty()) return;
    if (!inScalar && std::strcmp(name, "dict") == 0) {
        reader.stack.push_back({FrameKind::Dict, name, Value(ValueMap()), {}, {}, false});
    } else if (!inScalar && std::strcmp(name, "array") == 0) {
        reader.stack.push_back({FrameKind::Array, name, Value(ValueVector()), {}, {}, false});
    } else if (!inScalar && isScalarElement(name)) {
        reader.stack.push_back({FrameKind::Scalar, name, Value(), {}, {}, false});
    } else {
        reader.skipDepth = 1;
    }
}

void XMLCALL onEnd(void* data, const XML_Char* name) {
    auto& reader = *static_cast<Reader*>(data);
    if (reader.skipDepth > 0) {
        --reader.skipDepth;
        return;
    }
    if (reader.stack.empty()) return;  // the closing </plist>
    Frame frame = std::move(reader.stack.back());
    reader.stack.pop_back();
    (void)name;
    if (frame.kind == FrameKind::Scalar && frame.element == "key") {
        if (!reader.stack.empty() && reader.stack.back().kind == FrameKind::Dict) {
            reader.stack.back().key = frame.text;
            reader.stack.back().haveKey = true;
        }
        return;
    }
    deliver(reader, frame.kind == FrameKind::Scalar ? scalarValue(frame) : std::move(frame.value));
}

void XMLCALL onText(void* data, const XML_Char* text, int length) {
    auto& reader = *static_cast<Reader*>(data);
    if (reader.skipDepth > 0 || reader.stack.empty()) return;
    Frame& top = reader.stack.back();
    if (top.kind == FrameKind::Scalar) top.text.append(text, size_t(length));
}

// ---------------------------------------------------------------------------------------------
// Writing

void escapeInto(std::string& out, const std::string& text) {
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
}

std::string numberText(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

void writeValue(std::string& out, const Value& value, int depth);

void writeEntry(std::string& out, const std::string& key, const Value& value, int depth) {
    if (value.isNull()) return;
    out.append(size_t(depth), '\t');
    out += "<key>";
    escapeInto(out, key);
    out += "</key>\n";
    writeValue(out, value, depth);
}

void writeValue(std::string& out, const Value& value, int depth) {
    const std::string indent(size_t(depth), '\t');
    switch (value.getType()) {
    case Value::Type::NONE:
        return;
    case Value::Type::BOOLEAN:
        out += indent + (value.asBool() ? "<true/>\n" : "<false/>\n");
        return;
    case Value::Type::BYTE:
    case Value::Type::INTEGER:
    case Value::Type::UNSIGNED:
        out += indent + "<integer>" + value.asString() + "</integer>\n";
        return;
    case Value::Type::FLOAT:
        out += indent + "<real>" + numberText(value.asFloat()) + "</real>\n";
        return;
    case Value::Type::DOUBLE:
        out += indent + "<real>" + numberText(value.asDouble()) + "</real>\n";
        return;
    case Value::Type::STRING:
        out += indent + "<string>";
        escapeInto(out, value.asString());
        out += "</string>\n";
        return;
    case Value::Type::VECTOR:
        out += indent + "<array>\n";
        for (const Value& element : value.asValueVector()) writeValue(out, element, depth + 1);
        out += indent + "</array>\n";
        return;
    case Value::Type::MAP: {
        std::vector<const ValueMap::value_type*> entries;
        for (const auto& entry : value.asValueMap()) entries.push_back(&entry);
        std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->first < b->first; });
        out += indent + "<dict>\n";
        for (const auto* entry : entries) writeEntry(out, entry->first, entry->second, depth + 1);
        out += indent + "</dict>\n";
        return;
    }
    case Value::Type::INT_KEY_MAP: {
        std::vector<const IntKeyMap::value_type*> entries;
        for (const auto& entry : value.asIntKeyMap()) entries.push_back(&entry);
        std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->first < b->first; });
        out += indent + "<dict>\n";
        for (const auto* entry : entries) writeEntry(out, std::to_string(entry->first), entry->second, depth + 1);
        out += indent + "</dict>\n";
        return;
    }
    }
}

} // namespace

bool parse(const char* data, size_t size, Value* out, std::string* error) {
    if (!data || size == 0 || size > size_t(INT_MAX)) {
        if (error) *error = "no data";
        return false;
    }
    Reader reader;
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) {
        if (error) *error = "out of memory";
        return false;
    }
    XML_SetUserData(parser, &reader);
    XML_SetElementHandler(parser, onStart, onEnd);
    XML_SetCharacterDataHandler(parser, onText);
    const bool parsed = XML_Parse(parser, data, int(size), 1) == XML_STATUS_OK;
    if (!parsed && error) {
        *error = "line " + std::to_string(XML_GetCurrentLineNumber(parser)) + ": " +
                 XML_ErrorString(XML_GetErrorCode(parser));
    }
    XML_ParserFree(parser);
    if (!parsed) return false;
    if (!reader.haveRoot) {
        if (error) *error = "no dict or array";
        return false;
    }
    if (out) *out = std::move(reader.root);
    return true;
}

ValueMap valueMapFromData(const char* data, size_t size, const char* origin) {
    Value root;
    std::string error;
    if (!parse(data, size, &root, &error)) {
        log("PropertyList: cannot read %s: %s", origin ? origin : "data", error.c_str());
        return {};
    }
    return root.getType() == Value::Type::MAP ? std::move(root.asValueMap()) : ValueMap();
}

ValueVector valueVectorFromData(const char* data, size_t size, const char* origin) {
    Value root;
    std::string error;
    if (!parse(data, size, &root, &error)) {
        log("PropertyList: cannot read %s: %s", origin ? origin : "data", error.c_str());
        return {};
    }
    return root.getType() == Value::Type::VECTOR ? std::move(root.asValueVector()) : ValueVector();
}

std::string write(const Value& root) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<plist version=\"1.0\">\n";
    writeValue(out, root, 0);
    out += "</plist>\n";
    return out;
}

} // namespace PropertyList
} // namespace tavik2d
