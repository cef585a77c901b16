// libcurl loaded on first use, with stand-ins that fail when it cannot be.
#include "engine/network/CurlLibrary.h"

#include "engine/base/Log.h"

#include <dlfcn.h>

namespace tavik2d {

namespace {

constexpr const char* kMissing = "libcurl cannot be loaded";

CURLcode failInit(long) { return CURLE_FAILED_INIT; }
CURL* noHandle() { return nullptr; }
void noCleanup(CURL*) {}
CURLcode failSetopt(CURL*, CURLoption, ...) { return CURLE_FAILED_INIT; }
CURLcode failPerform(CURL*) { return CURLE_FAILED_INIT; }
CURLcode failGetinfo(CURL*, CURLINFO, ...) { return CURLE_FAILED_INIT; }
const char* missingText(CURLcode) { return kMissing; }
char* noEscape(CURL*, const char*, int) { return nullptr; }
void noFree(void*) {}
curl_slist* noList(curl_slist*, const char*) { return nullptr; }
void noListFree(curl_slist*) {}
CURLFORMcode failFormadd(curl_httppost**, curl_httppost**, ...) { return CURL_FORMADD_MEMORY; }
void noFormfree(curl_httppost*) {}

// Initialisers match CurlLibrary's fields by position, so adding or moving a field there needs the
// same change here.
const CurlLibrary kStandIns = {failInit, noHandle, noCleanup, failSetopt, failPerform, failGetinfo, missingText,
                               noEscape, noFree, noList, noListFree, failFormadd, noFormfree};

// Function is deduced from the field passed in, and the symbol is cast to that signature
// unchecked, so the field's declaration must match libcurl's. A missing symbol leaves the field as
// it was.
template <typename Function>
bool find(void* library, const char* name, Function* out) {
    void* symbol = dlsym(library, name);
    if (symbol) *out = reinterpret_cast<Function>(symbol);
    return symbol != nullptr;
}

CurlLibrary load() {
    // RTLD_NOW makes unresolved functions fail here instead of at a later call; RTLD_LOCAL keeps
    // the library's symbols from satisfying those of libraries loaded afterwards.
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        log("HTTP: %s (%s); requests fail", kMissing, why ? why : "not found");
        return kStandIns;
    }
    CurlLibrary found = kStandIns;
    const bool all = find(library, "curl_global_init", &found.global_init) &&
                     find(library, "curl_easy_init", &found.easy_init) &&
                     find(library, "curl_easy_cleanup", &found.easy_cleanup) &&
                     find(library, "curl_easy_setopt", &found.easy_setopt) &&
                     find(library, "curl_easy_perform", &found.easy_perform) &&
                     find(library, "curl_easy_getinfo", &found.easy_getinfo) &&
                     find(library, "curl_easy_strerror", &found.easy_strerror) &&
                     find(library, "curl_easy_escape", &found.easy_escape) &&
                     find(library, "curl_free", &found.free_text) &&
                     find(library, "curl_slist_append", &found.slist_append) &&
                     find(library, "curl_slist_free_all", &found.slist_free_all) &&
                     find(library, "curl_formadd", &found.formadd) &&
                     find(library, "curl_formfree", &found.formfree);
    if (!all) {
        log("HTTP: %s (a function is missing); requests fail", kMissing);
        return kStandIns;  // the library stays loaded: it may already run code of its own
    }
    // Global init has to succeed before any easy handle is made.
    if (found.global_init(CURL_GLOBAL_ALL) != CURLE_OK) {
        log("HTTP: libcurl does not start; requests fail");
        return kStandIns;
    }
    return found;
}

} // namespace

const CurlLibrary& curlLibrary() {
    // The static's initialisation runs once, with concurrent first callers waiting for it. A
    // failed load is kept too, so it is not tried again.
    static const CurlLibrary library = load();
    return library;
}

} // namespace tavik2d
