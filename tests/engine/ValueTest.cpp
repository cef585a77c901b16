// Conversions, copies and comparison of the tagged Value and its containers.
#include "engine/base/Value.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

using tavik2d::IntKeyMap;
using tavik2d::Value;
using tavik2d::ValueMap;
using tavik2d::ValueVector;

// Covers the tagged Value: its type numbers, its conversions between scalars and texts, and its
// containers. The conversion tests are mostly tables of a value with its expected readings, while
// the container tests build nested values and then copy, move, compare or free them. The type
// numbers are checked as plain integers, so reordering the enum fails here.
TEST(ValueType, TagsKeepTheNumbersScriptConversionsUse) {
    const std::pair<Value, int> cases[] = {
        {Value(), 0},          {Value(static_cast<unsigned char>(1)), 1}, {Value(1), 2},
        {Value(1.f), 3},       {Value(1.0), 4},                          {Value(true), 5},
        {Value("s"), 6},       {Value(ValueVector{}), 7},                {Value(ValueMap{}), 8},
        {Value(IntKeyMap{}), 9}, {Value(1u), 10},
    };
    for (const auto& c : cases) EXPECT_EQ(static_cast<int>(c.first.getType()), c.second);
}

TEST(ValueConversion, ScalarsAndTextsConvertIntoEachOther) {
    // One value with the result expected from each reading. asFloat has no column because it is
    // compared with asDouble narrowed to float.
    struct Case {
        const char* name;
        Value value;
        int asInt;
        double asDouble;
        bool asBool;
        const char* asString;
    };
    // A number too large for int stops at the nearest limit, and a fraction is cut toward zero.
    // Texts are read up to the first character that is not part of a number. Only "", "0" and
    // "false" are false among them, so "x" is true although it reads as 0. 0.1f expects the
    // widened float as its double but prints as "0.1", the shortest text that gives the same float
    // back.
    const Case cases[] = {
        {"int", Value(5), 5, 5, true, "5"},
        {"negative double truncates toward zero", Value(-3.9), -3, -3.9, true, "-3.9"},
        {"float prints shortest", Value(0.1f), 0, 0.1f, true, "0.1"},
        {"double prints shortest", Value(0.1), 0, 0.1, true, "0.1"},
        {"integral double", Value(2.0), 2, 2, true, "2"},
        {"double above int range saturates", Value(1e10), INT_MAX, 1e10, true, "1e+10"},
        {"double below int range saturates", Value(-1e10), INT_MIN, -1e10, true, "-1e+10"},
        {"NaN reads as 0", Value(std::nan("")), 0, std::nan(""), true, "nan"},
        {"zero double is false", Value(0.0), 0, 0, false, "0"},
        {"byte", Value(static_cast<unsigned char>(200)), 200, 200, true, "200"},
        {"unsigned above int range", Value(4000000000u), INT_MAX, 4e9, true, "4000000000"},
        {"true", Value(true), 1, 1, true, "true"},
        {"false", Value(false), 0, 0, false, "false"},
        {"numeric text", Value("12"), 12, 12, true, "12"},
        {"leading number", Value("12abc"), 12, 12, true, "12abc"},
        {"decimal text", Value("3.5"), 3, 3.5, true, "3.5"},
        {"text without a number", Value("x"), 0, 0, true, "x"},
        {"empty text", Value(""), 0, 0, false, ""},
        {"text 0", Value("0"), 0, 0, false, "0"},
        {"text false", Value("false"), 0, 0, false, "false"},
        {"null text", Value(static_cast<const char*>(nullptr)), 0, 0, false, ""},
        {"none", Value(), 0, 0, false, ""},
        {"vector", Value(ValueVector{Value(1)}), 0, 0, false, ""},
    };
    for (const Case& c : cases) {
        // Adds the case's name to a failure, since the checks below share the same lines for all
        // cases.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.asInt(), c.asInt);
        // NaN is not equal even to itself, so an equality check could not pass for it.
        if (std::isnan(c.asDouble)) {
            EXPECT_TRUE(std::isnan(c.value.asDouble()));
            EXPECT_TRUE(std::isnan(c.value.asFloat()));
        } else {
            EXPECT_DOUBLE_EQ(c.value.asDouble(), c.asDouble);
            EXPECT_EQ(c.value.asFloat(), static_cast<float>(c.asDouble));
        }
        EXPECT_EQ(c.value.asBool(), c.asBool);
        EXPECT_EQ(c.value.asString(), c.asString);
    }
}

TEST(ValueConversion, UnsignedAndByteReadingsSaturate) {
    EXPECT_EQ(Value(-1).asUnsignedInt(), 0u);
    // The largest unsigned int is 4294967295, and 1e12 stops there instead of wrapping.
    EXPECT_EQ(Value(1e12).asUnsignedInt(), UINT_MAX);
    // Wrapping would give 300 - 256 = 44; the reading has to stop at 255.
    EXPECT_EQ(Value(300).asByte(), 255);
    // The text is read as -5 first and then raised to the lower limit of 0.
    EXPECT_EQ(Value("-5").asByte(), 0);
    EXPECT_EQ(Value(7u).asUnsignedInt(), 7u);
}

TEST(ValueContainers, CopiesAreDeepAndMismatchedAccessGivesEmpty) {
    ValueMap inner{{"k", Value("v")}};
    Value original(ValueVector{Value(1), Value(inner)});
    Value copy(original);
    // Writes through references two levels down. Had the copy shared its inner map, the original
    // would change as well.
    copy.asValueVector()[1].asValueMap()["k"] = "changed";
    EXPECT_EQ(original.asValueVector()[1].asValueMap().at("k").asString(), "v");
    EXPECT_NE(copy, original);

    Value text("abc");
    // Asking for the wrong container type gives an empty one and leaves the value's own type and
    // content alone.
    EXPECT_TRUE(text.asValueMap().empty());
    text.asValueVector().push_back(Value(1));  // dropped: text is no vector
    EXPECT_TRUE(text.asValueVector().empty());
    EXPECT_EQ(text.asString(), "abc");
    EXPECT_TRUE(Value(IntKeyMap{{7, Value(true)}}).asIntKeyMap().at(7).asBool());
    // Each level is indented by two spaces. Texts are quoted here, unlike in asString.
    EXPECT_EQ(Value(ValueMap{{"a", Value(ValueVector{Value("x")})}}).getDescription(),
              "{\n  a: [\n    \"x\"\n  ]\n}");
}

TEST(ValueContainers, AssigningAnElementOfItselfIsSafe) {
    Value nested(ValueVector{Value(ValueVector{Value("deep")})});
    // The right side is stored inside the left side, so freeing the old content before taking the
    // new would destroy the source.
    nested = nested.asValueVector()[0];
    ASSERT_EQ(nested.getType(), Value::Type::VECTOR);
    EXPECT_EQ(nested.asValueVector()[0].asString(), "deep");

    Value map(ValueMap{{"a", Value(ValueMap{{"b", Value(2)}})}});
    // The same with a move: the element has to leave the map before that map is freed.
    map = std::move(map.asValueMap()["a"]);
    EXPECT_EQ(map.asValueMap().at("b").asInt(), 2);
}

TEST(ValueContainers, AValueNested200000DeepIsFreedWithoutRecursing) {
    // Vectors, maps and int-key maps in turn; each level also holds a scalar and a text.
    Value root;
    // Points at the empty slot where the next level goes. The slot stays in place because its
    // container gets no further elements once the pointer is taken.
    Value* at = &root;
    for (int depth = 0; depth < 200000; ++depth) {
        switch (depth % 3) {
        case 0:
            *at = Value(ValueVector{Value(depth), Value("x"), Value()});
            // The third element is the empty one; the scalar and the text stay beside it as
            // content to be freed.
            at = &at->asValueVector()[2];
            break;
        case 1:
            *at = Value(ValueMap{{"n", Value(depth)}, {"in", Value()}});
            at = &at->asValueMap()["in"];
            break;
        default:
            *at = Value(IntKeyMap{{0, Value("y")}, {1, Value()}});
            at = &at->asIntKeyMap()[1];
            break;
        }
    }
    // Frees all levels at once. With one nested destructor call for each of the 200000 levels,
    // this could exhaust the stack.
    root.clear();
    EXPECT_TRUE(root.isNull());
}

TEST(ValueEquality, SameTypeAndContentOnly) {
    EXPECT_EQ(Value(1), Value(1));
    // Equal numbers of different types are not equal values, although asInt gives 1 for both.
    EXPECT_NE(Value(1), Value(1.0));
    EXPECT_NE(Value(1), Value("1"));
    EXPECT_EQ(Value(ValueMap{{"a", Value(1)}}), Value(ValueMap{{"a", Value(1)}}));
    EXPECT_EQ(Value(), Value::Null);
    EXPECT_TRUE(Value::Null.isNull());
    Value moved(Value("x"));
    Value target(std::move(moved));
    // Moving leaves the source null, a firmer promise than the unspecified state standard
    // containers may be left in.
    EXPECT_TRUE(moved.isNull());
    EXPECT_EQ(target.asString(), "x");
}
