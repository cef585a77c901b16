// Fuzz target: the language table ("lang") and a look-up of texts in it.
#include "lib/LanguageTable.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LanguageTable table("");
    table.parse(fuzz::text(data, size));
    for (const char* language : {"zh", "en", ""})
        for (const char* text : {"Open", "File", ""}) table.getText(language, text);
    return 0;
}
