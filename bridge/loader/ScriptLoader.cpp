// `require` through the engine's file utilities, and zip archives of scripts into package.preload.
#include "bridge/loader/ScriptLoader.h"

#include "bridge/LuaStack.h"
#include "bridge/cipher/ChunkCipher.h"
#include "bridge/loader/ZipArchive.h"
#include "engine/base/Data.h"
#include "engine/platform/FileUtils.h"

#include <cstdlib>
#include <string>

namespace tavik2d {

namespace {

// Loads through the stack that owns the state, so encrypted chunks are decrypted; a bare state
// loads the bytes as they are.
int loadChunk(lua_State* L, const char* bytes, size_t length, const char* chunkName) {
    if (LuaStack* stack = LuaStack::fromState(L))
        return stack->loadBuffer(L, bytes, static_cast<int>(length), chunkName);
    return luaL_loadbuffer(L, bytes, length, chunkName);
}

std::string moduleKeyOf(const std::string& entryName) {
    std::string key = entryName;
    const size_t dot = key.rfind('.');
    if (dot != std::string::npos) {
        const std::string extension = key.substr(dot);
        if (extension == ".lua" || extension == ".luac") key.resize(dot);
    }
    for (char& c : key)
        if (c == '/' || c == '\\') c = '.';
    return key;
}

} // namespace

std::string findModuleFile(lua_State* L, const std::string& module) {
    std::string name = module;
    const size_t compiled = name.rfind(".luac");
    if (compiled != std::string::npos) {
        name.resize(compiled);
    } else if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".lua") == 0) {
        name.resize(name.size() - 4);
    }
    for (char& c : name)
        if (c == '.') c = '/';

    lua_getglobal(L, "package");    // [-1] package
    lua_getfield(L, -1, "path");    // [-1] path, [-2] package
    const char* pathText = lua_tostring(L, -1);
    const std::string path = pathText ? pathText : "";
    lua_pop(L, 2);

    FileUtils* files = FileUtils::getInstance();
    for (size_t start = 0; start < path.size() || (start == 0 && path.empty());) {
        const size_t end = path.find(';', start);
        std::string entry = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (entry.compare(0, 2, "./") == 0) entry.erase(0, 2);
        const size_t mark = entry.find("?.lua");
        const std::string prefix = mark == std::string::npos ? entry : entry.substr(0, mark);
        if (files->isFileExist(prefix + name + ".luac")) return prefix + name + ".luac";
        if (files->isFileExist(prefix + name + ".lua")) return prefix + name + ".lua";
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return "";
}

int luaModuleLoader(lua_State* L) {
    const std::string found = findModuleFile(L, luaL_checkstring(L, 1));
    if (found.empty()) return 0;

    ssize_t size = 0;
    unsigned char* bytes = FileUtils::getInstance()->getFileData(found, "rb", &size);
    if (!bytes) return 0;
    const char* chunk = reinterpret_cast<const char*>(bytes);
    const size_t length = size_t(size > 0 ? size : 0);
    const int status = loadChunk(L, chunk, length, found.c_str());
    std::free(bytes);
    if (status != 0) {
        // The module is there but does not load (it does not compile, or it is encrypted under
        // another key): an error, as Lua's own file loader makes it, rather than a line in a
        // "not found" list or a later loader reading the same file as plain text.
        const std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", luaL_checkstring(L, 1), found.c_str(),
                          message.c_str());
    }
    return 1;  // the chunk
}

int loadChunksFromZipWorker(lua_State* L) {
    const char* pathText = lua_tostring(L, -1);
    const std::string path = pathText ? pathText : "";
    lua_settop(L, 0);

    FileUtils* files = FileUtils::getInstance();
    Data data = files->getDataFromFile(files->fullPathForFilename(path));
    if (data.isNull()) {
        lua_pushboolean(L, 0);
        return 1;
    }

    const unsigned char* archiveBytes = data.getBytes();
    size_t archiveSize = size_t(data.getSize());
    unsigned char* decrypted = nullptr;
    LuaStack* stack = LuaStack::fromState(L);
    if (stack && stack->isEncryptedChunk(reinterpret_cast<const char*>(archiveBytes), int(archiveSize))) {
        uint32_t plainLength = 0;
        decrypted = stack->decryptChunk(reinterpret_cast<const char*>(archiveBytes), int(archiveSize), &plainLength);
        if (!decrypted) {
            lua_pushboolean(L, 0);
            return 1;
        }
        archiveBytes = decrypted;
        archiveSize = plainLength;
    }
    std::unique_ptr<ZipArchive> archive = ZipArchive::openBuffer(archiveBytes, archiveSize);
    std::free(decrypted);
    if (!archive) {
        lua_pushboolean(L, 0);
        return 1;
    }

    lua_getglobal(L, "package");      // [-1] package
    lua_getfield(L, -1, "preload");   // [-1] preload, [-2] package
    archive->forEachEntry([L](const std::string& name, const std::vector<unsigned char>& bytes) {
        if (bytes.empty()) return;
        const std::string key = moduleKeyOf(name);
        if (loadChunk(L, reinterpret_cast<const char*>(bytes.data()), bytes.size(), key.c_str()) == 0) {
            lua_setfield(L, -2, key.c_str());  // preload[key] = chunk
        } else {
            lua_pop(L, 1);  // a single entry that does not compile is skipped
        }
    });
    lua_pop(L, 2);
    lua_pushboolean(L, 1);
    return 1;
}

} // namespace tavik2d
