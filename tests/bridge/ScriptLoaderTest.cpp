// The script loader of `require` and zip archives of scripts loaded into package.preload.
#include "bridge/loader/ScriptLoader.h"
#include "engine/base/Log.h"
#include "tests/bridge/LuaTestSupport.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <string>
#include <utility>
#include <vector>

namespace tavik2d {
namespace {

using testing::encryptChunk;
using testing::kTestKey;
using testing::kTestSign;
using testing::ScratchRoot;
using testing::setTestCipher;
using testing::StackHolder;

// Writes a zip archive with the given entries (name, bytes), deflated.
void writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    // The fatal assertions end only this helper, so after a failure here the calling test still
    // runs on.
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const auto& [name, bytes] : entries) {
        // Zeroed, so the entry carries no timestamp or attributes of a real file.
        zip_fileinfo info{};
        // An archive has one entry open at a time, so each is opened, written and closed before
        // the next.
        ASSERT_EQ(zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                      Z_DEFAULT_COMPRESSION), ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zip, bytes.data(), unsigned(bytes.size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    // Closing writes the central directory, without which the file cannot be opened as an archive.
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// The result carries its own length, so the zero bytes of an archive do not cut it short.
std::string readFile(const std::string& path) {
    std::string bytes = FileUtils::getInstance()->getStringFromFile(path);
    return bytes;
}

// Every file returns its own name, so the value of require tells which file was run.
TEST(ScriptLoader, RequireTriesTheCompiledOrEncryptedFileBeforeThePlainOne) {
    struct Case {
        std::vector<std::string> files;
        const char* module;
        const char* path;
        const char* loads;
    };
    // Dots in a module name become slashes, and a .luac ending in the name is dropped before the
    // search, so 'game.luac' still finds game.lua. Templates are tried in order: nothing/?.lua
    // misses and lib/?.lua hits. Empty templates are tolerated, and with nothing but those the
    // module is found in the root as util.lua.
    const Case cases[] = {
        {{"src/app/views/Main.luac", "src/app/views/Main.lua"}, "app.views.Main", "src/?.lua", "src/app/views/Main.luac"},
        {{"src/app/views/Main.lua"}, "app.views.Main", "src/?.lua", "src/app/views/Main.lua"},
        {{"game.luac", "game.lua"}, "game.luac", "./?.lua", "game.luac"},
        {{"game.lua"}, "game.luac", "./?.lua", "game.lua"},
        {{"lib/util.lua"}, "util", "nothing/?.lua;lib/?.lua;", "lib/util.lua"},
        {{"util.lua"}, "util", ";;", "util.lua"},
    };
    for (const Case& c : cases) {
        // A new root and a new Lua state for each row, because files left from an earlier row, or
        // a module cached in package.loaded, could answer in place of the right one.
        ScratchRoot root;
        for (const std::string& file : c.files) {
            const std::string source = "return '" + file + "'";
            // The length test comes first because size() - 5 is unsigned: for a shorter name it
            // would wrap round and compare would throw.
            root.write(file, file.size() > 5 && file.compare(file.size() - 5, 5, ".luac") == 0 ? encryptChunk(source)
                                                                                              : source);
        }
        StackHolder stack;
        setTestCipher(stack.get());
        stack.run(std::string("package.path = '") + c.path + "' loaded = require('" + c.module + "')");
        EXPECT_EQ(stack.global("loaded"), c.loads) << c.module << " in " << c.path;
    }
}

// Calls the loader directly instead of through require, so that its own message and its exact
// number of results can be seen.
TEST(ScriptLoader, AModuleFoundThatDoesNotLoadIsAnErrorAndOneNotFoundGivesNothing) {
    ScratchRoot root;
    root.write("broken.lua", "return = 1");
    // Encrypted with a key other than the one the state is given, so decryption has to fail.
    root.write("secret.luac", encryptChunk("return 1", "another key"));
    StackHolder stack;
    setTestCipher(stack.get());
    lua_State* L = stack.L();
    lua_settop(L, 0);
    stack.run("package.path = '?.lua'");

    // Both messages name the module and the file that was found. The syntax error shows the file
    // as [string "broken.lua"], which is how Lua prints a chunk name that has no leading '@'.
    const std::pair<const char*, const char*> cases[] = {
        {"broken", "error loading module 'broken' from file 'broken.lua':\n\t[string \"broken.lua\"]:1: unexpected symbol near '='"},
        {"secret", "error loading module 'secret' from file 'secret.luac':\n\tsecret.luac: encrypted chunk cannot be decrypted"},
    };
    for (const auto& [module, message] : cases) {
        lua_pushcfunction(L, luaModuleLoader);
        lua_pushstring(L, module);
        EXPECT_NE(lua_pcall(L, 1, LUA_MULTRET, 0), 0) << module;
        // A failed lua_pcall replaces the function and its argument with a single message,
        // whatever number of results was asked for.
        ASSERT_EQ(lua_gettop(L), 1) << module;
        EXPECT_STREQ(lua_tostring(L, 1), message);
        lua_settop(L, 0);
    }

    lua_pushcfunction(L, luaModuleLoader);
    lua_pushstring(L, "absent");
    // LUA_MULTRET keeps the true number of results, so a top of 0 proves that the loader returned
    // nothing, not even nil.
    lua_call(L, 1, LUA_MULTRET);
    EXPECT_EQ(lua_gettop(L), 0);

    lua_pushcfunction(L, luaModuleLoader);
    lua_pushnil(L);
    EXPECT_NE(lua_pcall(L, 1, 0, 0), 0);
    // The function is shown as '?' because it was called straight from C, where Lua knows no name
    // for it.
    EXPECT_STREQ(lua_tostring(L, -1), "bad argument #1 to '?' (string expected, got nil)");
    lua_settop(L, 0);
}

TEST(ScriptLoader, ZipArchiveEntriesBecomePreloadedModules) {
    ScratchRoot root;
    // The key is the entry's path with both kinds of slash turned into dots. A .lua or .luac
    // ending is dropped, while any other stays, as in res.settings.txt. The readme does not
    // compile and the last entry is empty, so neither gets a key, yet the load as a whole still
    // succeeds.
    writeZip(root.file("bundle.zip"), {
                                          {"src/app/init.lua", "return 'init'"},
                                          {"src/app/main.luac", encryptChunk("return 'main'")},
                                          {"res/readme.txt", "just some words"},
                                          {"res/settings.txt", "return 'settings'"},
                                          {"win\\style.lua", "return 'style'"},
                                          {"empty.lua", ""},
                                      });
    StackHolder stack;
    setTestCipher(stack.get());
    lua_settop(stack.L(), 0);
    EXPECT_TRUE(stack->loadChunksFromZip("bundle.zip"));
    EXPECT_EQ(lua_gettop(stack.L()), 0);
    // The keys are sorted because pairs visits them in no fixed order.
    stack.run(R"(
        local keys = {}
        for key in pairs(package.preload) do keys[#keys + 1] = key end
        table.sort(keys)
        preloadKeys = table.concat(keys, ',')
        results = require('src.app.init') .. ',' .. require('src.app.main') .. ',' .. require('res.settings.txt'))");
    EXPECT_EQ(stack.global("preloadKeys"), "res.settings.txt,src.app.init,src.app.main,win.style");
    EXPECT_EQ(stack.global("results"), "init,main,settings");
}

TEST(ScriptLoader, EncryptedZipArchiveIsDecryptedAsAWhole) {
    ScratchRoot root;
    writeZip(root.file("plain.zip"), {{"mod.lua", "return 'zipped'"}});
    // Here the archive is encrypted and its entry is plain, the reverse of the test above. The
    // plain archive must be complete on disk before its bytes are read back.
    root.write("bundle.zip", encryptChunk(readFile(root.file("plain.zip"))));
    StackHolder stack;
    setTestCipher(stack.get());
    EXPECT_TRUE(stack->loadChunksFromZip("bundle.zip"));
    stack.run("zipped = require('mod')");
    EXPECT_EQ(stack.global("zipped"), "zipped");
}

// Covers a file that does not exist, plain bytes that are no archive, and bytes that start with
// the test signature but do not decrypt. Each must end in false with an empty stack, not in a Lua
// error.
TEST(ScriptLoader, UnreadableArchivesGiveFalse) {
    ScratchRoot root;
    root.write("notzip.zip", "this is not a zip archive");
    root.write("damaged.zip", kTestSign + "\x01\x02\x03\x04\x05\x06\x07\x08");
    StackHolder stack;
    setTestCipher(stack.get());
    lua_settop(stack.L(), 0);
    for (const char* name : {"missing.zip", "notzip.zip", "damaged.zip"}) {
        EXPECT_FALSE(stack->loadChunksFromZip(name)) << name;
        EXPECT_EQ(lua_gettop(stack.L()), 0) << name;
    }
}

} // namespace
} // namespace tavik2d
