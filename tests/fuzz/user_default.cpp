// Fuzz target: the user-default file, read on first use, its values asked for in every type,
// written back and read again.
#include "engine/base/UserDefault.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace tavik2d;

namespace {

void askEverything() {
    UserDefault* store = UserDefault::getInstance();
    for (const char* key : {"key", "score", "name", "volume", ""}) {
        store->getBoolForKey(key);
        store->getIntegerForKey(key, 7);
        store->getFloatForKey(key);
        store->getDoubleForKey(key, 0.5);
        store->getStringForKey(key);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::Scratch::get().write("UserDefault.xml", data, size);
    UserDefault::setXMLFilePath(path);
    askEverything();
    UserDefault::getInstance()->setStringForKey("written", "a <b> & \"c\"");
    // Writes the store and reads what was written.
    UserDefault::destroyInstance();
    askEverything();
    UserDefault::destroyInstance();
    return 0;
}
