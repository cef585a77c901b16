// Builder files the reader refuses, and the faults within a file it logs while it reads the rest.
#include "engine/builder/TVBReader.h"
#include "engine/base/Log.h"
#include "tests/engine/NodeTestSupport.h"
#include "tests/lib/TempFolder.h"

#include <gtest/gtest.h>

using namespace tavik2d;
using namespace tavikbuilder;
using BuilderReader = nodetest::EngineTest;

namespace {

// Feeds builder files written as JSON text to TVBReader and checks the node graph that comes back
// together with what was logged. Each call writes the text into the test's folder, clears the
// capture and reads the file, so logged holds the messages of the latest read alone. A null result
// means the file was refused as a whole, while faults inside a usable file show up in the log
// beside a graph that was still built. The last test also runs the sequences of such a graph frame
// by frame.
Node* read(const TempFolder& folder, const std::string& content, LogCapture& logged) {
    const std::string path = folder.write("graph.json", content);
    auto* reader = new TVBReader(NodeLoaderLibrary::getInstance());
    reader->autorelease();
    logged.clear();
    return reader->readNodeGraphFromFile(path.c_str(), nullptr, Size(480, 320));
}

// A chain of plain nodes `depth` deep under a root.
std::string chain(int depth) {
    // Both loops run depth - 1 times, one opening a children list for each level below the root
    // and one closing it; the final braces close the root and the document. A depth of 3 gives the
    // nodes 0, 1 and 2.
    std::string text = "{\"root\": {\"name\": \"0\"";
    for (int i = 1; i < depth; ++i) text += ", \"children\": [{\"name\": \"" + std::to_string(i) + "\"";
    for (int i = 1; i < depth; ++i) text += "}]";
    return text + "}}";
}

} // namespace

TEST_F(BuilderReader, FilesThatDescribeNoGraphGiveNothing) {
    TempFolder folder;
    const std::pair<std::string, const char*> cases[] = {
        {"", "cannot read the builder file"},
        {"{\"root\": ", "cannot read the builder file"},
        {"{\"sequences\": []}", "cannot read the builder file"},
        {std::string(600, '[') + std::string(600, ']'), "cannot read the builder file"},
        {"{\"root\": {\"class\": \"Spaceship\"}}", "no loader for the class \"Spaceship\""},
        {"{\"root\": 5}", "a node entry is not an object"},
    };
    LogCapture logged;
    // Cut-off text, a file without a root and 600 nested brackets all end in the same message. The
    // failure text shows just the first 40 characters, which keeps the long case readable.
    for (const auto& c : cases) {
        EXPECT_EQ(read(folder, c.first, logged), nullptr) << c.first.substr(0, 40);
        EXPECT_TRUE(logged.contains(c.second)) << c.first.substr(0, 40) << ": " << logged.text();
    }
}

TEST_F(BuilderReader, FaultsWithinAFileAreLoggedAndTheRestIsRead) {
    TempFolder folder;
    struct Case {
        const char* what;
        std::string node;  // the root's members besides a name and a plain child
        const char* logged;
    };
    // Each node text is spliced between the root's name and its children, so it carries no comma
    // at either end. Sequence 0 is declared by the surrounding file and 9 is not, which makes only
    // that case an animation of no sequence. The rotation 1e300 is a valid JSON number but lies
    // beyond a float's range of about 3.4e38.
    const Case cases[] = {
        {"a member the class does not take", R"("class": "Layer", "texture": "a.png")", "takes no \"texture\""},
        {"a value not of its form", R"("position": "left")", "\"position\" is not of its form"},
        {"a number a float cannot hold", R"("rotation": 1e300)", "\"rotation\" is not of its form"},
        {"a whole number that is not one", R"("tag": 1.5)", "\"tag\" is not a whole number"},
        {"a missing picture", R"("class": "Sprite", "texture": "none.png")", "cannot read the picture \"none.png\""},
        {"an animation of no sequence", R"("animations": [{"sequence": 9, "property": "position", "keyframes": []}])",
         "an animation of no sequence"},
        {"a property key frames do not animate",
         R"("animations": [{"sequence": 0, "property": "text", "keyframes": [{"time": 0, "value": "a"}]}])",
         "\"text\" is no property key frames animate"},
        {"a key frame before 0",
         R"("animations": [{"sequence": 0, "property": "opacity", "keyframes": [{"time": -1, "value": 3}]}])",
         "a key frame without a time from 0"},
        {"a key frame of another form",
         R"("animations": [{"sequence": 0, "property": "color", "keyframes": [{"time": 0, "value": [1, 2]}]}])",
         "a key frame without a time from 0 or a value of the property's form"},
        {"an easing that is no curve",
         R"("animations": [{"sequence": 0, "property": "opacity", "keyframes": [{"time": 0, "value": 3, "easing": 99}]}])",
         "the easing is no curve number"},
        {"a member of a key frame it does not take",
         R"("animations": [{"sequence": 0, "property": "opacity", "keyframes": [{"time": 0, "value": 3, "ease": 2}]}])",
         "takes no \"ease\""},
    };
    LogCapture logged;
    for (const Case& c : cases) {
        const std::string file = R"({"sequences": [{"name": "s", "id": 0, "duration": 1}], "root": {"name": "root", )" +
                                 c.node + R"(, "children": [{"name": "child"}]}})";
        Node* root = read(folder, file, logged);
        ASSERT_NE(root, nullptr) << c.what;
        // The child is written after the faulty member, so finding it shows that the fault did not
        // end the reading.
        EXPECT_NE(root->getChildByName("child"), nullptr) << c.what << ": the rest is read";
        EXPECT_TRUE(logged.contains(c.logged)) << c.what << ": " << logged.text();
    }
}

TEST_F(BuilderReader, NodesNestTwoHundredDeep) {
    TempFolder folder;
    LogCapture logged;
    // One depth is exactly at the limit and one beyond it: 200 must pass whole and without the
    // message, while 250 loses its 50 deepest nodes and logs it.
    for (int depth : {200, 250}) {
        Node* node = read(folder, chain(depth), logged);
        ASSERT_NE(node, nullptr) << depth;
        // Starts at 1 to count the root itself, then follows the only child of each node down.
        int levels = 1;
        while (!node->getChildren().empty()) {
            node = node->getChildren().at(0);
            ++levels;
        }
        EXPECT_EQ(levels, 200) << depth;
        EXPECT_EQ(logged.contains("nodes deeper than 200 are left out"), depth > 200) << depth;
    }
}

// A callback key frame may take the animated nodes away or start another sequence: the sequence
// goes on without them, and the other one takes over.
TEST_F(BuilderReader, CallbacksMayChangeTheGraphUnderARunningSequence) {
    TempFolder folder;
    LogCapture logged;
    const std::string file = R"({"sequences": [
          {"name": "a", "id": 0, "duration": 1, "callbacks": [{"time": 0.2, "name": "drop"}, {"time": 0.5, "name": "next"}]},
          {"name": "b", "id": 1, "duration": 1}],
        "root": {"children": [{"name": "mover", "animations": [
          {"sequence": 0, "property": "position", "keyframes": [{"time": 0, "value": [0, 0]}, {"time": 1, "value": [100, 0]}]},
          {"sequence": 1, "property": "opacity", "keyframes": [{"time": 0, "value": 10}]}]}]}})";
    Node* root = read(folder, file, logged);
    ASSERT_NE(root, nullptr) << logged.text();
    // The test holds its own reference through the frames, as the callbacks capture the bare
    // pointer; the release at the end matches it.
    root->retain();
    // The reader leaves the animation manager on the root as its user object.
    auto* manager = static_cast<TVBAnimationManager*>(root->getUserObject());
    ASSERT_NE(manager, nullptr);
    // The names tie these actions to the callbacks in the file. This one removes the mover, which
    // both sequences animate.
    manager->setCallFunc(CallFunc::create([root] { root->removeAllChildren(); }), "drop");
    // Starts b from inside a callback of a, while a is still running.
    manager->setCallFunc(CallFunc::create([manager] { manager->runAnimationsForSequenceNamed("b"); }), "next");
    manager->runAnimationsForSequenceNamed("a");
    // Four frames reach 0.4 s, past drop at 0.2 and short of next at 0.5, so a must still be
    // running without its node.
    for (int i = 0; i < 4; ++i) frame(0.1f);
    EXPECT_EQ(root->getChildByName("mover"), nullptr);
    EXPECT_STREQ(manager->getRunningSequenceName(), "a");
    // Two more frames reach 0.6 s, past next at 0.5.
    for (int i = 0; i < 2; ++i) frame(0.1f);
    EXPECT_STREQ(manager->getRunningSequenceName(), "b");
    // 1.2 s is more than the one second b lasts, so b completes although its animated node is
    // gone, and no sequence runs afterwards.
    for (int i = 0; i < 12; ++i) frame(0.1f);
    EXPECT_EQ(manager->getRunningSequenceName(), nullptr);
    EXPECT_EQ(manager->getLastCompletedSequenceName(), "b");
    root->release();
}
