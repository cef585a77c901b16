// XML property lists read with expat into ValueMap / ValueVector trees.
#include "engine/platform/PropertyList.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

#include <expat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tavik2d {

namespace {

enum class Element { Other, Plist, Dict, Array, Key, String, Integer, Real, True, False, Date, Data };

Element elementOf(const char* name) {
    static const struct { const char* name; Element element; } names[] = {
        {"plist", Element::Plist}, {"dict", Element::Dict},       {"array", Element::Array},
        {"key", Element::Key},     {"string", Element::String},   {"integer", Element::Integer},
        {"real", Element::Real},   {"true", Element::True},       {"false", Element::False},
        {"date", Element::Date},   {"data", Element::Data},
    };
    for (const auto& n : names) {
        if (std::strcmp(n.name, name) == 0) return n.element;
    }
    return Element::Other;
}

// The integer of an <integer> text; outside the int range the value is kept as a double.
Value integerValue(const std::string& text) {
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno == 0 && v >= INT_MIN && v <= INT_MAX) return Value(static_cast<int>(v));
    return Value(std::strtod(text.c_str(), nullptr));
}

// Builds the tree while expat walks the document. Containers are open on a stack; each finished
// value is stored into the container on top (under the pending key for a dictionary).
struct Builder {
    struct Open {
        Element element;
        Value value;
        std::string key;  // a dictionary's key waiting for its value
        bool hasKey = false;
    };

    XML_Parser parser = nullptr;
    std::vector<Open> stack;
    std::vector<Element> scalars;  // the scalar element being read, if any
    std::string text;
    Value result;
    bool haveResult = false;
    std::string error;

    void fail(const std::string& reason) {
        if (error.empty()) error = reason;
        XML_StopParser(parser, XML_FALSE);
    }

    void store(Value&& value) {
        if (stack.empty()) {
            if (haveResult) return fail("more than one top-level value");
            result = std::move(value);
            haveResult = true;
            return;
        }
        Open& top = stack.back();
        if (top.element == Element::Array) {
            top.value.asValueVector().push_back(std::move(value));
        } else if (top.element == Element::Dict) {
            if (!top.hasKey) return fail("a dictionary value without a key");
            top.value.asValueMap()[top.key] = std::move(value);
            top.hasKey = false;
        } else {
            fail("a value outside a container");
        }
    }

    void start(const char* name) {
        if (!scalars.empty()) return fail(std::string("element <") + name + "> inside a text value");
        const Element e = elementOf(name);
        switch (e) {
        case Element::Plist:
            if (!stack.empty() || haveResult) fail("<plist> inside the document");
            break;
        case Element::Dict:
            stack.push_back({e, Value(ValueMap()), {}, false});
            break;
        case Element::Array:
            stack.push_back({e, Value(ValueVector()), {}, false});
            break;
        case Element::Other:
            fail(std::string("unknown element <") + name + ">");
            break;
        default:
            scalars.push_back(e);
            text.clear();
            break;
        }
    }

    void end() {
        if (!scalars.empty()) {
            const Element e = scalars.back();
            scalars.pop_back();
            switch (e) {
            case Element::Key: {
                if (stack.empty() || stack.back().element != Element::Dict) return fail("<key> outside a dictionary");
                stack.back().key = text;
                stack.back().hasKey = true;
                return;
            }
            case Element::Integer: return store(integerValue(text));
            case Element::Real: return store(Value(std::strtod(text.c_str(), nullptr)));
            case Element::True: return store(Value(true));
            case Element::False: return store(Value(false));
            default: return store(Value(text));  // string, date, data
            }
        }
        if (!stack.empty()) {
            Open open = std::move(stack.back());
            stack.pop_back();
            if (open.hasKey) return fail("a dictionary key without a value");
            store(std::move(open.value));
        }
    }

    static void XMLCALL onStart(void* data, const char* name, const char**) { static_cast<Builder*>(data)->start(name); }
    static void XMLCALL onEnd(void* data, const char*) { static_cast<Builder*>(data)->end(); }
    static void XMLCALL onText(void* data, const char* s, int len) {
        auto* b = static_cast<Builder*>(data);
        if (!b->scalars.empty()) b->text.append(s, static_cast<size_t>(len));
    }
};

} // namespace

Value parsePropertyList(const char* xml, size_t length, std::string* error) {
    Builder builder;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (!parser) {
        if (error) *error = "out of memory";
        return Value();
    }
    builder.parser = parser;
    XML_SetUserData(parser, &builder);
    XML_SetElementHandler(parser, Builder::onStart, Builder::onEnd);
    XML_SetCharacterDataHandler(parser, Builder::onText);
    // expat takes an int length: feed larger documents in pieces.
    bool ok = true;
    size_t done = 0;
    do {
        const size_t piece = std::min<size_t>(length - done, INT_MAX / 2);
        const bool last = done + piece == length;
        if (XML_Parse(parser, xml ? xml + done : "", static_cast<int>(piece), last) != XML_STATUS_OK) {
            ok = false;
            break;
        }
        done += piece;
    } while (done < length);
    if (!ok && builder.error.empty()) {
        builder.error = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
                        std::to_string(XML_GetCurrentLineNumber(parser));
    }
    XML_ParserFree(parser);
    if (ok && builder.error.empty() && !builder.haveResult) builder.error = "no value";
    if (!builder.error.empty()) {
        if (error) *error = builder.error;
        return Value();
    }
    return std::move(builder.result);
}

Value parsePropertyList(const std::string& xml, std::string* error) {
    return parsePropertyList(xml.data(), xml.size(), error);
}

namespace {

Value readFile(const std::string& filename) {
    const std::string content = FileUtils::getInstance()->getStringFromFile(filename);
    if (content.empty()) {
        log("Property list: cannot read \"%s\"", filename.c_str());
        return Value();
    }
    std::string error;
    Value value = parsePropertyList(content, &error);
    if (value.isNull()) log("Property list \"%s\": %s", filename.c_str(), error.c_str());
    return value;
}

} // namespace

ValueMap readPropertyListDictionary(const std::string& filename) {
    Value value = readFile(filename);
    if (value.getType() == Value::Type::MAP) return std::move(value.asValueMap());
    if (!value.isNull()) log("Property list \"%s\": the top level is not a dictionary", filename.c_str());
    return {};
}

ValueVector readPropertyListArray(const std::string& filename) {
    Value value = readFile(filename);
    if (value.getType() == Value::Type::VECTOR) return std::move(value.asValueVector());
    if (!value.isNull()) log("Property list \"%s\": the top level is not an array", filename.c_str());
    return {};
}

} // namespace tavik2d
