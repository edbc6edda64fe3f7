// The phone's HTTP transfers: handed to the host's HTTP class (the phone build has no libcurl).
#include "engine/services/host/host_http_backend.h"

namespace sk {

std::unique_ptr<HttpBackend> createHttpBackend(HttpBackend::Done done) {
    return std::make_unique<HostHttpBackend>(std::move(done));
}

}  // namespace sk
