// Property files: the text form, namespace lookup, iteration and typed getters.
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Properties.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

using namespace tavik2d;
namespace fs = std::filesystem;

namespace {

// One material text serves most of these tests: it is parsed into a tree of namespaces, which are
// then looked up by name or id, iterated and read through typed getters. Values stay text until a
// getter converts them, and a ${...} value is filled in from the namespaces around it. Short texts
// of their own cover iteration, inheritance, parsing of single values and malformed input, and the
// last test writes the same material to disk to read it through FileUtils.
const char* const kText = R"(
// a comment line
material box
{
    $tint = 1, 0.5, 0, 1
    technique normal {
        pass first
        {
            shader {
                vertexShader = shaders/box.vert   // trailing comment
                url "http://example//path"
                count = 3
                scale = 2.5
                offset = 1, 2
                color = ${tint}
                quoted = "  spaced { braces }  "
                /* a block
                   comment */ flag = true
            }
            renderState { blend = true }
        }
    }
    technique bright : normal
    {
        extra = 1
    }
}
)";

// The caller owns the root that createFromString returns, and the result is null when the text is
// refused. Namespaces got from the tree are plain pointers into it, so they are not deleted and
// must not be used after the root is gone.
std::unique_ptr<Properties> parse(const std::string& text) {
    return std::unique_ptr<Properties>(Properties::createFromString(text));
}

} // namespace

TEST(Properties, NamespacesHaveANameAnIdAndNesting) {
    auto root = parse(kText);
    ASSERT_TRUE(root);
    Properties* material = root->getNextNamespace();
    ASSERT_NE(material, nullptr);
    EXPECT_STREQ(material->getNamespace(), "material");
    EXPECT_STREQ(material->getId(), "box");
    // The root holds a single namespace, so the iteration ends after it.
    EXPECT_EQ(root->getNextNamespace(), nullptr);

    // The second argument chooses between name and id, the third whether to search below the
    // direct children. The shader has no id and lies two levels down, inside the technique and the
    // pass, so it needs both.
    Properties* shader = material->getNamespace("shader", true, true);
    ASSERT_NE(shader, nullptr) << "found by name, recursively";
    EXPECT_EQ(material->getNamespace("shader", true, false), nullptr) << "not directly inside";
    // By default the search goes by id and goes deep; "first" is the id of the pass.
    EXPECT_EQ(material->getNamespace("first"), material->getNamespace("first", false, true));
    EXPECT_STREQ(material->getNamespace("first")->getNamespace(), "pass");
    EXPECT_EQ(material->getNamespace(nullptr), nullptr);
}

TEST(Properties, ValuesKeepTheirTextAndConvertOnRequest) {
    auto root = parse(kText);
    Properties* shader = root->getNamespace("shader", true);
    ASSERT_NE(shader, nullptr);
    // The spaces and the comment after the value are not part of it.
    EXPECT_STREQ(shader->getString("vertexShader"), "shaders/box.vert");
    EXPECT_STREQ(shader->getString("url"), "http://example//path") << "\"//\" inside a value is text";
    // The quotes go but the spaces inside them stay, and the braces open no namespace.
    EXPECT_STREQ(shader->getString("quoted"), "  spaced { braces }  ");
    EXPECT_TRUE(shader->getBool("flag")) << "after a block comment";
    EXPECT_EQ(shader->getInt("count"), 3);
    EXPECT_EQ(shader->getLong("count"), 3L);
    EXPECT_FLOAT_EQ(shader->getFloat("scale"), 2.5f);
    EXPECT_EQ(shader->getString("missing"), nullptr);
    EXPECT_STREQ(shader->getString("missing", "fallback"), "fallback");
    EXPECT_TRUE(shader->getBool("missing", true));
    EXPECT_TRUE(shader->exists("count"));
    EXPECT_FALSE(shader->exists(nullptr));

    // The type is judged from the text: one number is NUMBER, two are VECTOR2. "color" holds only
    // ${tint}, so VECTOR4 shows that the variable is filled in before the type is decided.
    const struct {
        const char* name;
        Properties::Type type;
    } types[] = {
        {"count", Properties::Type::NUMBER},     {"offset", Properties::Type::VECTOR2},
        {"color", Properties::Type::VECTOR4},    {"vertexShader", Properties::Type::STRING},
        {"missing", Properties::Type::NONE},
    };
    for (const auto& entry : types) EXPECT_EQ(shader->getType(entry.name), entry.type) << entry.name;

    Vec2 offset;
    EXPECT_TRUE(shader->getVec2("offset", &offset));
    EXPECT_EQ(offset, Vec2(1, 2));
    Vec4 color;
    // $tint is set in the material, three levels above the shader, so the lookup has to climb
    // through the pass and the technique.
    EXPECT_TRUE(shader->getColor("color", &color)) << "a variable of an enclosing namespace";
    EXPECT_EQ(color, Vec4(1, 0.5f, 0, 1));
    // The nines make it visible that a failed read overwrites the output instead of leaving it
    // alone.
    Vec3 wrong(9, 9, 9);
    EXPECT_FALSE(shader->getVec3("offset", &wrong));
    EXPECT_EQ(wrong, Vec3()) << "a failed read gives zero";
    EXPECT_TRUE(shader->getVec2("offset", nullptr)) << "no output: only the answer";
}

TEST(Properties, IterationNamesTheCurrentPropertyForNullNames) {
    auto root = parse("a = 1\nb = two\n");
    EXPECT_EQ(root->getString(), nullptr) << "no current property yet";
    EXPECT_STREQ(root->getNextProperty(), "a");
    EXPECT_EQ(root->getInt(), 1);
    EXPECT_STREQ(root->getNextProperty(), "b");
    EXPECT_STREQ(root->getString(), "two");
    // A null name means the property the iteration stands on, here "b".
    EXPECT_TRUE(root->setString(nullptr, "three"));
    EXPECT_STREQ(root->getString("b"), "three");
    EXPECT_EQ(root->getNextProperty(), nullptr);
    EXPECT_FALSE(root->setString(nullptr, "x")) << "past the end there is no current property";
    // After rewinding, the iteration stands before the first property again, so getNextProperty()
    // has to be called before null names work.
    root->rewind();
    EXPECT_STREQ(root->getNextProperty(), "a");
    // "a" is the current property here. The new "c" must not take its place, and the next line
    // reads the value of "a" to see that.
    EXPECT_TRUE(root->setString("c", "new"));
    EXPECT_STREQ(root->getString(), "1") << "adding keeps the current property";
}

TEST(Properties, InheritedNamespacesTakeWhatTheyLack) {
    auto root = parse(kText);
    Properties* bright = root->getNamespace("bright");
    ASSERT_NE(bright, nullptr);
    EXPECT_EQ(bright->getInt("extra"), 1);
    // "bright" has no pass in its own text; it comes from "normal", named after the colon.
    Properties* pass = bright->getNamespace("first");
    ASSERT_NE(pass, nullptr) << "the parent's pass was copied";
    EXPECT_STREQ(pass->getNamespace("shader", true)->getString("vertexShader"), "shaders/box.vert");
    // Separate objects mean that changing the pass of one technique leaves the other as it was.
    EXPECT_NE(pass, root->getNamespace("normal")->getNamespace("first")) << "a copy, not shared";

    LogCapture logs;
    // The first namespace gives its own id as its parent and the second an id that does not exist.
    // Neither stops the load, and the unknown parent is logged.
    auto selfish = parse("a x : x { b = 1 }\nc y : nowhere { }");
    ASSERT_TRUE(selfish) << "a namespace naming itself is left alone";
    EXPECT_TRUE(logs.contains("no namespace \"nowhere\" to inherit from")) << logs.text();
}

TEST(Properties, ParsersNeedEveryComponent) {
    // The number of components has to match exactly: "1,2,3" is a Vec3 but no Vec2. Spaces around
    // the numbers are allowed, while a trailing comma counts as a missing component.
    const struct {
        const char* text;
        bool vec2, vec3, vec4;
    } cases[] = {
        {"1,2", true, false, false},     {" 1 , 2 , 3 ", false, true, false}, {"1,2,3,4", false, false, true},
        {"1,2,", false, false, false},   {"1,x", false, false, false},      {"", false, false, false},
    };
    for (const auto& c : cases) {
        // With a null output the text is only checked.
        EXPECT_EQ(Properties::parseVec2(c.text, nullptr), c.vec2) << c.text;
        EXPECT_EQ(Properties::parseVec3(c.text, nullptr), c.vec3) << c.text;
        EXPECT_EQ(Properties::parseVec4(c.text, nullptr), c.vec4) << c.text;
    }
    EXPECT_FALSE(Properties::parseVec2(nullptr, nullptr));
    Vec4 color;
    EXPECT_TRUE(Properties::parseColor("#ff8000ff", &color));
    // The digits go in pairs for red, green, blue and alpha: the second pair, 80, is 128, and 128
    // / 255 is about 0.502.
    EXPECT_NEAR(color.y, 128 / 255.0f, 1e-6);
    Vec3 rgb;
    EXPECT_TRUE(Properties::parseColor("#00ff00", &rgb));
    EXPECT_EQ(rgb, Vec3(0, 1, 0));
    EXPECT_FALSE(Properties::parseColor("#00ff00", &color)) << "four components need eight digits";
    Quaternion q;
    EXPECT_TRUE(Properties::parseAxisAngle("0,0,1,180", &q));
    // A quaternion holds half the angle: for 180 degrees about z, z is the sine of 90 degrees and
    // w its cosine, so 1 and 0.
    EXPECT_NEAR(q.z, 1.0f, 1e-6);
    EXPECT_NEAR(q.w, 0.0f, 1e-6);
    Mat4 m;
    auto root = parse("m = 1,0,0,0, 0,1,0,0, 0,0,1,0, 5,6,7,1\nbad = 1,2");
    EXPECT_TRUE(root->getMat4("m", &m));
    // The sixteen numbers fill the array in the order of the text, so the thirteenth, 5, lands at
    // index 12.
    EXPECT_EQ(m.m[12], 5);
    EXPECT_EQ(root->getType("m"), Properties::Type::MATRIX);
    EXPECT_FALSE(root->getMat4("bad", &m));
}

TEST(Properties, MalformedTextIsContained) {
    LogCapture logs;
    auto unclosed = parse("a { b = 1");
    ASSERT_TRUE(unclosed);
    // What was read before the text ran out is kept, and the missing brace is only logged.
    EXPECT_EQ(unclosed->getNamespace("a", true)->getInt("b"), 1);
    EXPECT_TRUE(logs.contains("a namespace is not closed")) << logs.text();
    auto stray = parse("}\nx = 2");
    ASSERT_TRUE(stray);
    // A closing brace with nothing open is passed over and the reading goes on behind it.
    EXPECT_EQ(stray->getInt("x"), 2);
    EXPECT_FALSE(parse(std::string(100, '{'))) << "nesting too deep is refused, not recursed into";
}

TEST(Properties, FilesAreReadWithAnOptionalNamespacePath) {
    // The process id in the folder name keeps test runs at the same time out of each other's
    // files.
    const fs::path root = fs::temp_directory_path() / ("properties-" + std::to_string(::getpid()));
    fs::create_directories(root / "shaders");
    // The unnamed stream is closed at the end of the statement, so the file is complete before
    // anything reads it.
    std::ofstream(root / "box.material") << kText;
    std::ofstream(root / "shaders" / "box.vert") << "void main() {}";
    // FileUtils is shared by the whole process. destroyInstance() at the end drops this root, so
    // that later tests do not search a folder that is gone.
    FileUtils::getInstance()->setDefaultResourceRootPath(root.string());

    // The caller owns the result, as with createFromString. Instead of a root with one child, that
    // child itself is returned.
    std::unique_ptr<Properties> material(Properties::createNonRefCounted("box.material"));
    ASSERT_TRUE(material) << "one top namespace: that one";
    EXPECT_STREQ(material->getNamespace(), "material");
    std::string path;
    Properties* shader = material->getNamespace("shader", true);
    EXPECT_TRUE(shader->getPath("vertexShader", &path));
    EXPECT_EQ(path, (root / "shaders" / "box.vert").string()) << "next to the file";
    // The value of "url" names no file that can be found, so there is no path.
    EXPECT_FALSE(shader->getPath("url", &path));

    // The part after "#" is a path of ids, one for each level: material "box", technique "normal",
    // pass "first".
    std::unique_ptr<Properties> pass(Properties::createNonRefCounted("box.material#box/normal/first"));
    ASSERT_TRUE(pass);
    EXPECT_STREQ(pass->getNamespace(), "pass");
    // $tint is set in the material, outside the pass that is returned, and still has to be found
    // from it.
    EXPECT_STREQ(pass->getNamespace("shader", true)->getString("color"), "1, 0.5, 0, 1")
        << "variables of the namespaces around it come along";
    LogCapture logs;
    // A step of the path that is not there, a missing file and an empty name give nullptr alike;
    // the log names the missing step.
    EXPECT_EQ(Properties::createNonRefCounted("box.material#box/nothing"), nullptr);
    EXPECT_EQ(Properties::createNonRefCounted("none.material"), nullptr);
    EXPECT_EQ(Properties::createNonRefCounted(""), nullptr);
    EXPECT_TRUE(logs.contains("has no namespace \"nothing\"")) << logs.text();

    FileUtils::destroyInstance();
    fs::remove_all(root);
}
