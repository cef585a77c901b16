// Parsing JSON text from files and peers, cut at the nesting bound.
#include "engine/base/JsonText.h"

#include <rapidjson/encodedstream.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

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

namespace {

// Hands the events of the values at most `limit` deep to the document; a deeper array or object
// becomes one null there.
class DepthCutHandler {
public:
    DepthCutHandler(rapidjson::Document& document, size_t limit) : _document(document), _limit(limit) {}

    bool Null() { return _skipped ? true : _document.Null(); }
    bool Bool(bool b) { return _skipped ? true : _document.Bool(b); }
    bool Int(int i) { return _skipped ? true : _document.Int(i); }
    bool Uint(unsigned u) { return _skipped ? true : _document.Uint(u); }
    bool Int64(int64_t i) { return _skipped ? true : _document.Int64(i); }
    bool Uint64(uint64_t u) { return _skipped ? true : _document.Uint64(u); }
    bool Double(double d) { return _skipped ? true : _document.Double(d); }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool copy) {
        return _skipped ? true : _document.RawNumber(text, length, copy);
    }
    bool String(const char* text, rapidjson::SizeType length, bool copy) {
        return _skipped ? true : _document.String(text, length, copy);
    }
    bool Key(const char* text, rapidjson::SizeType length, bool copy) {
        return _skipped ? true : _document.Key(text, length, copy);
    }
    bool StartObject() { return open() ? _document.StartObject() : true; }
    bool EndObject(rapidjson::SizeType members) { return close() ? _document.EndObject(members) : true; }
    bool StartArray() { return open() ? _document.StartArray() : true; }
    bool EndArray(rapidjson::SizeType elements) { return close() ? _document.EndArray(elements) : true; }

private:
    // Whether the container that opens goes to the document.
    bool open() {
        if (_skipped) {
            ++_skipped;
            return false;
        }
        if (_depth < _limit) {
            ++_depth;
            return true;
        }
        _skipped = 1;
        return false;
    }
    // Whether the container that closes went to the document; the outermost skipped one leaves
    // its null.
    bool close() {
        if (_skipped) {
            if (--_skipped == 0) _document.Null();
            return false;
        }
        --_depth;
        return true;
    }

    rapidjson::Document& _document;
    size_t _limit;
    size_t _depth = 0;
    size_t _skipped = 0;  // how deep inside a cut container the text is
};

} // namespace

rapidjson::Document& parseJsonCutDeep(rapidjson::Document& document, const std::string& text, size_t limit) {
    bool parsed = false;
    // The iterative parser keeps its own stack on the heap: deep text costs no call stack.
    auto generate = [&](rapidjson::Document& target) {
        DepthCutHandler handler(target, limit);
        rapidjson::Reader reader;
        rapidjson::MemoryStream bytes(text.data(), text.size());
        rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> stream(bytes);
        parsed = !reader.Parse<rapidjson::kParseIterativeFlag>(stream, handler).IsError();
        return parsed;
    };
    document.Populate(generate);
    // A text that is not JSON: the plain parse gives the document its error.
    if (!parsed) parseJson(document, text);
    return document;
}

} // namespace tavik2d
