// Parsing JSON text that comes from files and peers, with a bound on its nesting.
#pragma once

#include <rapidjson/document.h>

#include <cstddef>
#include <string>

namespace tavik2d {

// Deeper than any file of the engine's formats or any request nests: the parser and the readers
// that walk a document recursively use stack in proportion to the depth, so deeper text would
// end the process instead of failing to read.
inline constexpr size_t kMaxJsonDepth = 512;

// The offset of the bracket that opens an array or object deeper than the limit (brackets inside
// strings do not count); the text's length when there is none.
size_t jsonDepthCut(const char* text, size_t length, size_t limit = kMaxJsonDepth);

// Parses the text into the document like Document::Parse; a text nested too deep is read only up
// to the bracket past the limit, so it fails with the parse error found there.
rapidjson::Document& parseJson(rapidjson::Document& document, const char* text, size_t length);
rapidjson::Document& parseJson(rapidjson::Document& document, const std::string& text);
// The same for a text that ends at its first zero byte.
rapidjson::Document& parseJson(rapidjson::Document& document, const char* text);

// Parses the text into the document, every array or object nested deeper than the limit read as
// null, so a file whose readers stop at a depth of their own loads whole up to there. A text that
// is not JSON fails with its parse error, as parseJson does.
rapidjson::Document& parseJsonCutDeep(rapidjson::Document& document, const std::string& text,
                                      size_t limit = kMaxJsonDepth);

// The member of that name when the value is an object that has one; else null.
inline const rapidjson::Value* jsonMember(const rapidjson::Value& object, const char* name) {
    if (!object.IsObject()) return nullptr;
    auto it = object.FindMember(name);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

} // namespace tavik2d
