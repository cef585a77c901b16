// Fuzz target: a project's "config.json" read over the defaults, then every value asked for.
#include "lib/ConfigJsonReader.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ConfigJsonReader reader;
    reader.readText(fuzz::text(data, size), "config.json");
    reader.getViewSize();
    reader.getName();
    reader.getEntry();
    for (int i = -1; i <= reader.getScreenSizeCount(); ++i) reader.getScreenSize(i);
    // A second read accumulates over the first, as a read of another file does.
    reader.readText(fuzz::text(data, size), "config.json");
    return 0;
}
