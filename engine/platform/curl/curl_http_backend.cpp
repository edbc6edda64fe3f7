// The HTTP client's transfer backend on libcurl: one worker thread drives a curl multi handle, so
// transfers run side by side and a hanging server delays nobody else. The worker sleeps in
// curl_multi_poll and is woken by start() and shutdown().
#include "engine/core/log.h"
#include "engine/services/http_client.h"

#include <curl/curl.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace sk {

namespace {

// State of one running request. libcurl holds raw pointers to this object and to errbuf, so it
// lives on the heap behind a unique_ptr and must outlast its easy handle.
struct Transfer {
    HttpTransfer job;
    CURL* easy = nullptr;
    std::string body;
    bool overflow = false;
    char errbuf[CURL_ERROR_SIZE] = {};
};

// Keeps the stored body at or below maxBodyBytes. With a limit of 100 and 90 bytes stored, a chunk
// of 16 adds 10, sets overflow and stops; a chunk of exactly 10 is accepted.
size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    size_t room = t->job.maxBodyBytes - t->body.size();
    if (n > room) {
        t->body.append(data, room);
        t->overflow = true;
        return 0;  // ends the transfer with CURLE_WRITE_ERROR
    }
    t->body.append(data, n);
    return n;
}

class CurlHttpBackend : public HttpBackend {
public:
    // The multi handle must exist before the thread starts, because run() uses it at once. The
    // once_flag keeps the global libcurl set-up to a single call however many backends are made.
    explicit CurlHttpBackend(Done done) : done_(std::move(done)) {
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        multi_ = curl_multi_init();
        worker_ = std::thread([this] { run(); });
    }

    // The worker has to be joined before the multi handle it uses is freed.
    ~CurlHttpBackend() override {
        shutdown();
        if (multi_) curl_multi_cleanup(multi_);
    }

    // Only queues the job; the worker creates the easy handle, so the transfer handles stay on one
    // thread. After shutdown the job is dropped without a reply.
    void start(HttpTransfer job) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stop_) return;
        queue_.push_back(std::move(job));
        curl_multi_wakeup(multi_);
    }

    // Once this returns, done_ is not called again, since the worker has been joined. Calling it a
    // second time is harmless because the thread is no longer joinable. It must not be called from
    // within done_, which runs on the worker: a thread cannot join itself.
    void shutdown() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
            curl_multi_wakeup(multi_);
        }
        if (worker_.joinable()) worker_.join();
    }

private:
    void run() {
        std::unordered_map<CURL*, std::unique_ptr<Transfer>> live;
        while (true) {
            std::deque<HttpTransfer> fresh;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (stop_) break;
                // Taking the whole queue in one swap keeps the lock short, so start() does not
                // wait behind transfers or done_ callbacks.
                fresh.swap(queue_);
            }
            for (auto& job : fresh) {
                auto t = std::make_unique<Transfer>();
                t->job = std::move(job);
                CURL* easy = configure(*t);
                if (!easy) {
                    HttpResponse r;
                    r.error = "cannot create a transfer";
                    done_(t->job.id, std::move(r));
                    continue;
                }
                t->easy = easy;
                curl_multi_add_handle(multi_, easy);
                live.emplace(easy, std::move(t));
            }
            int running = 0;
            curl_multi_perform(multi_, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                auto it = live.find(msg->easy_handle);
                if (it == live.end()) continue;
                std::unique_ptr<Transfer> t = std::move(it->second);
                live.erase(it);
                // The message belongs to the multi handle and does not survive removal of its easy
                // handle, so the result is copied first.
                CURLcode code = msg->data.result;
                curl_multi_remove_handle(multi_, t->easy);
                // finish() still queries the easy handle, so cleanup has to come after it.
                done_(t->job.id, finish(*t, code));
                curl_easy_cleanup(t->easy);
            }
            // A wakeup sent before this call makes it return at once, so a job queued since the
            // swap above does not wait out the 1000 ms limit.
            curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
        // Cancelled: no replies after shutdown.
        for (auto& [easy, t] : live) {
            curl_multi_remove_handle(multi_, easy);
            curl_easy_cleanup(easy);
        }
    }

    // The transfer's address is registered here, so the caller must already have placed it where
    // it will stay, with its job filled in.
    static CURL* configure(Transfer& t) {
        CURL* e = curl_easy_init();
        if (!e) return nullptr;
        curl_easy_setopt(e, CURLOPT_URL, t.job.url.c_str());
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        // Only web URLs: a URL from outside must never read a local file or reach another protocol.
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        // A redirect is not followed, so a 302 ends up in finish() as the error "HTTP status 302".
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(e, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, t.job.connectTimeoutMs);
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, t.job.totalTimeoutMs);
        // Refuses a body whose announced length is too large; onBody catches one that announces
        // none.
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, (curl_off_t)t.job.maxBodyBytes);
        curl_easy_setopt(e, CURLOPT_USERAGENT, "bramblewick/1.0");
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errbuf);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
        return e;
    }

    // Moves the body out, so it can run once per transfer. The body is handed over even when an
    // error is set, and the status stays 0 if no response arrived.
    static HttpResponse finish(Transfer& t, CURLcode code) {
        HttpResponse r;
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        r.status = status;
        r.body = std::move(t.body);
        // Overflow is tested before the general error, as the stopped write would otherwise be
        // reported as a plain write failure.
        if (t.overflow || code == CURLE_FILESIZE_EXCEEDED) {
            r.error = "response body larger than " + std::to_string(t.job.maxBodyBytes) + " bytes";
        } else if (code != CURLE_OK) {
            r.error = t.errbuf[0] ? t.errbuf : curl_easy_strerror(code);
        } else if (status < 200 || status > 299) {
            r.error = "HTTP status " + std::to_string(status);
        } else {
            r.succeeded = true;
        }
        return r;
    }

    Done done_;
    CURLM* multi_ = nullptr;
    std::mutex mutex_;
    std::deque<HttpTransfer> queue_;
    bool stop_ = false;
    std::thread worker_;
};

}  // namespace

std::unique_ptr<HttpBackend> createHttpBackend(HttpBackend::Done done) {
    return std::make_unique<CurlHttpBackend>(std::move(done));
}

}  // namespace sk
