// A small HTTP client object: configured on the main thread, transferred on a worker thread of
// its own, completion reported from the per-frame update.
#include "lib/network/HTTPRequest.h"

#include "engine/app/Director.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/base/ScriptSupport.h"

// The multipart form parts use libcurl's older form API.
#define CURL_DISABLE_DEPRECATION
#include "engine/network/CurlLibrary.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tavik2d {
namespace extra {

namespace {

// Grows the response buffer in steps of this many bytes.
constexpr size_t kResponseBufferStep = 32768;
constexpr int kDefaultTimeoutSeconds = 10;
constexpr char kCleanupKey[] = "HTTPRequest.cleanup";

// Raised in start and lowered by the clean-up callback in update, never by the worker, so a plain
// int is enough.
int activeRequests = 0;  // main thread only

// Offers the text to the script-assertion hook, logging it when the hook does not take it.
bool require(bool condition, const char* text) {
    // The hook is asked only when the condition fails; callers get the condition back either way
    // and must return by themselves.
    if (!condition && !tv_assert_script_compatible(text)) log("Assert failed: %s", text);
    return condition;
}

} // namespace

HTTPRequest* HTTPRequest::create(HTTPRequestListener* listener, const char* url, int method) {
    auto* request = new HTTPRequest(listener);
    // The result is not needed here: a refused URL leaves curl null, and start then turns that
    // into a failure.
    request->initWithUrl(url, method);
    request->autorelease();
    return request;
}

// The listener is a plain pointer that is not owned; it must outlive the request or be dropped
// with cancel.
HTTPRequest::HTTPRequest(HTTPRequestListener* l) : listener(l) {}

HTTPRequest::~HTTPRequest() {
    // The worker uses the handle and the fields, so it has to end before anything is torn down. A
    // request that was never started has no thread to join.
    if (worker.joinable()) worker.join();
    releaseHandle();
    // The scheduled callbacks capture this and must not outlive it.
    Director::getInstance()->getScheduler()->unscheduleAllForTarget(this);
}

// Runs at the end of the transfer on the worker and again in the destructor; nulling the pointers
// makes the second call do nothing. The handle goes first because it may still refer to the form.
void HTTPRequest::releaseHandle() {
    if (curl) curlLibrary().easy_cleanup(curl);
    curl = nullptr;
    if (formFirst) curlLibrary().formfree(formFirst);
    formFirst = formLast = nullptr;
}

bool HTTPRequest::isIdle(const char* text) { return require(state == kStateIdle, text); }

// Completed means the transfer itself succeeded. An HTTP error such as 404 still counts, so
// callers have to look at the status code; failed and cancelled requests are refused.
bool HTTPRequest::isCompleted(const char* text) { return require(state == kStateCompleted, text); }

// ---------------------------------------------------------------------------------------------
// Configuration (main thread, idle)

bool HTTPRequest::initWithUrl(const char* url, int method) {
    if (!require(url && *url, "HTTPRequest::initWithUrl() - invalid url")) return false;
    curl = curlLibrary().easy_init();  // the library's first use loads and starts it
    requestUrl = url;
    curlLibrary().easy_setopt(curl, CURLOPT_URL, url);
    curlLibrary().easy_setopt(curl, CURLOPT_USERAGENT, "libcurl");
    curlLibrary().easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(kDefaultTimeoutSeconds));
    // This limit covers the whole transfer, connecting included, so a download that needs more
    // than 10 seconds fails unless setTimeout raises it.
    curlLibrary().easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(kDefaultTimeoutSeconds));
    // Keeps libcurl from using signals for its time-outs, which does not work with transfers on
    // several threads.
    curlLibrary().easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    if (method == kMethodPost) {
        curlLibrary().easy_setopt(curl, CURLOPT_POST, 1L);
        // Gives the POST a body from the start; without one libcurl would ask its read callback
        // for data. setPOSTData or the POST values replace it later.
        curlLibrary().easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, "");
    }
    return true;
}

void HTTPRequest::setRequestUrl(const char* url) {
    if (!require(url && *url, "HTTPRequest::setRequestUrl() - invalid url")) return;
    requestUrl = url;
    // Without a handle only the stored text changes, and start still ends in failure.
    if (curl) curlLibrary().easy_setopt(curl, CURLOPT_URL, url);
}

void HTTPRequest::addRequestHeader(const char* line) {
    if (!isIdle("HTTPRequest::addRequestHeader() - request not idle")) return;
    if (!require(line != nullptr, "HTTPRequest::addRequestHeader() - invalid header")) return;
    // Kept as text until performTransfer builds libcurl's list, which has to exist for as long as
    // the transfer runs.
    requestHeaders.emplace_back(line);
}

void HTTPRequest::addPOSTValue(const char* key, const char* value) {
    if (!isIdle("HTTPRequest::addPOSTValue() - request not idle")) return;
    if (!require(key != nullptr, "HTTPRequest::addPOSTValue() - invalid key")) return;
    // A repeated key overwrites its earlier value. Any stored value turns the request into a POST
    // when the transfer begins, even one created as GET.
    postValues[key] = value ? value : "";
}

void HTTPRequest::setPOSTData(const char* data) {
    if (!isIdle("HTTPRequest::setPOSTData() - request not idle")) return;
    if (!require(data != nullptr, "HTTPRequest::setPOSTData() - invalid post data")) return;
    // performTransfer would otherwise replace the raw body with these values. For the same reason
    // a POST value added after this call wins over the raw data.
    postValues.clear();
    if (!curl) return;
    curlLibrary().easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl copies the data up to its terminating zero, so the caller's buffer may go away after
    // the call.
    curlLibrary().easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, data);
}

void HTTPRequest::addFormFile(const char* name, const char* filePath, const char* contentType) {
    if (!name || !filePath) return;
    // Appends a part to the list that formFirst and formLast delimit. The file is read during the
    // transfer, so it must still exist then.
    curlLibrary().formadd(&formFirst, &formLast, CURLFORM_COPYNAME, name, CURLFORM_FILE, filePath,
                 CURLFORM_CONTENTTYPE, contentType ? contentType : "application/octet-stream",
                 CURLFORM_END);
}

void HTTPRequest::addFormContents(const char* name, const char* value) {
    if (!name || !value) return;
    curlLibrary().formadd(&formFirst, &formLast, CURLFORM_COPYNAME, name, CURLFORM_COPYCONTENTS, value,
                 CURLFORM_END);
}

void HTTPRequest::setCookieString(const char* cookie) {
    // The state is tested first, so a call at the wrong time is reported even without a handle; a
    // missing handle alone is ignored silently.
    if (!isIdle("HTTPRequest::setCookieString() - request not idle") || !curl) return;
    curlLibrary().easy_setopt(curl, CURLOPT_COOKIE, cookie ? cookie : "");
}

void HTTPRequest::setAcceptEncoding(int kind) {
    if (!isIdle("HTTPRequest::setAcceptEncoding() - request not idle") || !curl) return;
    // An unknown kind, say 7, falls through to identity. libcurl decodes what it asked for, so
    // responseData holds the unpacked body.
    const char* encoding = kind == kAcceptEncodingGzip      ? "gzip"
                           : kind == kAcceptEncodingDeflate ? "deflate"
                                                            : "identity";
    curlLibrary().easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, encoding);
}

void HTTPRequest::setTimeout(int seconds) {
    if (!isIdle("HTTPRequest::setTimeout() - request not idle") || !curl) return;
    // With 0 seconds libcurl puts no limit on the whole transfer and uses its own default for
    // connecting.
    curlLibrary().easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(seconds));
    curlLibrary().easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(seconds));
}

// ---------------------------------------------------------------------------------------------
// Transfer

struct HTTPRequestCallbacks {
    static size_t onWrite(char* data, size_t size, size_t count, void* self) {
        auto* request = static_cast<HTTPRequest*>(self);
        const size_t length = size * count;
        std::string& buffer = request->responseData;
        // The extra byte leaves room for the terminator. With capacity 100, an empty buffer and
        // 40000 bytes arriving, 40001 are needed: 100 grows to 32868, then to 65636.
        if (buffer.capacity() < buffer.size() + length + 1) {
            size_t capacity = buffer.capacity();
            while (capacity < buffer.size() + length + 1) capacity += kResponseBufferStep;
            buffer.reserve(capacity);
        }
        buffer.append(data, length);
        // Any other number would tell libcurl that the write failed and end the transfer.
        return length;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* self) {
        const size_t length = size * count;
        // libcurl passes one whole header line per call, line break included and without a
        // terminating zero, hence the explicit length.
        static_cast<HTTPRequest*>(self)->responseHeaders.emplace_back(data, length);
        return length;
    }

    static int onProgress(void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                          curl_off_t ulNow) {
        auto* request = static_cast<HTTPRequest*>(self);
        request->downloadTotal = static_cast<double>(dlTotal);
        request->downloaded = static_cast<double>(dlNow);
        request->uploadTotal = static_cast<double>(ulTotal);
        request->uploaded = static_cast<double>(ulNow);
        // A non-zero result makes libcurl abort, which is how cancel on the main thread reaches a
        // running transfer.
        return request->state == HTTPRequest::kStateCancelled ? 1 : 0;
    }
};

int HTTPRequest::getActiveCount() { return activeRequests; }

bool HTTPRequest::start() {
    if (!isIdle("HTTPRequest::start() - request not idle")) return false;
    // This path takes no reference and leaves workerState at 0, so update has no clean-up to
    // schedule. The listener hears of the failure from update, not from within start.
    if (!curl) {
        // A request whose URL was refused still ends, as a failure, through update.
        errorCode = CURLE_FAILED_INIT;
        errorMessage = curlLibrary().easy_strerror(CURLE_FAILED_INIT);
        state = kStateFailed;
    } else {
        // Both states are set before the thread exists; set afterwards, they could overwrite the
        // end states of a quick transfer.
        state = kStateInProgress;
        workerState = 1;
        retain();  // until the worker has finished
        ++activeRequests;
        curlLibrary().easy_setopt(curl, CURLOPT_HTTP_CONTENT_DECODING, 1L);
        curlLibrary().easy_setopt(curl, CURLOPT_WRITEFUNCTION, &HTTPRequestCallbacks::onWrite);
        curlLibrary().easy_setopt(curl, CURLOPT_WRITEDATA, this);
        curlLibrary().easy_setopt(curl, CURLOPT_HEADERFUNCTION, &HTTPRequestCallbacks::onHeader);
        curlLibrary().easy_setopt(curl, CURLOPT_HEADERDATA, this);
        curlLibrary().easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &HTTPRequestCallbacks::onProgress);
        curlLibrary().easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        // libcurl leaves the progress callback out by default, and without it cancel could not
        // stop the transfer.
        curlLibrary().easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curlLibrary().easy_setopt(curl, CURLOPT_COOKIEFILE, "");  // switches the cookie engine on
        worker = std::thread(&HTTPRequest::performTransfer, this);
    }
    Director::getInstance()->getScheduler()->schedulePerFrame([this](float dt) { update(dt); }, this, 0, false);
    return true;
}

// Runs on the worker. postValues and requestHeaders are read without a lock because their setters
// refuse once the request is no longer idle.
void HTTPRequest::performTransfer() {
    if (!postValues.empty()) {
        std::string body;
        // The map yields keys in order and each pair ends in an ampersand: b = "x y" and a = "1"
        // give a=1&b=x%20y&.
        for (const auto& [key, value] : postValues) {
            char* escapedKey = curlLibrary().easy_escape(curl, key.c_str(), static_cast<int>(key.size()));
            char* escapedValue = curlLibrary().easy_escape(curl, value.c_str(), static_cast<int>(value.size()));
            body += escapedKey ? escapedKey : "";
            body += '=';
            body += escapedValue ? escapedValue : "";
            body += '&';
            // The escaped texts are libcurl's allocations and go back through its own free
            // function.
            curlLibrary().free_text(escapedKey);
            curlLibrary().free_text(escapedValue);
        }
        curlLibrary().easy_setopt(curl, CURLOPT_POST, 1L);
        // The copying option is needed because body is gone before easy_perform runs.
        curlLibrary().easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, body.c_str());
    }
    curl_slist* headers = nullptr;
    // Appending returns the list's head, which has to be kept for the next append and for freeing.
    for (const std::string& line : requestHeaders) headers = curlLibrary().slist_append(headers, line.c_str());
    if (formFirst) curlLibrary().easy_setopt(curl, CURLOPT_HTTPPOST, formFirst);
    curlLibrary().easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    const CURLcode result = curlLibrary().easy_perform(curl);
    long status = 0;
    // Status and cookies are read from the handle, so this must come before releaseHandle. Without
    // any response the status stays 0.
    curlLibrary().easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    responseStatusCode = static_cast<int>(status);
    curl_slist* cookies = nullptr;
    if (curlLibrary().easy_getinfo(curl, CURLINFO_COOKIELIST, &cookies) == CURLE_OK) {
        // Each entry is one cookie in the tab-separated cookie file format; the result holds one
        // per line.
        for (curl_slist* line = cookies; line; line = line->next) {
            responseCookies += line->data;
            responseCookies += '\n';
        }
        curlLibrary().slist_free_all(cookies);
    }
    releaseHandle();
    curlLibrary().slist_free_all(headers);

    errorCode = result;
    errorMessage = result == CURLE_OK ? "" : curlLibrary().easy_strerror(result);
    // Written after the results and the error, so a main thread that sees the end state also sees
    // them complete.
    state = result == CURLE_OK ? kStateCompleted : kStateFailed;
    // Last: once the main thread sees this it may release the request.
    workerState = 2;
}

void HTTPRequest::cancel() {
    // With no listener, update still cleans up but reports nothing.
    listener = nullptr;
    int expected = kStateIdle;
    // Only an idle or running request becomes cancelled. A plain store could overwrite an end
    // state the worker has just written. A failed exchange puts the actual state into expected, so
    // it is set again before the second try.
    if (!state.compare_exchange_strong(expected, kStateCancelled)) {
        expected = kStateInProgress;
        state.compare_exchange_strong(expected, kStateCancelled);
    }
}

void HTTPRequest::update(float) {
    // Cancelled passes this test while the worker may still be running, which is why the clean-up
    // below waits on workerState instead.
    if (state == kStateInProgress) return;
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    // Has to come before the clean-up is scheduled, since it removes every callback of this
    // target.
    scheduler->unscheduleAllForTarget(this);
    if (workerState != 0) {
        scheduler->schedule(
            [this](float) {
                if (workerState == 1) return;
                Director::getInstance()->getScheduler()->unscheduleAllForTarget(this);
                --activeRequests;
                // Gives back the reference taken in start and comes last, as it may destroy the
                // request.
                release();
            },
            this, 0, false, kCleanupKey);
    }
    if (HTTPRequestListener* current = listener) {
        if (state == kStateCompleted) current->onRequestCompleted(this);
        else current->onRequestFailed(this);
    }
}

// ---------------------------------------------------------------------------------------------
// Response (completed only)

int HTTPRequest::getResponseStatusCode() {
    if (!isCompleted("Request not completed")) return 0;
    return responseStatusCode;
}

const std::vector<std::string>& HTTPRequest::getResponseHeaders() {
    // The function returns a reference, so the empty answer needs an object that outlives the
    // call.
    static const std::vector<std::string> none;
    if (!isCompleted("HTTPRequest::getResponseHeaders() - request not completed")) return none;
    return responseHeaders;
}

std::string HTTPRequest::getResponseHeadersString() {
    std::string all;
    // The lines still carry their line breaks, so plain joining restores the header block.
    for (const std::string& line : responseHeaders) all += line;
    return all;
}

std::string HTTPRequest::getResponseString() {
    if (!isCompleted("HTTPRequest::getResponseString() - request not completed")) return "";
    return responseData;
}

void* HTTPRequest::getResponseData() {
    if (!isCompleted("HTTPRequest::getResponseData() - request not completed")) return nullptr;
    void* copy = std::malloc(responseData.size() + 1);
    // The terminator is copied too: a 5-byte body takes 6 bytes and can be read as a C string,
    // while getResponseDataLength gives 5.
    if (copy) std::memcpy(copy, responseData.c_str(), responseData.size() + 1);
    return copy;
}

int HTTPRequest::getResponseDataLength() {
    if (!isCompleted("Request not completed")) return 0;
    return static_cast<int>(responseData.size());
}

std::string HTTPRequest::getResponseCookies() {
    if (!isCompleted("HTTPRequest::getResponseCookies() - request not completed")) return "";
    return responseCookies;
}

size_t HTTPRequest::saveResponseData(const char* path) {
    if (!isCompleted("HTTPRequest::saveResponseData() - request not completed")) return 0;
    // Binary mode keeps the bytes unchanged, and an existing file is replaced. A null path is
    // reported like a file that cannot be opened.
    FILE* file = path ? std::fopen(path, "wb") : nullptr;
    if (!require(file != nullptr, "HTTPRequest::saveResponseData() - open file failure")) return 0;
    std::fwrite(responseData.data(), 1, responseData.size(), file);
    std::fclose(file);
    // An empty body also gives 0, so 0 alone does not prove a failure.
    return responseData.size();
}

} // namespace extra
} // namespace tavik2d
