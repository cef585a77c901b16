// XML property lists read with expat into ValueMap / ValueVector trees.
#include "engine/platform/PropertyList.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

#include <expat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tavik2d {

namespace {

// Expat's callbacks drive a Builder, which keeps the open containers on a stack and hands each
// finished value to the one below it, so the tree grows without recursion. The first broken rule
// is recorded and stops the parser, and parsePropertyList then returns a null Value with the
// reason in place of a partial tree. The two file readers add the reading, the logging and a check
// of the top-level type. Writing goes the other way: writeValue and writeDictionary call each
// other down the tree and append indented text to one string.
enum class Element { Other, Plist, Dict, Array, Key, String, Integer, Real, True, False, Date, Data };

// The match is case-sensitive and exact. A name not in the table becomes Other, which start()
// turns into a parse failure.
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
    // strtoll sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would make a good number look out of range.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno == 0 && v >= INT_MIN && v <= INT_MAX) return Value(static_cast<int>(v));
    // For example, 3000000000 fits a long long but exceeds INT_MAX (2147483647), so it becomes the
    // double 3000000000.0. Text too long even for a long long sets errno and arrives here too.
    return Value(std::strtod(text.c_str(), nullptr));
}

// Deeper than any file of the engine's formats nests. The tree is read without recursion, but
// what takes it afterwards (copies, comparisons, conversions for scripts, writing) recurses
// once a level.
constexpr size_t kDeepestContainer = 512;

// Builds the tree while expat walks the document. Containers are open on a stack; each finished
// value is stored into the container on top (under the pending key for a dictionary).
struct Builder {
    struct Open {
        Element element;
        Value value;
        std::string key;  // a dictionary's key waiting for its value
        bool hasKey = false;
    };

    // Borrowed from parsePropertyList, which creates and frees it; fail() needs it to stop the
    // parse.
    XML_Parser parser = nullptr;
    std::vector<Open> stack;
    // Holds at most one entry, because start() refuses any element inside a scalar.
    std::vector<Element> scalars;  // the scalar element being read, if any
    std::string text;
    Value result;
    bool haveResult = false;
    std::string error;

    // Stopping with XML_FALSE makes the abort final, so XML_Parse reports an error. Expat may
    // still deliver a callback after the stop, such as the end of an empty element, so only the
    // first reason is kept.
    void fail(const std::string& reason) {
        if (error.empty()) error = reason;
        XML_StopParser(parser, XML_FALSE);
    }

    // Takes a finished scalar or a closed container. With no container open the value is the
    // document's root, and there can be only one.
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
            // A key repeated in the same dictionary replaces the earlier value. Clearing hasKey
            // afterwards makes the next value need a key of its own.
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
        case Element::Array:
            // Checked before the push, so 512 containers may be open at once and the 513th is
            // refused.
            if (stack.size() >= kDeepestContainer)
                return fail("containers nested deeper than " + std::to_string(kDeepestContainer) + " are refused");
            stack.push_back({e, e == Element::Dict ? Value(ValueMap()) : Value(ValueVector()), {}, false});
            break;
        case Element::Other:
            fail(std::string("unknown element <") + name + ">");
            break;
        default:
            scalars.push_back(e);
            // Starting empty lets an element without text, such as <string/>, give an empty string
            // and not the text of the scalar before it.
            text.clear();
            break;
        }
    }

    // The element's name is not needed, since expat has already matched the tags: an open scalar
    // is what closes, otherwise the top container. At </plist> both are empty and nothing happens.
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
            // Taken off the stack before storing, so that store() sees the enclosing container on
            // top. In <dict><key>a</key><array/></dict> the array is popped and stored under "a",
            // then the dictionary is popped and becomes the result.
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
        // Expat may split one run of text over several calls, hence the append. Text outside a
        // scalar, such as the indentation between elements, is dropped.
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
    // Set before parsing starts, because a callback may call fail(). The callbacks also hold the
    // builder's address, so it must stay in place until the parse ends.
    builder.parser = parser;
    XML_SetUserData(parser, &builder);
    XML_SetElementHandler(parser, Builder::onStart, Builder::onEnd);
    XML_SetCharacterDataHandler(parser, Builder::onText);
    // expat takes an int length: feed larger documents in pieces.
    bool ok = true;
    size_t done = 0;
    // The body runs once even for a length of 0, so expat gets its final call and reports the
    // empty document as an error.
    do {
        // With pieces of at most 1073741823 bytes, a document of 2147483648 bytes goes in as two
        // full pieces and one of 2, and only the third is marked last.
        const size_t piece = std::min<size_t>(length - done, INT_MAX / 2);
        const bool last = done + piece == length;
        if (XML_Parse(parser, xml ? xml + done : "", static_cast<int>(piece), last) != XML_STATUS_OK) {
            ok = false;
            break;
        }
        done += piece;
    } while (done < length);
    // A reason set by the builder takes precedence, as expat would only say that parsing was
    // aborted. The message and line number must be fetched before the parser is freed.
    if (!ok && builder.error.empty()) {
        builder.error = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
                        std::to_string(XML_GetCurrentLineNumber(parser));
    }
    XML_ParserFree(parser);
    // Well-formed XML can still hold nothing, as <plist/> does.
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
    // An empty file is indistinguishable from an unreadable one here and is logged the same way.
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
    // A null value was already logged by readFile, so only a wrong top-level type is reported
    // here.
    if (!value.isNull()) log("Property list \"%s\": the top level is not a dictionary", filename.c_str());
    return {};
}

ValueVector readPropertyListArray(const std::string& filename) {
    Value value = readFile(filename);
    if (value.getType() == Value::Type::VECTOR) return std::move(value.asValueVector());
    if (!value.isNull()) log("Property list \"%s\": the top level is not an array", filename.c_str());
    return {};
}

// ---------------------------------------------------------------------------------------------
// Writing

namespace {

// Quotes need no escaping because the text is placed only between tags, not in attributes.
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

// Seventeen significant digits are enough for any finite double to read back exactly, at the cost
// of longer text: 0.1 is written as 0.10000000000000001.
std::string numberText(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

void writeValue(std::string& out, const Value& value, int depth);

// Serves both string and int keys; keyText turns a key into the text to write. The entries point
// at the map's own values, so nothing is copied but the map must not change meanwhile.
template <class Map, class KeyText>
void writeDictionary(std::string& out, const Map& map, int depth, KeyText keyText) {
    std::vector<std::pair<std::string, const Value*>> entries;
    // A null value is skipped together with its key, since a <key> with nothing after it would be
    // refused when read back.
    for (const auto& entry : map)
        if (!entry.second.isNull()) entries.emplace_back(keyText(entry.first), &entry.second);
    // The order is that of the texts, so the int keys 2 and 10 come out as "10", then "2".
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const std::string indent(size_t(depth), '\t');
    out += indent + "<dict>\n";
    for (const auto& [key, value] : entries) {
        out += indent + "\t<key>";
        escapeInto(out, key);
        out += "</key>\n";
        writeValue(out, *value, depth + 1);
    }
    out += indent + "</dict>\n";
}

void writeValue(std::string& out, const Value& value, int depth) {
    const std::string indent(size_t(depth), '\t');
    switch (value.getType()) {
    case Value::Type::NONE: return;
    case Value::Type::BOOLEAN: out += indent + (value.asBool() ? "<true/>\n" : "<false/>\n"); return;
    case Value::Type::BYTE:
    case Value::Type::INTEGER:
    case Value::Type::UNSIGNED: out += indent + "<integer>" + value.asString() + "</integer>\n"; return;
    case Value::Type::FLOAT:
    case Value::Type::DOUBLE: out += indent + "<real>" + numberText(value.asDouble()) + "</real>\n"; return;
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
    case Value::Type::MAP:
        writeDictionary(out, value.asValueMap(), depth, [](const std::string& key) { return key; });
        return;
    case Value::Type::INT_KEY_MAP:
        writeDictionary(out, value.asIntKeyMap(), depth, [](int key) { return std::to_string(key); });
        return;
    }
}

} // namespace

// A null root leaves <plist> empty, which parsePropertyList reads back as a null Value with the
// error "no value".
std::string writePropertyList(const Value& root) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    writeValue(out, root, 0);
    out += "</plist>\n";
    return out;
}

} // namespace tavik2d
