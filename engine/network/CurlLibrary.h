// libcurl, loaded when the first transfer needs it rather than when the player starts: the
// library brings a dozen more (TLS, Kerberos, LDAP, SSH) that most projects never use, and
// each costs start-up time and memory as soon as it is loaded.
#pragma once

#include <curl/curl.h>

namespace tavik2d {

// libcurl's functions the player calls, under their names without "curl_". Where the library
// cannot be loaded (logged once) they fail as libcurl does: no handle, no list, CURLE_FAILED_INIT,
// and a message that says so.
struct CurlLibrary {
    CURLcode (*global_init)(long flags);
    CURL* (*easy_init)();
    void (*easy_cleanup)(CURL* handle);
    CURLcode (*easy_setopt)(CURL* handle, CURLoption option, ...);
    CURLcode (*easy_perform)(CURL* handle);
    CURLcode (*easy_getinfo)(CURL* handle, CURLINFO info, ...);
    const char* (*easy_strerror)(CURLcode code);
    char* (*easy_escape)(CURL* handle, const char* text, int length);
    void (*free_text)(void* text);
    curl_slist* (*slist_append)(curl_slist* list, const char* text);
    void (*slist_free_all)(curl_slist* list);
    CURLFORMcode (*formadd)(curl_httppost** first, curl_httppost** last, ...);
    void (*formfree)(curl_httppost* form);
};

// Loads the library on the first call (from any thread) and runs curl_global_init once.
const CurlLibrary& curlLibrary();

} // namespace tavik2d
