// The HTTP client's transfer backend on the host program: each GET is handed to the host's
// static method org/stagekit/lib/StagekitHttp.get(JLjava/lang/String;III)V (ticket, url, connect
// time-out ms, total time-out ms, body cap in bytes), which fetches it on a thread of its own
// (HttpURLConnection on a phone) and answers once with hostHttpReply(), from any thread. The
// reply then waits in the HttpClient's queue for the engine thread, as every backend's does.
//
// The library does not trust the host with its rules: only http and https URLs are handed over,
// a body longer than the cap is cut there and fails as "response body larger than N bytes", a
// reply for a ticket that is not in flight (twice, late, made up) is dropped with a log line, and
// after shutdown() no reply reaches the client. A host that lacks the method or throws makes that
// request fail at once, with the host bridge's log line.
#pragma once
#include "engine/services/http_client.h"

#include <cstdint>
#include <string>

namespace sk {

class HostHttpBackend : public HttpBackend {
public:
    static constexpr const char* kClass = "org/stagekit/lib/StagekitHttp";
    explicit HostHttpBackend(Done done);
    ~HostHttpBackend() override;
    void start(HttpTransfer transfer) override;
    void shutdown() override;

private:
    void finish(uint64_t id, HttpResponse r);
    Done done_;
    bool stopped_ = false;  // guarded by the registry's lock
    friend bool hostHttpReply(int64_t, long, std::string, bool, const std::string&);
};

/// The host's answer for `ticket` (a Java long, as the host got it): status (0 when no HTTP reply
/// was read), body, whether the host had to cut the body at the cap, and an error text (empty on
/// success). False when the ticket is not in flight (the reply is dropped).
bool hostHttpReply(int64_t ticket, long status, std::string body, bool cutAtCap, const std::string& error);

}  // namespace sk
