// The key and sign of encrypted script chunks, as settings rather than values in the code.
#pragma once

#include <string>

namespace tavik2d {

// Where the values come from, first found wins:
//   1. the environment variables SIM_CHUNK_KEY and SIM_CHUNK_SIGN (each on its own);
//   2. the build settings of the same names (CMake cache variables).
// The values are secrets of the game's build: nothing here logs or prints them.
struct ChunkCipherSettings {
    std::string key;   // the application's default is 6 bytes
    std::string sign;  // the application's default is 11 bytes

    static ChunkCipherSettings load();
};

} // namespace tavik2d
