#include "engine/services/host/host_http_backend.h"

#include "engine/core/log.h"
#include "engine/platform/host/host_bridge.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace sk {
namespace {

// Tickets are unique in the process, so replies can never reach the wrong client's request.
struct InFlight {
    HostHttpBackend* backend;
    uint64_t id;
    size_t maxBodyBytes;
};
std::mutex gMutex;
// Signed, as the host's Java long: a ticket prints as the number the host saw.
std::unordered_map<int64_t, InFlight> gInFlight;
int64_t gNextTicket = 1;

bool webUrl(const std::string& url) {
    auto starts = [&](const char* p) { return url.compare(0, std::char_traits<char>::length(p), p) == 0; };
    return starts("http://") || starts("https://");
}

}  // namespace

HostHttpBackend::HostHttpBackend(Done done) : done_(std::move(done)) {}

HostHttpBackend::~HostHttpBackend() { shutdown(); }

void HostHttpBackend::finish(uint64_t id, HttpResponse r) { done_(id, std::move(r)); }

void HostHttpBackend::start(HttpTransfer job) {
    if (!webUrl(job.url)) {
        HttpResponse r;
        r.error = "only http and https URLs are fetched";
        std::lock_guard<std::mutex> lock(gMutex);
        if (!stopped_) finish(job.id, std::move(r));
        return;
    }
    int64_t ticket;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (stopped_) return;
        ticket = gNextTicket++;
        gInFlight[ticket] = InFlight{this, job.id, job.maxBodyBytes};
    }
    host::Host* h = host::currentHost();
    auto clampMs = [](long ms) { return int32_t(ms < 0 ? 0 : ms > 0x7fffffff ? 0x7fffffff : ms); };
    int32_t cap = job.maxBodyBytes > 0x7ffffffe ? 0x7ffffffe : int32_t(job.maxBodyBytes);
    host::CallResult r;
    if (h)
        r = h->call(kClass, "get", "(JLjava/lang/String;III)V",
                    {ticket, job.url, clampMs(job.connectTimeoutMs), clampMs(job.totalTimeoutMs), cap});
    // Found and returned without an exception: the host owns the ticket now. Otherwise it fails
    // here (the host bridge has logged why); a reply the host still sends later is dropped.
    if (!r.found || r.threw) {
        if (!h) log("[http] no host to fetch %s", job.url.c_str());
        hostHttpReply(ticket, 0, {}, false, "the host cannot fetch URLs");
    }
}

void HostHttpBackend::shutdown() {
    std::lock_guard<std::mutex> lock(gMutex);
    stopped_ = true;
    for (auto it = gInFlight.begin(); it != gInFlight.end();) {
        if (it->second.backend == this) it = gInFlight.erase(it);
        else ++it;
    }
}

bool hostHttpReply(int64_t ticket, long status, std::string body, bool cutAtCap, const std::string& error) {
    // The lock is held while the client takes the reply, so shutdown() cannot return in between.
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = gInFlight.find(ticket);
    if (it == gInFlight.end()) {
        log("[http] reply for request %lld, which is not in flight: dropped", (long long)ticket);
        return false;
    }
    InFlight f = it->second;
    gInFlight.erase(it);
    HttpResponse r;
    r.status = status;
    if (cutAtCap || body.size() > f.maxBodyBytes) {
        body.resize(std::min(body.size(), f.maxBodyBytes));
        r.error = "response body larger than " + std::to_string(f.maxBodyBytes) + " bytes";
    } else if (!error.empty()) {
        r.error = error;
    } else if (status < 200 || status > 299) {
        r.error = "HTTP status " + std::to_string(status);
    } else {
        r.succeeded = true;
    }
    r.body = std::move(body);
    f.backend->finish(f.id, std::move(r));
    return true;
}

}  // namespace sk
