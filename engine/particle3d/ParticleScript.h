// The block structure of particle scripts and their material files (named blocks in braces that
// hold attribute lines and more blocks), and reading the attributes' values.
#pragma once

#include "engine/base/Vec.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace tavik2d {
namespace particlescript {

// An attribute: the words of one line (its name first), outside braces.
struct Statement {
    std::vector<std::string> words;
    int line = 0;
};

// A block: the words before its opening brace (its kind, then its type or name), what it holds.
struct Block {
    std::vector<std::string> header;
    int line = 0;
    std::vector<Statement> attributes;
    std::vector<Block> blocks;
};

// Blocks nest at most this deep; deeper ones are left out of the tree (listed in cut).
constexpr int kMaxDepth = 32;

// The blocks and attributes of the text ("//" starts a comment to the end of the line), all
// held by top. False (with the reason) when the braces do not pair up. Each outermost block
// nested too deep is listed in cut by its header and line, without what it holds.
bool parse(const std::string& text, Block& top, std::string& why, std::vector<Block>& cut);
// The same for a file: false, logged as not being a file of that kind, when its braces do not
// pair up; blocks nested too deep are logged at their lines.
bool parseFile(const std::string& path, const char* kind, Block& top);

// Says what a file holds that the reader does not take, naming the file and the line, and reads
// attributes' values, saying so when they are not of their form.
class Reading {
public:
    explicit Reading(std::string file) : _file(std::move(file)) {}

    void leftOut(int line, const std::string& what) const;
    void blockLeftOut(const Block& block, const std::string& inside) const;
    void attributeLeftOut(const Statement& s, const std::string& inside) const;
    static std::string joined(const std::vector<std::string>& words);

    // From `least` to `count` numbers after the name (a float's finite values) into out; false,
    // logged, otherwise.
    bool numbers(const Statement& s, size_t least, size_t count, float* out) const;
    bool number(const Statement& s, float& out) const { return numbers(s, 1, 1, &out); }
    bool vec3(const Statement& s, Vec3& out) const;
    // true or false (also on or off).
    bool flag(const Statement& s, bool& out) const;
    // A word from the list.
    bool oneOf(const Statement& s, std::initializer_list<const char*> words, std::string& out) const;

private:
    std::string _file;
};

} // namespace particlescript
} // namespace tavik2d
