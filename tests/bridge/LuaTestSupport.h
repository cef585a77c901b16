// Helpers of the bridge tests: a scratch folder as the resource root, a fresh Lua stack, and
// chunks encrypted the way the player expects them.
#pragma once

#include "bridge/LuaStack.h"
#include "bridge/cipher/ChunkCipher.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/platform/FileUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace tavik2d::testing {

inline const std::string kTestKey = "k3y!42";
inline const std::string kTestSign = "SIMTESTSIGN";

// sign + XXTEA payload of the source, as the game's build tools write encrypted chunks.
inline std::string encryptChunk(const std::string& source, const std::string& key = kTestKey,
                                const std::string& sign = kTestSign) {
    uint32_t length = 0;
    unsigned char* payload = xxteaEncrypt(reinterpret_cast<const unsigned char*>(source.data()),
                                          uint32_t(source.size()),
                                          reinterpret_cast<const unsigned char*>(key.data()),
                                          uint32_t(key.size()), &length);
    std::string chunk = sign + std::string(reinterpret_cast<char*>(payload), length);
    std::free(payload);
    return chunk;
}

inline void setTestCipher(LuaStack* stack) {
    stack->setChunkCipher(reinterpret_cast<const unsigned char*>(kTestKey.data()), int(kTestKey.size()),
                          reinterpret_cast<const unsigned char*>(kTestSign.data()), int(kTestSign.size()));
}

// A scratch folder that is the file utilities' resource root (and only search path) while it
// lives.
class ScratchRoot {
public:
    ScratchRoot() {
        std::string pattern = (std::filesystem::temp_directory_path() / "simtest-XXXXXX").string();
        _path = mkdtemp(pattern.data());
        FileUtils::destroyInstance();
        FileUtils::getInstance()->setPopupNotify(false);
        FileUtils::getInstance()->setDefaultResourceRootPath(_path);
        FileUtils::getInstance()->setSearchPaths({});
    }
    ~ScratchRoot() {
        FileUtils::destroyInstance();
        std::error_code error;
        std::filesystem::remove_all(_path, error);
    }
    ScratchRoot(const ScratchRoot&) = delete;
    ScratchRoot& operator=(const ScratchRoot&) = delete;

    const std::string& path() const { return _path; }
    std::string file(const std::string& relative) const { return _path + "/" + relative; }

    void write(const std::string& relative, const std::string& bytes) const {
        const std::filesystem::path target = file(relative);
        std::filesystem::create_directories(target.parent_path());
        std::ofstream(target, std::ios::binary) << bytes;
        FileUtils::getInstance()->purgeCachedEntries();
    }

private:
    std::string _path;
};

// A stack made by LuaStack::create, owned by the holder.
class StackHolder {
public:
    StackHolder() {
        AutoreleasePool pool;
        _stack = LuaStack::create();
        _stack->retain();
    }
    ~StackHolder() { _stack->release(); }
    StackHolder(const StackHolder&) = delete;
    StackHolder& operator=(const StackHolder&) = delete;

    LuaStack* operator->() const { return _stack; }
    LuaStack* get() const { return _stack; }
    lua_State* L() const { return _stack->getState(); }

    // Runs Lua code that must succeed, on an empty stack, and empties the stack again.
    void run(const std::string& code) const {
        lua_State* L = _stack->getState();
        lua_settop(L, 0);
        ASSERT_EQ(luaL_dostring(L, code.c_str()), 0) << lua_tostring(L, -1);
        lua_settop(L, 0);
    }
    // The global's value as text ("nil" when unset).
    std::string global(const char* name) const {
        lua_State* L = _stack->getState();
        lua_getglobal(L, name);
        const char* text = lua_tostring(L, -1);
        std::string value = text ? text : luaL_typename(L, -1);
        lua_pop(L, 1);
        return value;
    }

private:
    LuaStack* _stack = nullptr;
};

} // namespace tavik2d::testing
