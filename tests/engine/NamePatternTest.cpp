// Name patterns: the same whole matches as the standard library's ECMAScript expressions, with
// the patterns that need backtracking refused, and no pattern slower on a name than the name is
// long.
#include "engine/base/NamePattern.h"

#include <gtest/gtest.h>

#include <regex>

using tavik2d::NamePattern;

TEST(NamePattern, MatchesWholeNamesAsTheStandardExpressionsDo) {
    // Each pattern is tried on every name below, so a new entry on either side widens the whole
    // comparison. Matching goes byte by byte in both: the + in the last but one pattern repeats
    // just the final byte of its UTF-8 letter.
    const char* patterns[] = {
        "enemy", "item[0-9]", "item\\d+", "a.c", ".*", "a*", "(a|b)*c", "(?:ab)+", "a{2}", "a{2,}",
        "a{1,3}b", "x?y", "[^a-c]+", "[a-]+", "[]a]", "[\\w.]+", "\\W", "\\s*\\S+", "[[:alpha:]_]+[[:digit:]]*",
        "^ab$", "a^b", "ab$c", "\\bword\\b", "w\\Bo.*", "(a*)*b", "(a|aa)+", "(|a)b", "a||b", "\\.", "\\x41B",
        "\\u0041", "\\t", "[\\b]", "a}", "]", "[]a]", "[^]", "(a+?)b", "a*?b", "[a-c-e]+", "(x(y(z)?)?)?",
        "[\\x30-\\x39]+", "\\0", "é+", ".+\\.png",
    };
    const char* names[] = {
        "", "a", "b", "c", "ab", "abc", "aab", "aaab", "aaaa", "enemy", "enemy1", "item1", "item12", "item",
        "a-", "-a-", "]", "a.c", "a\nc", "word", "a word", "wo", "wor", "xy", "y", "xyz", "x", "A", "AB",
        "\t", "\b", "a,2", "a{", "a}", "a{,2}", "b-d", "ee", "\n", "éé",
        "pic.png", "AB1", "a_b9", " x", "  ",
    };
    for (const char* pattern : patterns) {
        const NamePattern ours(pattern);
        ASSERT_TRUE(ours.isValid()) << pattern << ": " << ours.error();
        // std::regex throws on a pattern it rejects, so this list can hold only patterns that both
        // sides accept.
        const std::regex standard(pattern);
        for (const char* name : names)
            EXPECT_EQ(ours.matches(name), std::regex_match(name, standard)) << "'" << pattern << "' on '" << name << "'";
    }
    // A name with a zero byte inside is matched whole, past the zero.
    EXPECT_TRUE(NamePattern("a\\0b").matches(std::string("a\0b", 3)));
    // The trailing zero is a byte of the name that the pattern does not cover. The length is
    // passed because the literal alone would end at the zero.
    EXPECT_FALSE(NamePattern("a").matches(std::string("a\0", 2)));
}

TEST(NamePattern, RefusesWhatItCannotMatchInBoundedTime) {
    // The reasons are compared word for word, so a changed message must be changed here too. The
    // two size cases differ: one asks for 100 * 100 copies of a letter, the other for 1000 to the
    // fourth power copies of an empty group, which must count towards the limit as well.
    struct Case {
        const char* pattern;
        const char* reason;
    } cases[] = {
        {"(a)\\1", "back-references are not matched"},
        {"(?=a)a", "look-aheads and named groups are not matched"},
        {"(?!a)b", "look-aheads and named groups are not matched"},
        {"(a", "a group is not closed"},
        {"a)", "a ')' closes no group"},
        {"[a", "a class is not closed"},
        {"[z-a]", "a class range out of order"},
        {"*a", "nothing to repeat"},
        {"a**", "nothing to repeat"},
        {"a{3,1}", "a repeat count range out of order"},
        {"^*", "an assertion cannot repeat"},
        {"a\\", "a '\\' ends the pattern"},
        {"\\u0100", "a character code past \\u00FF (names are matched byte by byte)"},
        {"(a{100}){100}", "the pattern's repeats make it too large"},
        {"((((){1000}){1000}){1000}){1000}", "the pattern's repeats make it too large"},
        {"[[:nothing:]]", "an unknown [: set"},
        {"a{", "a '{' without a count"},
        {"a{,2}", "a '{' without a count"},
        {"{1}", "nothing to repeat"},
        {"[[.a.]]", "collating elements are not matched"},
    };
    for (const Case& c : cases) {
        const NamePattern pattern(c.pattern);
        EXPECT_FALSE(pattern.isValid()) << c.pattern;
        EXPECT_EQ(pattern.error(), c.reason) << c.pattern;
        // A refused pattern matches nothing, even where part of it would fit the name.
        EXPECT_FALSE(pattern.matches("a")) << c.pattern;
    }
}

TEST(NamePattern, NestedRepeatsDoNotBacktrackOnLongNames) {
    // Backtracking takes about 2^n steps here: n = 1000 would never end.
    const std::string as(1000, 'a');
    // The missing b makes this the costly case, because a backtracking matcher would try all the
    // ways to split the letters before giving up.
    EXPECT_FALSE(NamePattern("(a*)*b").matches(as));
    EXPECT_TRUE(NamePattern("(a*)*b").matches(as + "b"));
    // Nothing can follow the end of the name, so this fails too, with two equal choices for each
    // letter.
    EXPECT_FALSE(NamePattern("(a|a)+$x").matches(as));
    EXPECT_TRUE(NamePattern("(a|aa)+").matches(as));
    // Twenty greedy parts could share out the letters in a huge number of ways, and the missing b
    // rules out all of them.
    EXPECT_FALSE(NamePattern("(.*a){20}b").matches(as));
}
