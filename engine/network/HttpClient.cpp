// The engine's asynchronous HTTP client on libcurl: transfers on worker threads, responses made
// and handed to their callbacks on the main thread.
#include "engine/network/HttpClient.h"

#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/base/Stage.h"

#include "engine/network/CurlLibrary.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

namespace tavik2d {
namespace network {

namespace {

HttpClient* instance = nullptr;

// What a worker needs of a request, copied on the main thread so that workers never touch
// reference-counted objects, and what the transfer found.
struct Transfer {
    HttpRequest::Type type = HttpRequest::Type::GET;
    std::string url;
    std::string body;
    std::vector<std::string> headers;
    long connectTimeout = 30;
    long timeout = 60;
    long timeoutMilliseconds = 0;
    long stallSeconds = 0;  // with it, no limit on the whole time
    size_t maxBytes = 0;  // of the body; 0 for no limit
    HttpRequest::BodySink sink;  // takes the body instead of `data`
    size_t sunk = 0;             // the body bytes the sink took

    // Progress, written by the worker and read on the main thread; `report` (worker side, set
    // only for requests that want progress) hands it over, once a frame at most.
    std::atomic<long long> received{0};
    std::atomic<long long> total{0};
    std::atomic<bool> reportQueued{false};
    std::function<void()> report;

    bool succeeded = false;
    int curlCode = 0;
    long code = 0;
    std::string header;
    std::string data;
    std::string error;
};

size_t appendBody(char* data, size_t size, size_t count, void* out) {
    auto* t = static_cast<Transfer*>(out);
    const size_t held = t->sink ? t->sunk : t->data.size();
    if (t->maxBytes && size * count > t->maxBytes - held) return 0;  // ends the transfer with an error
    if (t->sink) {
        if (!t->sink(data, size * count)) return 0;
        t->sunk += size * count;
        return size * count;
    }
    t->data.append(data, size * count);
    return size * count;
}

// Each response of a redirect chain starts with its status line: only the last response's
// header is kept, so its status and header lines are the response's.
size_t appendHeaderLine(char* data, size_t size, size_t count, void* out) {
    auto* header = static_cast<std::string*>(out);
    if (size * count >= 5 && std::memcmp(data, "HTTP/", 5) == 0) header->clear();
    header->append(data, size * count);
    return size * count;
}

struct Watch {
    Transfer* transfer;
    std::atomic<bool>* cancel;
};

int watchTransfer(void* data, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* watch = static_cast<Watch*>(data);
    Transfer& t = *watch->transfer;
    if (t.report && (now != t.received.load() || total != t.total.load())) {
        t.received = now;
        t.total = total;
        // One hand-over waits at a time: the main thread runs it in its next frame and reads
        // the latest values then.
        if (!t.reportQueued.exchange(true)) t.report();
    }
    return watch->cancel->load() ? 1 : 0;
}

void perform(Transfer& t, std::atomic<bool>& cancel) {
    if (t.type == HttpRequest::Type::UNKNOWN) {
        t.error = "unknown request type";
        return;
    }
    CURL* curl = curlLibrary().easy_init();
    if (!curl) {
        t.error = "cannot start a transfer";
        return;
    }
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    curlLibrary().easy_setopt(curl, CURLOPT_URL, t.url.c_str());
    curlLibrary().easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curlLibrary().easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Scripts reach the web, not the local disk or other services behind other schemes.
    curlLibrary().easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curlLibrary().easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curlLibrary().easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curlLibrary().easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curlLibrary().easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, t.connectTimeout);
    if (t.stallSeconds > 0) {
        // Less than a byte a second over that time: stalled.
        curlLibrary().easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curlLibrary().easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, t.stallSeconds);
    } else if (t.timeoutMilliseconds > 0) {
        curlLibrary().easy_setopt(curl, CURLOPT_TIMEOUT_MS, t.timeoutMilliseconds);
    } else {
        curlLibrary().easy_setopt(curl, CURLOPT_TIMEOUT, t.timeout);
    }
    curlLibrary().easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curlLibrary().easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curlLibrary().easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curlLibrary().easy_setopt(curl, CURLOPT_HEADERFUNCTION, appendHeaderLine);
    curlLibrary().easy_setopt(curl, CURLOPT_HEADERDATA, &t.header);
    curlLibrary().easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    Watch watch{&t, &cancel};
    curlLibrary().easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, watchTransfer);
    curlLibrary().easy_setopt(curl, CURLOPT_XFERINFODATA, &watch);

    curl_slist* headers = nullptr;
    for (const std::string& line : t.headers) headers = curlLibrary().slist_append(headers, line.c_str());
    headers = curlLibrary().slist_append(headers, "Expect:");  // bodies go at once, as browsers send them
    curlLibrary().easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    auto setBody = [&] {
        curlLibrary().easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.body.size()));
        curlLibrary().easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, t.body.data());
    };
    switch (t.type) {
    case HttpRequest::Type::GET:
        curlLibrary().easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        break;
    case HttpRequest::Type::POST:
        setBody();
        break;
    case HttpRequest::Type::PUT:
        setBody();
        curlLibrary().easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "PUT");
        break;
    case HttpRequest::Type::DELETE:
        if (!t.body.empty()) setBody();
        curlLibrary().easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "DELETE");
        break;
    case HttpRequest::Type::UNKNOWN:
        break;
    }

    const CURLcode result = curlLibrary().easy_perform(curl);
    curlLibrary().easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &t.code);
    t.succeeded = result == CURLE_OK;
    t.curlCode = static_cast<int>(result);
    if (!t.succeeded) t.error = errorBuffer[0] ? errorBuffer : curlLibrary().easy_strerror(result);
    curlLibrary().slist_free_all(headers);
    curlLibrary().easy_cleanup(curl);
}

} // namespace

struct Job {
    std::shared_ptr<Transfer> transfer;
    HttpRequest* request;  // retained until the job completes on the main thread
    Scheduler* scheduler;  // retained likewise
    uint64_t thread;       // the job's own thread (sendImmediate), 0 for the queue's worker
};

struct HttpClient::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Job> queue;
    bool stopping = false;
    std::atomic<bool> cancel{false};
    std::thread worker;
    std::map<uint64_t, std::thread> immediates;
    uint64_t nextThread = 0;
    int connectTimeout = 30;
    int readTimeout = 60;
    // Main thread only.
    bool alive = true;
    int pending = 0;
};

namespace {

// Main thread: hands the response to the request's callback and lets go of the job.
void complete(const std::shared_ptr<HttpClient::Shared>& shared, Job& job) {
    if (job.thread) {
        std::thread finished;
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            auto it = shared->immediates.find(job.thread);
            if (it != shared->immediates.end()) {
                finished = std::move(it->second);
                shared->immediates.erase(it);
            }
        }
        if (finished.joinable()) finished.join();  // it posted this as its last act
    }
    --shared->pending;
    if (shared->alive && instance) {
        const Transfer& t = *job.transfer;
        auto* response = new HttpResponse(job.request);
        response->setSucceed(t.succeeded);
        response->setCurlCode(t.curlCode);
        response->setResponseCode(t.code);
        response->setResponseHeader(t.header);
        response->setResponseData(t.data);
        response->setErrorBuffer(t.error);
        const HttpRequest::Callback callback = job.request->getResponseCallback();
        if (callback) callback(instance, response);
        response->release();
    }
    job.request->release();
    job.scheduler->release();
}

// Main thread: hands the progress so far to the request's progress callback.
void reportProgress(const std::shared_ptr<HttpClient::Shared>& shared, const Job& job) {
    Transfer& t = *job.transfer;
    t.reportQueued = false;
    if (!shared->alive || !instance) return;
    const HttpRequest::ProgressCallback callback = job.request->getProgressCallback();
    if (callback) callback(t.received.load(), t.total.load());
}

// Worker: runs the transfer and queues its completion for the main thread (after any progress
// it queued: the request is held until the completion has run).
void run(const std::shared_ptr<HttpClient::Shared>& shared, Job job) {
    if (job.request->getProgressCallback()) {
        job.transfer->report = [shared, job] {
            job.scheduler->performFunctionInTavikThread([shared, job] { reportProgress(shared, job); });
        };
    }
    perform(*job.transfer, shared->cancel);
    job.transfer->report = nullptr;
    job.transfer->sink = nullptr;
    Scheduler* scheduler = job.scheduler;
    scheduler->performFunctionInTavikThread([shared, job]() mutable { complete(shared, job); });
}

void workerLoop(std::shared_ptr<HttpClient::Shared> shared) {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(shared->mutex);
            shared->changed.wait(lock, [&] { return shared->stopping || !shared->queue.empty(); });
            if (shared->stopping) return;
            job = shared->queue.front();
            shared->queue.pop_front();
        }
        run(shared, job);
    }
}

bool safeHeaderLine(const std::string& line) {
    return line.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

} // namespace

HttpClient* HttpClient::getInstance() {
    if (!instance) instance = new HttpClient();
    return instance;
}

void HttpClient::destroyInstance() {
    delete instance;
    instance = nullptr;
}

HttpClient::HttpClient() : _shared(std::make_shared<Shared>()) {
    // The limit on a whole transfer can be set from outside (a test that cannot wait a minute).
    if (const char* text = std::getenv("SIM_HTTP_TIMEOUT")) {
        char* end = nullptr;
        const long seconds = std::strtol(text, &end, 10);
        if (end != text && *end == '\0' && seconds > 0 && seconds <= 24 * 3600) _shared->readTimeout = int(seconds);
        else log("[HttpClient] SIM_HTTP_TIMEOUT is not a number of seconds: %s", text);
    }
}

HttpClient::~HttpClient() {
    std::deque<Job> unstarted;
    std::map<uint64_t, std::thread> immediates;
    {
        std::lock_guard<std::mutex> lock(_shared->mutex);
        _shared->stopping = true;
        _shared->cancel = true;
        unstarted.swap(_shared->queue);
        immediates.swap(_shared->immediates);
    }
    _shared->changed.notify_all();
    if (_shared->worker.joinable()) _shared->worker.join();
    for (auto& entry : immediates) entry.second.join();
    _shared->alive = false;
    for (Job& job : unstarted) {
        job.request->release();
        job.scheduler->release();
    }
}

void HttpClient::setTimeoutForConnect(int seconds) { _shared->connectTimeout = seconds; }
int HttpClient::getTimeoutForConnect() const { return _shared->connectTimeout; }
void HttpClient::setTimeoutForRead(int seconds) { _shared->readTimeout = seconds; }
int HttpClient::getTimeoutForRead() const { return _shared->readTimeout; }
int HttpClient::getPendingCount() const { return _shared->pending; }

void HttpClient::send(HttpRequest* request) { start(request, false); }

void HttpClient::sendImmediate(HttpRequest* request) { start(request, true); }

void HttpClient::start(HttpRequest* request, bool immediate) {
    if (!request) return;
    auto transfer = std::make_shared<Transfer>();
    transfer->type = request->getRequestType();
    transfer->url = request->getUrl();
    transfer->body = request->getRequestData();
    for (const std::string& line : request->getHeaders()) {
        if (safeHeaderLine(line)) transfer->headers.push_back(line);
        else log("[HttpClient] a header line holding a line break was not sent");
    }
    transfer->connectTimeout =
        request->getConnectTimeoutSeconds() > 0 ? request->getConnectTimeoutSeconds() : _shared->connectTimeout;
    transfer->timeout = _shared->readTimeout;
    transfer->timeoutMilliseconds = request->getTimeoutMilliseconds();
    transfer->stallSeconds = request->getStallTimeoutSeconds();
    transfer->maxBytes = request->getMaxResponseBytes();
    transfer->sink = request->getBodySink();

    Job job{transfer, request, Stage::get()->getScheduler(), 0};
    request->retain();
    job.scheduler->retain();
    ++_shared->pending;
    std::lock_guard<std::mutex> lock(_shared->mutex);
    // Without a thread to spare (std::system_error) an immediate request waits in the queue,
    // and a queue without its worker gives the request up (logged).
    if (immediate) {
        try {
            job.thread = ++_shared->nextThread;
            _shared->immediates[job.thread] = std::thread(run, _shared, job);
            return;
        } catch (const std::system_error&) {
            _shared->immediates.erase(job.thread);
            job.thread = 0;
        }
    }
    _shared->queue.push_back(job);
    if (!_shared->worker.joinable()) {
        try {
            _shared->worker = std::thread(workerLoop, _shared);
        } catch (const std::system_error& error) {
            log("[HttpClient] no thread to send %s with: %s", transfer->url.c_str(), error.what());
            _shared->queue.pop_back();
            --_shared->pending;
            request->release();
            job.scheduler->release();
            return;
        }
    }
    _shared->changed.notify_one();
}

} // namespace network
} // namespace tavik2d
