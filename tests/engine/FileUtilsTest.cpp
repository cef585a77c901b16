// File utilities on a scratch folder: lookup, property lists, directory operations.
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/PropertyList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace tavik2d;
namespace fs = std::filesystem;

namespace {

// Runs FileUtils against real files in a scratch folder that SetUp makes and TearDown deletes. The
// FileUtils object is shared by the whole process, so SetUp points its default root at the folder
// and TearDown resets it; otherwise search paths of one test would reach the next. Tests put files
// in place with write(), ask for them mostly by relative name, and use path() where a full path is
// wanted. Property lists are checked as plain text first, because the file tests build their input
// from them.
class FileUtilsOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel runs apart and the test name keeps the tests of one run
        // apart, so no two share a folder.
        root = fs::temp_directory_path() /
               ("fileutils-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are used again, and files left under the same name by an earlier run could
        // be found by the lookups.
        fs::remove_all(root);
        fs::create_directories(root);
        files = FileUtils::getInstance();
        files->setDefaultResourceRootPath(root.string());
    }
    void TearDown() override {
        FileUtils::destroyInstance();
        fs::remove_all(root);
    }
    std::string path(const std::string& relative) const { return (root / relative).string(); }
    void write(const std::string& relative, const std::string& text) const {
        // An ofstream does not create folders, so the parents come first: "extra/a.txt" needs
        // root/extra.
        fs::create_directories(fs::path(path(relative)).parent_path());
        // Binary mode keeps the byte count equal to the text's length, and the temporary stream
        // closes at the end of the statement, so the file is complete on return.
        std::ofstream(path(relative), std::ios::binary) << text;
    }

    fs::path root;
    // Not owned: the fixture only borrows the shared instance.
    FileUtils* files = nullptr;
};

Value mapOf(std::initializer_list<std::pair<const std::string, Value>> entries) { return Value(ValueMap(entries)); }

} // namespace

// ---------------------------------------------------------------------------------------------
// Property lists written

TEST(PropertyListWriting, WritesWhatItReadsBack) {
    // The values cover markup characters and quotes, a number with no finite decimal form,
    // nesting, an empty map and a value of no type.
    const Value original = mapOf({
        {"text", Value("<&> \"quoted\"")},
        {"int", Value(-7)},
        {"double", Value(1.0 / 3.0)},
        {"flag", Value(false)},
        {"list", Value(ValueVector{Value(1), Value("two"), Value(ValueMap{{"k", Value(true)}})})},
        {"empty", Value(ValueMap())},
        {"none", Value()},
    });
    const std::string xml = writePropertyList(original);
    std::string error;
    Value back = parsePropertyList(xml, &error);
    ASSERT_FALSE(back.isNull()) << error << "\n" << xml;
    // Seven entries go in and six come back, so the expectation is the original less "none".
    ValueMap expected = original.asValueMap();
    expected.erase("none");
    EXPECT_EQ(back, Value(expected)) << "a value of no type is left out\n" << xml;
    EXPECT_EQ(writePropertyList(back), xml) << "keys are written in one order";
    // Integer keys come back as text: 12 is read as "12" in an ordinary map.
    EXPECT_EQ(parsePropertyList(writePropertyList(Value(IntKeyMap{{12, Value("x")}}))).asValueMap().at("12").asString(), "x");
}

// ---------------------------------------------------------------------------------------------
// Lookup

TEST_F(FileUtilsOnDisk, SearchPathsAndResolutionOrdersDecideWhichFileIsFound) {
    // Each file holds the name of its folder, so the text that is read tells which search path
    // won.
    write("a.txt", "root");
    write("extra/a.txt", "extra");
    write("first/a.txt", "first");
    files->setSearchPaths({"extra"});
    EXPECT_EQ(files->getSearchPaths().back(), root.string() + "/") << "the root stays last";
    EXPECT_EQ(files->getStringFromFile("a.txt"), "extra");
    files->addSearchPath("first");
    EXPECT_EQ(files->getStringFromFile("a.txt"), "extra") << "an appended path comes later";
    files->addSearchPath("first", true);
    EXPECT_EQ(files->getStringFromFile("a.txt"), "extra") << "already listed: not moved";
    // An empty list still leaves the root, and it makes "first" new again, so that the front flag
    // takes effect this time.
    files->setSearchPaths({});
    files->addSearchPath("first", true);
    EXPECT_EQ(files->getStringFromFile("a.txt"), "first") << "at the front";

    write("hd/b.txt", "hd");
    write("b.txt", "sd");
    files->setSearchPaths({});
    EXPECT_EQ(files->getStringFromFile("b.txt"), "sd");
    // The entry names a subfolder tried under a search path: root/hd/b.txt now comes before
    // root/b.txt.
    files->addSearchResolutionsOrder("hd", true);
    EXPECT_EQ(files->getStringFromFile("b.txt"), "hd");
    EXPECT_EQ(files->getSearchResolutionsOrder().front(), "hd/");
}

TEST_F(FileUtilsOnDisk, NameLookupsComeFromAPropertyListOfVersionOne) {
    write("real.png", "png");
    write("lookup.plist", writePropertyList(mapOf({
                              {"metadata", mapOf({{"version", Value(1)}})},
                              {"filenames", mapOf({{"alias.png", Value("real.png")}})},
                          })));
    // Same shape as the first list, so only the version number can be the reason for refusing it.
    write("old.plist", writePropertyList(mapOf({
                           {"metadata", mapOf({{"version", Value(2)}})},
                           {"filenames", mapOf({{"other.png", Value("real.png")}})},
                       })));
    EXPECT_EQ(files->fullPathForFilename("alias.png"), "");
    files->loadFilenameLookupDictionaryFromFile("lookup.plist");
    EXPECT_EQ(files->fullPathForFilename("alias.png"), path("real.png"));
    // Capturing starts after the good list was loaded, so the message can only come from the
    // second.
    LogCapture logs;
    files->loadFilenameLookupDictionaryFromFile("old.plist");
    EXPECT_TRUE(logs.contains("is no file name lookup of version 1")) << logs.text();
    EXPECT_EQ(files->fullPathForFilename("alias.png"), path("real.png")) << "unchanged";
    files->setFilenameLookupDictionary({{"x.png", Value(3)}});
    EXPECT_EQ(files->fullPathForFilename("alias.png"), "") << "replaced; a non-text entry is ignored";
}

// ---------------------------------------------------------------------------------------------
// Files and folders

TEST_F(FileUtilsOnDisk, ValueMapsAndVectorsGoThroughFiles) {
    const ValueMap map{{"level", Value(3)}, {"name", Value("x")}};
    // Writing does not create folders; the file is refused until createDirectory has made all
    // levels of out/deep/er.
    EXPECT_FALSE(files->writeToFile(map, path("out/map.plist"))) << "no folder yet";
    ASSERT_TRUE(files->createDirectory(path("out/deep/er")));
    EXPECT_TRUE(files->isDirectoryExist(path("out/deep")));
    EXPECT_TRUE(files->isDirectoryExist("out/deep")) << "relative: through the search paths";
    ASSERT_TRUE(files->writeValueMapToFile(map, path("out/map.plist")));
    EXPECT_EQ(Value(files->getValueMapFromFile("out/map.plist")), Value(map));
    const ValueVector vector{Value(1.5), Value("two")};
    ASSERT_TRUE(files->writeValueVectorToFile(vector, path("out/list.plist")));
    EXPECT_EQ(Value(files->getValueVectorFromFile(path("out/list.plist"))), Value(vector));
    // A list of the wrong kind and a missing file both give an empty map, so the result alone does
    // not tell them apart.
    EXPECT_TRUE(files->getValueMapFromFile("out/list.plist").empty()) << "a vector file is no map";
    EXPECT_TRUE(files->getValueMapFromFile("missing.plist").empty());

    const std::string data = writePropertyList(Value(map));
    EXPECT_EQ(Value(files->getValueMapFromData(data.data(), int(data.size()))), Value(map));
    // A length of zero and a null pointer each give an empty map, even when the other argument
    // looks usable.
    EXPECT_TRUE(files->getValueMapFromData(data.data(), 0).empty());
    EXPECT_TRUE(files->getValueMapFromData(nullptr, 10).empty());
}

TEST_F(FileUtilsOnDisk, SizesRenamesAndRemovals) {
    write("dir/a.bin", std::string(1234, 'x'));
    EXPECT_EQ(files->getFileSize("dir/a.bin"), 1234);
    // Minus one marks a missing file, which no real size can equal.
    EXPECT_EQ(files->getFileSize("dir/none.bin"), -1);
    // Two forms are tried: a folder with two names, then two full paths, which here also moves the
    // file out of "dir".
    EXPECT_TRUE(files->renameFile(path("dir"), "a.bin", "b.bin"));
    EXPECT_FALSE(files->isFileExist(path("dir/a.bin")));
    EXPECT_TRUE(files->renameFile(path("dir/b.bin"), path("c.bin")));
    EXPECT_TRUE(files->isFileExist("c.bin"));
    EXPECT_FALSE(files->renameFile(path("dir/b.bin"), path("d.bin"))) << "gone already";
    EXPECT_TRUE(files->removeFile(path("c.bin")));
    EXPECT_FALSE(files->removeFile(path("c.bin")));
    // The folder is empty by now, as its only file was moved out and removed.
    EXPECT_TRUE(files->removeDirectory(path("dir")));
    EXPECT_FALSE(files->isDirectoryExist(path("dir")));
    EXPECT_EQ(files->getFileExtension("/a/b.TXT"), ".txt");
    // Only the last part of the path counts, so the dot in the folder "a.b" gives no extension.
    EXPECT_EQ(files->getFileExtension("/a.b/c"), "");
}

TEST_F(FileUtilsOnDisk, DestroyingTheInstanceResetsItButKeepsTheObject) {
    write("extra/a.txt", "extra");
    files->addSearchPath(path("extra"));
    files->setWritablePath(path("w"));
    FileUtils::destroyInstance();
    EXPECT_EQ(FileUtils::getInstance(), files) << "the same object: held pointers stay valid";
    EXPECT_EQ(files->getSearchPaths().size(), 1u);
    EXPECT_NE(files->getWritablePath(), path("w") + "/");
    // The root is set again so that a.txt is missed only because the extra path is gone: it lies
    // in root/extra, not in the root.
    files->setDefaultResourceRootPath(root.string());
    EXPECT_EQ(files->fullPathForFilename("a.txt"), "");
}
