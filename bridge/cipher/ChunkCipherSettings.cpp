// Reads the chunk key and sign from the environment, else from the build settings.
#include "bridge/cipher/ChunkCipherSettings.h"

#include <cstdlib>

#ifndef SIM_CHUNK_KEY
#error "SIM_CHUNK_KEY must be set by the build (bridge/CMakeLists.txt)"
#endif
#ifndef SIM_CHUNK_SIGN
#error "SIM_CHUNK_SIGN must be set by the build (bridge/CMakeLists.txt)"
#endif

namespace tavik2d {

namespace {

std::string setting(const char* variable, const char* buildValue) {
    if (const char* value = std::getenv(variable)) return value;
    return buildValue;
}

} // namespace

ChunkCipherSettings ChunkCipherSettings::load() {
    ChunkCipherSettings settings;
    settings.key = setting("SIM_CHUNK_KEY", SIM_CHUNK_KEY);
    settings.sign = setting("SIM_CHUNK_SIGN", SIM_CHUNK_SIGN);
    return settings;
}

} // namespace tavik2d
