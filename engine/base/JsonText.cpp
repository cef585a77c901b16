// Parsing JSON text from files and peers, cut at the nesting bound.
#include "engine/base/JsonText.h"

#include <cstring>

namespace tavik2d {

size_t jsonDepthCut(const char* text, size_t length, size_t limit) {
    size_t depth = 0;
    bool inString = false;
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i;  // the escaped character cannot end the string
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return i;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return length;
}

rapidjson::Document& parseJson(rapidjson::Document& document, const char* text, size_t length) {
    return document.Parse(text, jsonDepthCut(text, length));
}

rapidjson::Document& parseJson(rapidjson::Document& document, const std::string& text) {
    return parseJson(document, text.c_str(), text.size());
}

rapidjson::Document& parseJson(rapidjson::Document& document, const char* text) {
    return parseJson(document, text, std::strlen(text));
}

} // namespace tavik2d
