/*
 * Passes GET requests to a backend and brings the replies back to the engine thread. send() files
 * the request under an id in pending_, the backend reports through onDone() into replies_, and
 * dispatchReplies() matches the two by id. The mutex covers only what other threads can touch, and
 * is never held while a backend or callback runs.
 */
#include "engine/services/http_client.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"

namespace sk {

HttpClient& HttpClient::get() {
    static HttpClient client;
    return client;
}

HttpClient::HttpClient(Options options) : options_(options) {}

HttpClient::~HttpClient() { shutdown(); }

void HttpClient::setOptions(Options options) {
    std::lock_guard<std::mutex> lock(mutex_);
    options_ = options;
}

HttpClient::Options HttpClient::options() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return options_;
}

uint64_t HttpClient::send(HttpRequest request) {
    trace::emit("http.get", "url=" + trace::quote(request.url) + " tag=" + trace::quote(request.tag));
    HttpTransfer transfer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (shutDown_) {
            log("[http] client is shut down; request \"%s\" dropped", request.tag.c_str());
            return 0;
        }
        // The limits are copied per transfer, so a later setOptions() leaves requests already sent
        // unchanged.
        transfer.connectTimeoutMs = options_.connectTimeoutMs;
        transfer.totalTimeoutMs = options_.totalTimeoutMs;
        transfer.maxBodyBytes = options_.maxBodyBytes;
    }
    if (!backend_) backend_ = createHttpBackend([this](uint64_t id, HttpResponse r) { onDone(id, std::move(r)); });
    transfer.id = nextId_++;
    transfer.url = request.url;
    uint64_t id = transfer.id;
    pending_.emplace(id, std::move(request));
    // Called without the lock: a backend may report a failure from inside start(), and onDone()
    // would then lock mutex_ on this same thread.
    backend_->start(std::move(transfer));
    return id;
}

void HttpClient::onDone(uint64_t id, HttpResponse result) {
    std::lock_guard<std::mutex> lock(mutex_);
    replies_.emplace_back(id, std::move(result));
}

size_t HttpClient::dispatchReplies() {
    std::vector<std::pair<uint64_t, HttpResponse>> ready;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Swapping empties the queue in one short lock; replies that arrive during the callbacks
        // wait for the next call.
        ready.swap(replies_);
    }
    size_t delivered = 0;
    for (auto& [id, response] : ready) {
        auto it = pending_.find(id);
        // A callback that calls shutdown() empties pending_, so the remaining replies in this
        // batch are skipped here.
        if (it == pending_.end()) continue;
        // Move the request out first: the callback may send new requests (rehashing pending_).
        HttpRequest request = std::move(it->second);
        pending_.erase(it);
        response.tag = request.tag;
        response.url = request.url;
        if (request.callback) request.callback(request.target.get(), response);
        ++delivered;
        // `request` (and its node reference) goes here, after the callback.
    }
    return delivered;
}

size_t HttpClient::pendingCount() const { return pending_.size(); }

void HttpClient::shutdown() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (shutDown_) return;
        shutDown_ = true;
    }
    // Joining under the lock could deadlock with a backend thread waiting in onDone(). Replies are
    // cleared only afterwards, when no more can be added.
    if (backend_) backend_->shutdown();
    backend_.reset();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        replies_.clear();
    }
    // Released outside the lock: a node's destructor may call back into the client.
    auto dropped = std::move(pending_);
    pending_.clear();
}

}  // namespace sk
