// Fuzz target: update packages (zip archives), stored and unpacked into a storage folder whole
// or not at all, as the assets manager does with a package it fetched; the folder is emptied
// between inputs.
#include "engine/extension/assets/PackageFiles.h"
#include "tests/fuzz/FuzzSupport.h"

#include <filesystem>

using namespace tavik2d;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string storage = fuzz::Scratch::get().folder() + "/storage/";
    const std::vector<char> package(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
    extension::storeAndUnpack(package, "package.zip", storage);
    std::vector<std::string> notes;
    extension::removeLeftStaging(storage, notes);
    std::error_code error;
    std::filesystem::remove_all(storage, error);
    return 0;
}
