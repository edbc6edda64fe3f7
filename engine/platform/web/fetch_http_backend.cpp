// The HTTP client's transfer backend in the browser: emscripten_fetch (XMLHttpRequest underneath).
// The browser runs transfers on its own and calls back on the page's one thread between frames,
// so there is no worker here; replies still queue in HttpClient and reach the game in
// dispatchReplies(). A body larger than the cap ends the transfer as soon as its size is known
// (Content-Length or the bytes so far) and again when it completes. Differences from libcurl
// that the browser imposes: the request goes only where the page's origin rules let it, a
// redirect is followed by the browser, and the connect time-out is part of the total one.
#include "engine/core/log.h"
#include "engine/services/http_client.h"

#include <emscripten/fetch.h>

#include <cstring>
#include <unordered_map>

namespace sk {

namespace {

class FetchHttpBackend;

struct Transfer {
    FetchHttpBackend* owner;
    HttpTransfer job;
};

class FetchHttpBackend : public HttpBackend {
public:
    explicit FetchHttpBackend(Done done) : done_(std::move(done)) {}
    ~FetchHttpBackend() override { shutdown(); }

    void start(HttpTransfer job) override {
        if (stopped_) return;
        emscripten_fetch_attr_t attr;
        emscripten_fetch_attr_init(&attr);
        std::strcpy(attr.requestMethod, "GET");
        attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
        attr.timeoutMSecs = (unsigned long)job.totalTimeoutMs;
        attr.onsuccess = &FetchHttpBackend::onFinished;
        attr.onerror = &FetchHttpBackend::onFinished;
        attr.onprogress = &FetchHttpBackend::onProgress;
        auto* t = new Transfer{this, std::move(job)};
        attr.userData = t;
        if (emscripten_fetch_t* f = emscripten_fetch(&attr, t->job.url.c_str())) {
            live_.emplace(f, t);
        } else {
            HttpResponse r;
            r.error = "cannot create a transfer";
            done_(t->job.id, std::move(r));
            delete t;
        }
    }

    void shutdown() override {
        stopped_ = true;
        // Closing an unfinished fetch aborts it; it calls back no more.
        for (auto& [f, t] : live_) {
            emscripten_fetch_close(f);
            delete t;
        }
        live_.clear();
    }

private:
    static void onProgress(emscripten_fetch_t* f) {
        auto* t = static_cast<Transfer*>(f->userData);
        uint64_t seen = f->totalBytes ? f->totalBytes : f->dataOffset + f->numBytes;
        if (seen > t->job.maxBodyBytes) t->owner->finish(f, tooLarge(t->job));
    }

    static void onFinished(emscripten_fetch_t* f) {
        auto* t = static_cast<Transfer*>(f->userData);
        HttpResponse r;
        r.status = f->status;
        if (f->numBytes > t->job.maxBodyBytes) {
            r = tooLarge(t->job);
            r.status = f->status;
        } else if (f->status == 0) {
            r.error = f->statusText[0] ? f->statusText : "no reply (refused, timed out or not allowed)";
        } else {
            r.body.assign(f->data, (size_t)f->numBytes);
            if (f->status < 200 || f->status > 299) r.error = "HTTP status " + std::to_string(f->status);
            else r.succeeded = true;
        }
        t->owner->finish(f, std::move(r));
    }

    static HttpResponse tooLarge(const HttpTransfer& job) {
        HttpResponse r;
        r.error = "response body larger than " + std::to_string(job.maxBodyBytes) + " bytes";
        return r;
    }

    void finish(emscripten_fetch_t* f, HttpResponse r) {
        auto it = live_.find(f);
        if (it == live_.end()) return;
        Transfer* t = it->second;
        live_.erase(it);
        uint64_t id = t->job.id;
        delete t;
        emscripten_fetch_close(f);
        done_(id, std::move(r));
    }

    Done done_;
    bool stopped_ = false;
    std::unordered_map<emscripten_fetch_t*, Transfer*> live_;
};

}  // namespace

std::unique_ptr<HttpBackend> createHttpBackend(HttpBackend::Done done) {
    return std::make_unique<FetchHttpBackend>(std::move(done));
}

}  // namespace sk
