// The HTTP client: GET requests, each with a tag and a reply callback bound to a node. Transfers
// run on a worker thread (libcurl, from platform/curl); replies wait in a queue until the engine
// thread calls dispatchReplies() between frames, which runs each callback with its node and then
// lets go of the node. So a request keeps its node alive until its reply has been delivered, even
// when the node's scene is gone, and game code never sees another thread.
//
// Nothing here blocks the engine thread: send() queues and returns, dispatchReplies() only runs
// replies that are already there. Every transfer has a connect time-out and a total time-out, and
// keeps at most maxBodyBytes of body; a larger body ends the transfer as a failed reply. Only
// http and https URLs are fetched (no file:, ftp: or other schemes, no redirects). A failure
// (refused, timed out, garbage, too large, non-2xx status) is a reply with succeeded == false and
// an error text; there is no retry.
//
// Node references are only ever taken and dropped on the engine thread: the worker sees plain
// request data, never a RefPtr (reference counts are not atomic).
//
// Not done here: methods other than GET, request bodies or headers, cookies, retries.
#pragma once
#include "engine/core/ref.h"
#include "engine/scene/node.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace sk {

struct HttpResponse {
    std::string tag;
    std::string url;
    long status = 0;         ///< HTTP status code; 0 when no HTTP reply was read
    std::string body;        ///< at most maxBodyBytes
    std::string error;       ///< empty on success
    bool succeeded = false;  ///< the transfer completed and the status is 2xx
};

/// Reply callback; `sender` is the node the request was bound to (may be null).
using HttpCallback = std::function<void(Node* sender, const HttpResponse& response)>;

struct HttpRequest {
    std::string url;
    std::string tag;
    RefPtr<Node> target;  ///< kept alive until the reply has been delivered
    HttpCallback callback;
};

/// What a transfer backend is asked to fetch (plain data, safe to hand to another thread).
struct HttpTransfer {
    uint64_t id = 0;
    std::string url;
    long connectTimeoutMs = 0;
    long totalTimeoutMs = 0;
    size_t maxBodyBytes = 0;
};

/// Performs transfers away from the engine thread. `done` is called once per started transfer,
/// from the backend's own thread, until shutdown() returns; after that never.
class HttpBackend {
public:
    using Done = std::function<void(uint64_t id, HttpResponse result)>;
    virtual ~HttpBackend() = default;
    /// Starts a transfer; never blocks.
    virtual void start(HttpTransfer transfer) = 0;
    /// Cancels what is in flight and joins the backend's thread.
    virtual void shutdown() = 0;
};

/// The platform's backend (libcurl on desktop and device).
std::unique_ptr<HttpBackend> createHttpBackend(HttpBackend::Done done);

class HttpClient {
public:
    struct Options {
        long connectTimeoutMs = 10000;
        long totalTimeoutMs = 30000;
        size_t maxBodyBytes = 1 << 20;
    };

    /// The engine's shared client.
    static HttpClient& get();
    explicit HttpClient(Options options);
    HttpClient() : HttpClient(Options{}) {}
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    /// Queues a GET (engine thread); emits the trace line `http.get`. Returns the request's id,
    /// or 0 when the client has been shut down.
    uint64_t send(HttpRequest request);
    /// Runs the callbacks of every reply that has arrived, in arrival order, then releases their
    /// nodes (engine thread, once per frame). Returns how many were delivered.
    size_t dispatchReplies();
    /// Requests sent whose reply has not been delivered yet.
    size_t pendingCount() const;
    /// Options for requests sent from now on.
    void setOptions(Options options);
    Options options() const;
    /// Cancels transfers in flight, joins the worker and releases every pending request's node
    /// (engine thread). Later sends are refused. Also run by the destructor.
    void shutdown();

private:
    void onDone(uint64_t id, HttpResponse result);

    mutable std::mutex mutex_;  // guards replies_, options_ and shutDown_
    Options options_;
    bool shutDown_ = false;
    std::vector<std::pair<uint64_t, HttpResponse>> replies_;
    // Engine-thread only.
    std::unordered_map<uint64_t, HttpRequest> pending_;
    uint64_t nextId_ = 1;
    std::unique_ptr<HttpBackend> backend_;  // started on first send
};

}  // namespace sk
