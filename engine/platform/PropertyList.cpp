// Property-list reading: an expat parse that builds Values on an explicit stack.
#include "engine/platform/PropertyList.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

#include <expat.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tavik2d {

namespace {

// One open <dict> or <array>; a dict remembers the key its next value goes under.
struct Container {
    Value value;
    std::string pendingKey;
};

struct Parser {
    XML_Parser xml = nullptr;
    std::vector<Container> open;
    std::string text;
    bool collecting = false;
    bool haveRoot = false;
    bool failed = false;
    Value root;

    void add(Value&& value) {
        if (open.empty()) {
            if (!haveRoot) {
                root = std::move(value);
                haveRoot = true;
            }
            return;
        }
        Container& top = open.back();
        if (top.value.getType() == Value::Type::MAP) {
            top.value.asValueMap()[top.pendingKey] = std::move(value);
            top.pendingKey.clear();
        } else {
            top.value.asValueVector().push_back(std::move(value));
        }
    }
};

bool is(const char* name, const char* wanted) { return std::strcmp(name, wanted) == 0; }

void XMLCALL startElement(void* data, const char* name, const char**) {
    auto* p = static_cast<Parser*>(data);
    p->text.clear();
    p->collecting = false;
    if (is(name, "dict")) {
        p->open.push_back({Value(ValueMap()), {}});
    } else if (is(name, "array")) {
        p->open.push_back({Value(ValueVector()), {}});
    } else if (is(name, "key") || is(name, "string") || is(name, "integer") || is(name, "real") ||
               is(name, "date") || is(name, "data")) {
        p->collecting = true;
    }
}

void XMLCALL endElement(void* data, const char* name) {
    auto* p = static_cast<Parser*>(data);
    const bool collected = p->collecting;
    p->collecting = false;
    if (is(name, "dict") || is(name, "array")) {
        if (p->open.empty()) return;
        Value finished = std::move(p->open.back().value);
        p->open.pop_back();
        p->add(std::move(finished));
    } else if (is(name, "key")) {
        if (!p->open.empty()) p->open.back().pendingKey = p->text;
    } else if (is(name, "integer") && collected) {
        const long long n = std::strtoll(p->text.c_str(), nullptr, 10);
        p->add(Value(static_cast<int>(n < INT_MIN ? INT_MIN : n > INT_MAX ? INT_MAX : n)));
    } else if (is(name, "real") && collected) {
        p->add(Value(std::strtod(p->text.c_str(), nullptr)));
    } else if (is(name, "true")) {
        p->add(Value(true));
    } else if (is(name, "false")) {
        p->add(Value(false));
    } else if (collected) {
        p->add(Value(p->text));
    }
    p->text.clear();
}

void XMLCALL characters(void* data, const char* s, int len) {
    auto* p = static_cast<Parser*>(data);
    if (p->collecting) p->text.append(s, static_cast<size_t>(len));
}

} // namespace

bool parsePropertyList(const char* text, size_t size, Value* out) {
    if (!out) return false;
    *out = Value();
    if (!text || size == 0 || size > static_cast<size_t>(INT_MAX)) return false;
    Parser parser;
    parser.xml = XML_ParserCreate(nullptr);
    if (!parser.xml) return false;
    XML_SetUserData(parser.xml, &parser);
    XML_SetElementHandler(parser.xml, startElement, endElement);
    XML_SetCharacterDataHandler(parser.xml, characters);
    const bool ok = XML_Parse(parser.xml, text, static_cast<int>(size), 1) != XML_STATUS_ERROR;
    XML_ParserFree(parser.xml);
    if (!ok || !parser.haveRoot) return false;
    *out = std::move(parser.root);
    return true;
}

ValueMap readPropertyListMapFromText(const std::string& text) {
    Value value;
    if (!parsePropertyList(text.data(), text.size(), &value) || value.getType() != Value::Type::MAP) {
        log("PropertyList: the text is no property list holding a dictionary");
        return ValueMap();
    }
    return std::move(value.asValueMap());
}

ValueMap readPropertyListMap(const std::string& filename) {
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(filename);
    const std::string text = fullPath.empty() ? std::string() : files->getStringFromFile(fullPath);
    Value value;
    if (text.empty() || !parsePropertyList(text.data(), text.size(), &value) ||
        value.getType() != Value::Type::MAP) {
        log("PropertyList: '%s' is no property-list file holding a dictionary", filename.c_str());
        return ValueMap();
    }
    return std::move(value.asValueMap());
}

} // namespace tavik2d
