// Reading the block structure of particle scripts and material files, and their values.
#include "engine/particle3d/ParticleScript.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace tavik2d {
namespace particlescript {

// Walks the text once, keeping the chain of open blocks in a stack whose first entry is the top. A
// finished block is moved into its parent only at its closing brace. On failure `why` is set and
// `top` stays untouched, though `cut` may already hold entries. Empty text succeeds and gives an
// empty top.
bool parse(const std::string& text, Block& top, std::string& why, std::vector<Block>& cut) {
    // The blocks open at the moment, the top first; deeper than the limit only counted.
    std::vector<Block> open(1);
    int skipped = 0;  // open blocks left out below the deepest one kept
    cut.clear();
    // The words of the last line read: an attribute, unless a brace follows (on the same line or
    // a later one) and makes them a block's header.
    Statement pending;
    bool lineEnded = false;
    auto endStatement = [&] {
        // Cleared even when no words are pending. Otherwise a blank line before "a 1" would leave
        // the flag set, and "1" would be split off as a statement of its own.
        lineEnded = false;
        if (pending.words.empty()) return;
        if (skipped == 0) open.back().attributes.push_back(std::move(pending));
        pending = Statement();
    };
    int line = 1;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            lineEnded = true;
            ++line;
            ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (c == '{') {
            // The words before the brace name the block.
            Block block;
            // A block without a header has no word to take a line from, so it reports the line of
            // its brace.
            block.line = pending.words.empty() ? line : pending.line;
            block.header = std::move(pending.words);
            pending = Statement();
            lineEnded = false;
            // The top is counted in `open`, so kMaxDepth levels below it are kept. Only the
            // outermost block past the limit goes into `cut`; blocks inside it just raise the
            // count, so that their closing braces still pair up.
            if (skipped > 0 || static_cast<int>(open.size()) > kMaxDepth) {
                if (skipped == 0) cut.push_back(std::move(block));
                ++skipped;
            } else {
                open.push_back(std::move(block));
            }
            ++i;
        } else if (c == '}') {
            // Flushes first, so that in "{ a 1 }" the attribute lands in the block being closed
            // and not in its parent.
            endStatement();
            if (skipped > 0) {
                --skipped;
            } else if (open.size() > 1) {
                // Moved out before the pop, which destroys the stack's last entry.
                Block closed = std::move(open.back());
                open.pop_back();
                open.back().blocks.push_back(std::move(closed));
            } else {
                why = "a closing brace without its opening one on line " + std::to_string(line);
                return false;
            }
            ++i;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else {
            size_t end = i;
            // A single slash stays in the word, so "a/b" is one word, while "a//b" ends at "a" and
            // the rest is a comment.
            while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) && text[end] != '{' &&
                   text[end] != '}' && !(text[end] == '/' && end + 1 < text.size() && text[end + 1] == '/'))
                ++end;
            if (lineEnded) endStatement();
            if (pending.words.empty()) pending.line = line;
            pending.words.push_back(text.substr(i, end - i));
            i = end;
        }
    }
    // The last line may end without a newline or brace, so its words are still pending here.
    endStatement();
    if (open.size() > 1 || skipped > 0) {
        why = "the block opened on line " + std::to_string(open.back().line) + " is not closed";
        return false;
    }
    top = std::move(open.front());
    return true;
}

bool parseFile(const std::string& path, const char* kind, Block& top) {
    std::string why;
    std::vector<Block> cut;
    // Blocks nested too deep do not make the file fail; they are logged below, once parsing has
    // succeeded.
    if (!parse(FileUtils::getInstance()->getStringFromFile(path), top, why, cut)) {
        log("PUParticleSystem3D: '%s' is not a %s: %s", path.c_str(), kind, why.c_str());
        return false;
    }
    const Reading reading(path);
    for (const Block& block : cut)
        reading.leftOut(block.line, "the block \"" + Reading::joined(block.header) + "\" nested deeper than " +
                                        std::to_string(kMaxDepth));
    return true;
}

void Reading::leftOut(int line, const std::string& what) const {
    log("PUParticleSystem3D: %s:%d: %s (left out)", _file.c_str(), line, what.c_str());
}

// `inside` is joined on directly after the closing quote, so a text that isn't empty has to bring
// its own leading space.
void Reading::blockLeftOut(const Block& block, const std::string& inside) const {
    leftOut(block.line, "the block \"" + joined(block.header) + "\"" + inside + " is not taken");
}

void Reading::attributeLeftOut(const Statement& s, const std::string& inside) const {
    leftOut(s.line, inside + " takes no \"" + s.words[0] + "\"");
}

std::string Reading::joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

// Slots past the numbers given keep their values: with least 2 and count 3, "size 4 5" sets out[0]
// and out[1] only, so callers can preset defaults. After a failure `out` may be partly
// overwritten.
bool Reading::numbers(const Statement& s, size_t least, size_t count, float* out) const {
    const size_t given = s.words.size() - 1;
    bool read = given >= least && given <= count;
    for (size_t i = 0; read && i < given; ++i) {
        const std::string& word = s.words[i + 1];
        char* end = nullptr;
        out[i] = std::strtof(word.c_str(), &end);
        // The whole word must be consumed, so "5px" fails, as do "nan" and "1e50", which overflows
        // to infinity.
        read = end != word.c_str() && *end == 0 && std::isfinite(out[i]);
    }
    if (!read) {
        const std::string many = least == count ? std::to_string(count)
                                                : std::to_string(least) + " to " + std::to_string(count);
        leftOut(s.line, "\"" + s.words[0] + "\" needs " + many + " finite numbers");
    }
    return read;
}

bool Reading::vec3(const Statement& s, Vec3& out) const {
    // Read into a local array so that `out` keeps its old value when a number is bad.
    float n[3];
    if (!numbers(s, 3, 3, n)) return false;
    out.set(n[0], n[1], n[2]);
    return true;
}

bool Reading::flag(const Statement& s, bool& out) const {
    // A missing or extra word gives an empty string, which matches neither choice, so `out` is
    // left as it was.
    const std::string word = s.words.size() == 2 ? s.words[1] : std::string();
    const bool on = word == "true" || word == "on", off = word == "false" || word == "off";
    if (on || off) out = on;
    else leftOut(s.line, "\"" + s.words[0] + "\" needs true or false");
    return on || off;
}

// Takes exactly one value, compared case-sensitively; `out` changes only on a match.
bool Reading::oneOf(const Statement& s, std::initializer_list<const char*> words, std::string& out) const {
    if (s.words.size() == 2) {
        for (const char* word : words) {
            if (s.words[1] == word) {
                out = word;
                return true;
            }
        }
    }
    leftOut(s.line, "\"" + joined(s.words) + "\" is not taken");
    return false;
}

} // namespace particlescript
} // namespace tavik2d
