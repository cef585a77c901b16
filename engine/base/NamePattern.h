// Name patterns: the regular expressions that find nodes by name, matched in time that grows
// with the pattern's size times the name's length, never more.
#pragma once

#include <bitset>
#include <cstddef>
#include <string>
#include <vector>

namespace tavik2d {

// A pattern in the ECMAScript form, matched against a whole name: literals, ".", classes with
// ranges, negation and [:name:] sets, the escapes \d \D \w \W \s \S \t \n \v \f \r \0 \xHH \uHHHH
// \cX, the assertions ^ $ \b \B, groups "(...)" and "(?:...)", "|", and the repeats "*", "+",
// "?", "{n}", "{n,}" and "{n,m}" (lazy or not, which makes no difference to a whole match).
//
// It runs as a set of states stepped over the name's characters, so a pattern such as "(a*)*b"
// costs no more on a long name of a's than a plain one. Back-references and look-aheads cannot be
// matched that way: a pattern with one is invalid, as is one whose counted repeats would make
// its program longer than kLongestProgram.
class NamePattern {
public:
    static constexpr size_t kLongestProgram = 4096;

    explicit NamePattern(const std::string& pattern);

    bool isValid() const { return _error.empty(); }
    // Why the pattern is invalid; empty for a valid one.
    const std::string& error() const { return _error; }
    // Whether the whole name matches; never for an invalid pattern.
    bool matches(const std::string& name) const;
    // The same, within a budget of steps (each state the pattern reaches at a character costs
    // one) shared by the matches of one search: *budget is lowered by what this match took, and
    // is 0, with false, once it ran out, so that a search over many names is bounded as a whole.
    bool matches(const std::string& name, size_t* budget) const;

    enum class Op : unsigned char { Char, Any, Class, Split, Jump, Begin, End, WordBoundary, NotWordBoundary, Match };
    struct Instruction {
        Op op;
        unsigned char c = 0;
        int x = 0;  // Jump: the target; Split: the first target; Class: the class's index
        int y = 0;  // Split: the second target
    };

private:
    std::vector<Instruction> _program;
    std::vector<std::bitset<256>> _classes;
    std::string _error;

    friend struct NamePatternCompiler;
};

} // namespace tavik2d
