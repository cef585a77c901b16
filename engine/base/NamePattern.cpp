// Name patterns parsed into a program of character tests, splits and jumps, and matched by
// stepping the set of its live states over the name (each state at most once a character).
#include "engine/base/NamePattern.h"

#include <cstdint>
#include <cstring>

namespace tavik2d {

namespace {

// Plain ASCII tests without a locale, so a byte above 127, such as part of a UTF-8 letter, is not
// a word character.
bool isWordChar(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The range from '\t' to '\r' covers codes 9 to 13: tab, line feed, vertical tab, form feed and
// carriage return.
bool isSpaceChar(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// -1 marks a character that is no hex digit; escape() turns it into an error and the "xdigit" set
// tests for it.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

using CharSet = std::bitset<256>;

// Runs the test once for each byte value, so matching a class later costs one bit lookup however
// the class was written. A plain function pointer is enough because the lambdas passed in capture
// nothing.
CharSet setOf(bool (*test)(unsigned char)) {
    CharSet set;
    for (int c = 0; c < 256; ++c)
        if (test(static_cast<unsigned char>(c))) set.set(static_cast<size_t>(c));
    return set;
}

// The set of a class escape (d, D, w, W, s, S); false for another letter.
bool classEscape(char letter, CharSet* set) {
    switch (letter) {
    case 'd': case 'D': *set = setOf([](unsigned char c) { return c >= '0' && c <= '9'; }); break;
    case 'w': case 'W': *set = setOf(isWordChar); break;
    case 's': case 'S': *set = setOf(isSpaceChar); break;
    default: return false;
    }
    // An upper-case letter means the complement over all 256 byte values, so \D also takes control
    // bytes and those above 127.
    if (letter >= 'A' && letter <= 'Z') set->flip();
    return true;
}

// The sets a class may name as [:name:].
bool namedSet(const std::string& name, CharSet* set) {
    static const struct {
        const char* name;
        bool (*test)(unsigned char);
    } sets[] = {
        {"alnum", [](unsigned char c) { return isWordChar(c) && c != '_'; }},
        {"alpha", [](unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }},
        {"blank", [](unsigned char c) { return c == ' ' || c == '\t'; }},
        {"cntrl", [](unsigned char c) { return c < 32 || c == 127; }},
        {"digit", [](unsigned char c) { return c >= '0' && c <= '9'; }},
        {"d", [](unsigned char c) { return c >= '0' && c <= '9'; }},
        {"graph", [](unsigned char c) { return c > 32 && c < 127; }},
        {"lower", [](unsigned char c) { return c >= 'a' && c <= 'z'; }},
        {"print", [](unsigned char c) { return c >= 32 && c < 127; }},
        {"punct", [](unsigned char c) { return c > 32 && c < 127 && !isWordChar(c); }},
        {"space", isSpaceChar},
        {"s", isSpaceChar},
        {"upper", [](unsigned char c) { return c >= 'A' && c <= 'Z'; }},
        {"w", isWordChar},
        {"xdigit", [](unsigned char c) { return hexValue(static_cast<char>(c)) >= 0; }},
    };
    // Names are compared exactly, case included; an unknown one returns false with *set untouched.
    for (const auto& s : sets) {
        if (name == s.name) {
            *set = setOf(s.test);
            return true;
        }
    }
    return false;
}

} // namespace

// Parses a pattern into a tree, then lays the tree out as the pattern's program.
struct NamePatternCompiler {
    // Begin, End and the two boundaries test a position and read no character; Char, Any and Class
    // read exactly one. Empty is what an alternative with no terms becomes, as in "a|".
    enum class Kind { Empty, Char, Any, Class, Begin, End, WordBoundary, NotWordBoundary, Concat, Alternate, Repeat };
    struct Tree {
        explicit Tree(Kind k) : kind(k) {}
        Kind kind;
        unsigned char c = 0;
        int set = 0;               // Class: the index of its set
        int min = 0, max = 0;      // Repeat: the counts; max -1 for no bound
        std::vector<int> parts;    // Concat, Alternate: the parts; Repeat: the one repeated
    };

    // Deep enough for any name a game gives; the parser recurses once per open group.
    static constexpr int kDeepestGroup = 128;
    // Counted repeats of repeats could make the layout take long before its length shows.
    static constexpr long kMostLayoutSteps = 100000;
    static constexpr int kLargestCount = 100000;

    // Both references are held, not copied, so the pattern text and the target must outlive the
    // compiler. The constructor of NamePattern uses it as a temporary within one statement, which
    // keeps to that.
    const std::string& text;
    NamePattern& out;
    // The parse cursor, a byte index into text. Parsing functions leave it just after what they
    // read.
    size_t at = 0;
    // Trees name their parts by index here, as pointers would break when the vector grows. A part
    // is added before the tree that holds it.
    std::vector<Tree> trees;
    std::string error;
    long layoutSteps = 0;

    NamePatternCompiler(const std::string& pattern, NamePattern& target) : text(pattern), out(target) {}

    // Keeps the first error only, since later ones tend to follow from it. It returns false so
    // that a bool function can return the call directly; functions that give a tree index add ",
    // -1".
    bool fail(const std::string& why) {
        if (error.empty()) error = why;
        return false;
    }
    bool more() const { return at < text.size(); }
    // Call only while more() holds.
    char peek() const { return text[at]; }

    int add(Tree tree) {
        trees.push_back(std::move(tree));
        return static_cast<int>(trees.size()) - 1;
    }
    // The set goes straight into the target while parsing is still under way, which is why
    // compile() clears _classes when a later part of the pattern fails.
    int addSet(const CharSet& set) {
        out._classes.push_back(set);
        Tree tree(Kind::Class);
        tree.set = static_cast<int>(out._classes.size()) - 1;
        return add(tree);
    }
    int addChar(unsigned char c) {
        Tree tree(Kind::Char);
        tree.c = c;
        return add(tree);
    }

    // ---- parsing

    // Alternatives separated by "|"; -1 on an error.
    int disjunction(int depth) {
        // Depth grows by one for each open group, so this check bounds the recursion through
        // alternative(), term() and atom() before the call stack is at risk.
        if (depth > kDeepestGroup) return fail("groups nested too deep"), -1;
        Tree alternatives(Kind::Alternate);
        while (true) {
            const int part = alternative(depth);
            if (part < 0) return -1;
            alternatives.parts.push_back(part);
            // alternative() stops at '|', at ')' or at the end. Only '|' is consumed here; a ')'
            // is left for atom(), which opened the group, or for compile(), which reports it as
            // unmatched.
            if (!more() || peek() != '|') break;
            ++at;
        }
        // A single alternative is passed up as it is, so a pattern without '|' gets no split or
        // jump.
        return alternatives.parts.size() == 1 ? alternatives.parts[0] : add(std::move(alternatives));
    }

    int alternative(int depth) {
        Tree sequence(Kind::Concat);
        while (more() && peek() != '|' && peek() != ')') {
            const int term = this->term(depth);
            if (term < 0) return -1;
            sequence.parts.push_back(term);
        }
        // Nothing before the '|', ')' or end is valid and matches the empty string: "(a|)" takes
        // "a" or nothing.
        if (sequence.parts.empty()) return add(Tree(Kind::Empty));
        return sequence.parts.size() == 1 ? sequence.parts[0] : add(std::move(sequence));
    }

    // Reads a repeat's counts at "{"; false (the position kept) when what follows is no count.
    bool counts(int* min, int* max) {
        size_t i = at + 1;
        auto number = [&](int* value) {
            const size_t first = i;
            long n = 0;
            while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
                // Clamping at 100001 keeps a long run of digits from overflowing, yet leaves the
                // value over the limit so that term() still refuses it.
                n = std::min<long>(n * 10 + (text[i] - '0'), kLargestCount + 1L);
                ++i;
            }
            *value = static_cast<int>(n);
            return i > first;
        };
        // The lower count is required, so "{,3}" is no count. "{3}" gives 3 and 3, "{3,}" gives 3
        // and -1, "{3,5}" gives 3 and 5.
        if (!number(min)) return false;
        *max = *min;
        if (i < text.size() && text[i] == ',') {
            ++i;
            if (!number(max)) *max = -1;
        }
        if (i >= text.size() || text[i] != '}') return false;
        // The cursor moves only once the closing brace is found, which is what keeps the position
        // on failure.
        at = i + 1;
        return true;
    }

    // A repeat's counts when one follows: true and the counts set; false when none follows, or
    // (the error set) when a "{" holds no count.
    bool quantifier(int* min, int* max) {
        if (!more()) return false;
        switch (peek()) {
        case '*': *min = 0, *max = -1; ++at; break;
        case '+': *min = 1, *max = -1; ++at; break;
        case '?': *min = 0, *max = 1; ++at; break;
        case '{':
            if (!counts(min, max)) return fail("a '{' without a count");
            break;
        default: return false;
        }
        if (more() && peek() == '?') ++at;  // lazy: the same whole matches
        return true;
    }

    int term(int depth) {
        const char c = peek();
        bool assertion = false;
        int atom = -1;
        // Assertions are taken here and not in atom() so that a repeat directly after one can be
        // refused, as in "^*". Inside a group they pass as an ordinary atom, so "(^)*" is
        // accepted.
        if (c == '^' || c == '$') {
            ++at;
            atom = add(Tree(c == '^' ? Kind::Begin : Kind::End));
            assertion = true;
        } else if (c == '\\' && at + 1 < text.size() && (text[at + 1] == 'b' || text[at + 1] == 'B')) {
            atom = add(Tree(text[at + 1] == 'b' ? Kind::WordBoundary : Kind::NotWordBoundary));
            at += 2;
            assertion = true;
        } else {
            atom = this->atom(depth);
            if (atom < 0) return -1;
        }
        int min = 0, max = 0;
        const size_t before = at;
        // False has two meanings here: no repeat follows, and the atom stands alone, or a
        // malformed '{' was met. Only the error text tells them apart.
        if (!quantifier(&min, &max)) return error.empty() ? atom : -1;
        if (assertion) return fail("an assertion cannot repeat"), -1;
        if (min > kLargestCount || max > kLargestCount) return fail("a repeat count past 100000"), -1;
        if (max >= 0 && max < min) return fail("a repeat count range out of order"), -1;
        // A second repeat right after the first is an error: "a**" fails, while "a*?" passes
        // because quantifier() has already taken the '?' as the lazy mark.
        int again = 0, dummy = 0;
        if (quantifier(&again, &dummy) || !error.empty()) {
            at = before;
            return fail("nothing to repeat"), -1;
        }
        Tree repeat(Kind::Repeat);
        repeat.min = min;
        repeat.max = max;
        repeat.parts.push_back(atom);
        return add(std::move(repeat));
    }

    int atom(int depth) {
        const char c = text[at];
        switch (c) {
        case '.': {
            ++at;
            return add(Tree(Kind::Any));
        }
        case '(': {
            ++at;
            // At this point the cursor is on the '?'. "(?:" is skipped and then treated like a
            // plain "(", since groups capture nothing here.
            if (more() && peek() == '?') {
                if (at + 1 < text.size() && text[at + 1] == ':') {
                    at += 2;
                } else {
                    return fail("look-aheads and named groups are not matched"), -1;
                }
            }
            const int inner = disjunction(depth + 1);
            if (inner < 0) return -1;
            if (!more() || peek() != ')') return fail("a group is not closed"), -1;
            ++at;
            return inner;
        }
        case ')': return fail("a ')' closes no group"), -1;
        case '[': return characterClass();
        case '*': case '+': case '?': return fail("nothing to repeat"), -1;
        // A '{' in the place of an atom is an error either way; counts() is called only to choose
        // the message.
        case '{': {
            int min = 0, max = 0;
            return fail(counts(&min, &max) ? "nothing to repeat" : "a '{' without a count"), -1;
        }
        case '\\': {
            ++at;
            CharSet set;
            // Class escapes are tried first, as escape() would take the 'd' of "\d" for a literal
            // letter. "\b" and "\B" do not get this far, because term() handles them.
            if (more() && classEscape(peek(), &set)) {
                ++at;
                return addSet(set);
            }
            unsigned char escaped = 0;
            if (!escape(&escaped)) return -1;
            return addChar(escaped);
        }
        default:
            ++at;
            return addChar(static_cast<unsigned char>(c));
        }
    }

    // The character of an escape after its backslash (class escapes aside); false on an error.
    bool escape(unsigned char* out) {
        if (!more()) return fail("a '\\' ends the pattern");
        const char c = text[at++];
        switch (c) {
        case 't': *out = '\t'; return true;
        case 'n': *out = '\n'; return true;
        case 'v': *out = '\v'; return true;
        case 'f': *out = '\f'; return true;
        case 'r': *out = '\r'; return true;
        // "\0" is the zero byte, but a digit after it is refused so that "\01" is not read as a
        // zero byte followed by '1'.
        case '0':
            if (more() && peek() >= '0' && peek() <= '9') return fail("back-references are not matched");
            *out = 0;
            return true;
        // A control letter is its code modulo 32, which ignores case: 'A' is 65 and 'a' is 97, and
        // both give 1.
        case 'c':
            if (more() && ((peek() >= 'a' && peek() <= 'z') || (peek() >= 'A' && peek() <= 'Z'))) {
                *out = static_cast<unsigned char>(text[at++] % 32);
                return true;
            }
            return fail("'\\c' without a letter");
        case 'x': case 'u': {
            const size_t digits = c == 'x' ? 2 : 4;
            if (at + digits > text.size()) return fail("a character code is cut short");
            int value = 0;
            for (size_t k = 0; k < digits; ++k) {
                const int h = hexValue(text[at + k]);
                if (h < 0) return fail("a character code is not hexadecimal");
                value = value * 16 + h;
            }
            if (value > 255) return fail("a character code past \\u00FF (names are matched byte by byte)");
            at += digits;
            *out = static_cast<unsigned char>(value);
            return true;
        }
        // Another character stands for itself, which is how "\." or "\[" names a character that is
        // otherwise special.
        default:
            if (c >= '1' && c <= '9') return fail("back-references are not matched");
            *out = static_cast<unsigned char>(c);
            return true;
        }
    }

    // "[...]" at the bracket.
    int characterClass() {
        ++at;
        bool negated = false;
        if (more() && peek() == '^') {
            negated = true;
            ++at;
        }
        CharSet set;
        // One item: a character (true, *c set) or a set (false, *items set); -1 on an error.
        auto item = [&](unsigned char* c, CharSet* items) -> int {
            const char first = text[at];
            // The cursor is on a '[' inside the class. Only "[.", "[=" and "[:" are special there;
            // otherwise an inner '[' is an ordinary character.
            if (first == '[' && at + 1 < text.size() && (text[at + 1] == '.' || text[at + 1] == '=')) {
                return fail("collating elements are not matched"), -1;
            }
            if (first == '[' && at + 1 < text.size() && text[at + 1] == ':') {
                const size_t end = text.find(":]", at + 2);
                if (end == std::string::npos) return fail("a [: set is not closed"), -1;
                if (!namedSet(text.substr(at + 2, end - at - 2), items)) return fail("an unknown [: set"), -1;
                at = end + 2;
                return 0;
            }
            if (first == '\\') {
                ++at;
                if (more() && classEscape(peek(), items)) {
                    ++at;
                    return 0;
                }
                // Inside a class "\b" is the backspace character, not a word boundary.
                if (more() && peek() == 'b') {
                    ++at;
                    *c = '\b';
                    return 1;
                }
                if (more() && peek() == 'B') return fail("'\\B' inside a class"), -1;
                return escape(c) ? 1 : -1;
            }
            ++at;
            *c = static_cast<unsigned char>(first);
            return 1;
        };
        while (true) {
            if (!more()) return fail("a class is not closed"), -1;
            // A ']' closes the class even as its first character, so a literal one must be
            // escaped. "[]" is therefore an empty set that matches nothing, and "[^]" takes any
            // byte, line breaks included.
            if (peek() == ']') {
                ++at;
                break;
            }
            unsigned char low = 0;
            CharSet items;
            const int kind = item(&low, &items);
            if (kind < 0) return -1;
            if (kind == 0) {
                set |= items;
                // A '-' straight after a set is accepted only just before the closing bracket,
                // where it is a literal: "[\d-]" passes, "[\d-z]" is an error.
                if (at + 1 < text.size() && peek() == '-' && text[at + 1] != ']') return fail("a range of a set");
                continue;
            }
            // A '-' makes a range only when something other than ']' follows, so "[a-]" holds 'a'
            // and '-', and "[a-c]" holds three letters.
            if (at + 1 < text.size() && peek() == '-' && text[at + 1] != ']') {
                ++at;
                unsigned char high = 0;
                const int end = item(&high, &items);
                if (end < 0) return -1;
                if (end == 0) return fail("a range of a set");
                if (high < low) return fail("a class range out of order");
                // The counter is an int because an unsigned char would wrap from 255 to 0 and
                // never pass a high end of 255.
                for (int k = low; k <= high; ++k) set.set(static_cast<size_t>(k));
            } else {
                set.set(low);
            }
        }
        // Flipped only after the whole class is read, so "[^a-z_]" excludes the range and the
        // underscore together.
        if (negated) set.flip();
        return addSet(set);
    }

    // ---- layout

    bool emit(NamePattern::Instruction instruction) {
        // The final Match counts towards this limit too.
        if (out._program.size() >= NamePattern::kLongestProgram) return fail("the pattern's repeats make it too large");
        out._program.push_back(instruction);
        return true;
    }

    bool layOut(int index) {
        // Counts visits to trees, not instructions, across the whole layout.
        // "(?:(?:){1000}){1000}" would visit a million empty trees and emit nothing, so the length
        // check in emit() alone would not stop it.
        if (++layoutSteps > kMostLayoutSteps) return fail("the pattern's repeats make it too large");
        using Op = NamePattern::Op;
        // Instructions still to be patched are remembered by index, since emit() may move the
        // vector's storage. The tree reference below stays valid because no tree is added during
        // layout.
        auto& program = out._program;
        const Tree& tree = trees[static_cast<size_t>(index)];
        switch (tree.kind) {
        case Kind::Empty: return true;
        case Kind::Char: return emit({Op::Char, tree.c});
        case Kind::Any: return emit({Op::Any});
        case Kind::Class: return emit({Op::Class, 0, tree.set});
        case Kind::Begin: return emit({Op::Begin});
        case Kind::End: return emit({Op::End});
        case Kind::WordBoundary: return emit({Op::WordBoundary});
        case Kind::NotWordBoundary: return emit({Op::NotWordBoundary});
        case Kind::Concat:
            for (int part : tree.parts)
                if (!layOut(part)) return false;
            return true;
        // Each part but the last gets a split before it and a jump after it. "a|b" becomes 0:
        // Split 1 or 3, 1: Char a, 2: Jump 4, 3: Char b, with 4 the instruction that follows.
        case Kind::Alternate: {
            std::vector<size_t> jumps;
            for (size_t k = 0; k + 1 < tree.parts.size(); ++k) {
                const size_t split = program.size();
                if (!emit({Op::Split, 0, static_cast<int>(split + 1)}) || !layOut(tree.parts[k])) return false;
                jumps.push_back(program.size());
                if (!emit({Op::Jump})) return false;
                // The second way out of the split leads past the jump, to the start of the next
                // alternative, and is known only now.
                program[split].y = static_cast<int>(program.size());
            }
            if (!layOut(tree.parts.back())) return false;
            for (size_t jump : jumps) program[jump].x = static_cast<int>(program.size());
            return true;
        }
        case Kind::Repeat: {
            const int part = tree.parts[0];
            // The required copies are laid out in full, once per count, which is how a counted
            // repeat makes the program long. "a{0}" lays out nothing and so matches only the empty
            // string.
            for (int k = 0; k < tree.min; ++k)
                if (!layOut(part)) return false;
            // An unbounded repeat loops over one more copy. "a{2,}" becomes 0: Char a, 1: Char a,
            // 2: Split 3 or 5, 3: Char a, 4: Jump 2, and goes on at 5.
            if (tree.max < 0) {
                const size_t loop = program.size();
                if (!emit({Op::Split, 0, static_cast<int>(loop + 1)}) || !layOut(part)) return false;
                if (!emit({Op::Jump, 0, static_cast<int>(loop)})) return false;
                program[loop].y = static_cast<int>(program.size());
                return true;
            }
            // Each optional copy has its own split, and all of them leave to the same end, because
            // skipping one copy skips the rest. "a{1,3}" becomes 0: Char a, 1: Split 2 or 5, 2:
            // Char a, 3: Split 4 or 5, 4: Char a, and goes on at 5.
            std::vector<size_t> splits;
            for (int k = tree.min; k < tree.max; ++k) {
                splits.push_back(program.size());
                if (!emit({Op::Split, 0, static_cast<int>(program.size() + 1)}) || !layOut(part)) return false;
            }
            for (size_t split : splits) program[split].y = static_cast<int>(program.size());
            return true;
        }
        }
        return false;
    }

    void compile() {
        int root = disjunction(0);
        // The outermost disjunction() stops early only at a ')' that no group has opened.
        if (root >= 0 && more()) root = (fail("a ')' closes no group"), -1);
        // Match is the last instruction, so stepping to state + 1 from any other stays within the
        // program. An empty pattern is Match alone and matches only the empty name.
        if (root >= 0 && layOut(root)) emit({NamePattern::Op::Match});
        // A failed pattern keeps only its error. The empty program is what makes matches() return
        // false for it.
        if (!error.empty()) {
            out._program.clear();
            out._classes.clear();
            out._error = error;
        }
    }
};

// A malformed pattern is reported through _error; the object can still be used and matches no
// name.
NamePattern::NamePattern(const std::string& pattern) {
    NamePatternCompiler(pattern, *this).compile();
}

bool NamePattern::matches(const std::string& name) const {
    // A budget this large does not run out in practice, so the answer depends on the pattern and
    // name alone.
    size_t unbounded = SIZE_MAX;
    return matches(name, &unbounded);
}

// Matches the whole name, not a part of it. The budget drops by one for each state visited, and
// what is left stays in *budget, so one allowance can be spread over several calls.
bool NamePattern::matches(const std::string& name, size_t* budget) const {
    if (_program.empty() || *budget == 0) return false;
    const size_t length = name.size();
    std::vector<int> current, next, pending;
    // Holds the generation in which each state was last visited. Raising the generation forgets
    // the visits of the previous position without clearing the vector; the first one used is 1, so
    // the zeros here mean "not yet".
    std::vector<size_t> seen(_program.size(), 0);
    size_t generation = 0;
    // Adds the states reached from pc without reading a character, at position `at`.
    auto reach = [&](std::vector<int>& states, int pc, size_t at) {
        pending.push_back(pc);
        while (!pending.empty()) {
            const int state = pending.back();
            pending.pop_back();
            // Besides sparing repeated work, this ends loops that read nothing: in "(a*)*" the
            // jumps lead back to a split already seen at this position.
            if (seen[static_cast<size_t>(state)] == generation) continue;
            if (*budget == 0) {
                // The stack is shared by later calls, so it must be left empty here as well.
                pending.clear();
                return;
            }
            --*budget;
            seen[static_cast<size_t>(state)] = generation;
            const Instruction& in = _program[static_cast<size_t>(state)];
            const unsigned char before = at > 0 ? static_cast<unsigned char>(name[at - 1]) : 0;
            const unsigned char here = at < length ? static_cast<unsigned char>(name[at]) : 0;
            // Both ends of the name count as non-word, so "\bcat\b" matches "cat". The position
            // tests keep the placeholder zeros from being taken for characters of the name.
            const bool boundary = (at > 0 && isWordChar(before)) != (at < length && isWordChar(here));
            switch (in.op) {
            case Op::Jump: pending.push_back(in.x); break;
            case Op::Split:
                pending.push_back(in.y);
                pending.push_back(in.x);
                break;
            case Op::Begin: if (at == 0) pending.push_back(state + 1); break;
            case Op::End: if (at == length) pending.push_back(state + 1); break;
            case Op::WordBoundary: if (boundary) pending.push_back(state + 1); break;
            case Op::NotWordBoundary: if (!boundary) pending.push_back(state + 1); break;
            // Character tests wait here for the next character, and Match waits for the end of the
            // name.
            default: states.push_back(state); break;
            }
        }
    };
    ++generation;
    reach(current, 0, 0);
    // Stops early once no state is alive, as nothing later in the name could revive one.
    for (size_t at = 0; at < length && !current.empty() && *budget > 0; ++at) {
        const unsigned char c = static_cast<unsigned char>(name[at]);
        ++generation;
        next.clear();
        for (int state : current) {
            const Instruction& in = _program[static_cast<size_t>(state)];
            bool takes = false;
            switch (in.op) {
            case Op::Char: takes = in.c == c; break;
            // A dot takes neither a line feed nor a carriage return, unlike a negated class such
            // as "[^a]".
            case Op::Any: takes = c != '\n' && c != '\r'; break;
            case Op::Class: takes = _classes[static_cast<size_t>(in.x)].test(c); break;
            // Match takes no character, so reaching it before the end does not count: pattern "a"
            // on "ab" has Match alive after 'a' and loses it at 'b'.
            default: break;
            }
            // Assertions after the character are tested at the position behind it, hence at + 1.
            if (takes) reach(next, state + 1, at + 1);
        }
        current.swap(next);
    }
    // A budget at zero means the set of states may be incomplete, so the answer is no match. A
    // caller must therefore allow at least one more than the states a match visits.
    if (*budget == 0) return false;
    for (int state : current)
        if (_program[static_cast<size_t>(state)].op == Op::Match) return true;
    return false;
}

} // namespace tavik2d
