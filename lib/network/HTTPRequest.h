// A small HTTP client object: configured on the main thread, transferred on a worker thread of
// its own, completion reported from the per-frame update.
#pragma once

#include "engine/base/Ref.h"

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

typedef void CURL;
struct curl_httppost;

namespace tavik2d {
namespace extra {

class HTTPRequest;

class HTTPRequestListener {
public:
    virtual ~HTTPRequestListener() = default;
    virtual void onRequestCompleted(HTTPRequest* request) = 0;
    virtual void onRequestFailed(HTTPRequest* request) = 0;
};

// Operations with a precondition (idle only, completed only, non-null arguments) offer their
// failure text to the engine's script-assertion hook, log "Assert failed: %s" when the hook does
// not take it, and return without effect.
class HTTPRequest : public Ref {
public:
    enum Method { kMethodGet = 0, kMethodPost = 1 };
    enum State {
        kStateIdle = 0,
        kStateCleared = 1,
        kStateInProgress = 2,
        kStateCompleted = 3,
        kStateCancelled = 4,
        kStateFailed = 5,
    };
    enum AcceptEncoding { kAcceptEncodingIdentity = 0, kAcceptEncodingGzip = 1, kAcceptEncodingDeflate = 2 };

    // A new autoreleased request; method 1 is POST, anything else GET.
    static HTTPRequest* create(HTTPRequestListener* listener, const char* url, int method = kMethodGet);
    ~HTTPRequest() override;

    bool initWithUrl(const char* url, int method);
    void setRequestUrl(const char* url);
    const std::string& getRequestUrl() const { return requestUrl; }

    void addRequestHeader(const char* line);
    // Form-encoded body values (sent in key order); a null value stores "".
    void addPOSTValue(const char* key, const char* value);
    // A raw body; drops the POST values.
    void setPOSTData(const char* data);
    void addFormFile(const char* name, const char* filePath, const char* contentType = "application/octet-stream");
    void addFormContents(const char* name, const char* value);
    void setCookieString(const char* cookie);
    void setAcceptEncoding(int kind);
    // Both the connect and the whole-transfer time-out, in seconds.
    void setTimeout(int seconds);

    // Runs the transfer on a worker thread and checks for its end every frame; the request keeps
    // itself alive until the worker has finished.
    bool start();
    // Started requests that still hold on to themselves (their worker or its clean-up has not
    // finished); main thread only.
    static int getActiveCount();
    // Drops the listener; a request not yet finished aborts at its next progress report.
    void cancel();

    int getState() const { return state; }
    HTTPRequestListener* getListener() const { return listener; }
    int getErrorCode() const { return errorCode; }
    const std::string& getErrorMessage() const { return errorMessage; }

    // Completed requests only.
    int getResponseStatusCode();
    const std::vector<std::string>& getResponseHeaders();
    std::string getResponseHeadersString();
    std::string getResponseString();
    // A malloc'ed copy of the body that the caller frees; null when not completed.
    void* getResponseData();
    int getResponseDataLength();
    std::string getResponseCookies();
    // Writes the body to the file; its length, 0 when it could not be written.
    size_t saveResponseData(const char* path);

    // The per-frame check of the director's scheduler.
    virtual void update(float dt);

    // Transfer progress as libcurl reports it.
    double getDownloadTotal() const { return downloadTotal; }
    double getDownloaded() const { return downloaded; }
    double getUploadTotal() const { return uploadTotal; }
    double getUploaded() const { return uploaded; }

protected:
    explicit HTTPRequest(HTTPRequestListener* listener);

private:
    void performTransfer();
    void releaseHandle();
    bool isIdle(const char* text);
    bool isCompleted(const char* text);

    // The libcurl callbacks (worker thread) reach the fields through this.
    friend struct HTTPRequestCallbacks;

    std::string requestUrl;
    HTTPRequestListener* listener = nullptr;
    std::atomic<int> workerState{0};  // 0 none, 1 running, 2 finished
    CURL* curl = nullptr;
    curl_httppost* formFirst = nullptr;
    curl_httppost* formLast = nullptr;
    std::atomic<int> state{kStateIdle};
    int errorCode = 0;
    std::string errorMessage;
    std::map<std::string, std::string> postValues;
    std::vector<std::string> requestHeaders;
    int responseStatusCode = 0;
    std::vector<std::string> responseHeaders;
    std::string responseData;
    std::string responseCookies;
    std::atomic<double> downloadTotal{0}, downloaded{0}, uploadTotal{0}, uploaded{0};
    std::thread worker;
};

} // namespace extra
} // namespace tavik2d
