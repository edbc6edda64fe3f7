// The phone's HTTP transport: every transfer goes to the host's HTTP class (a phone build has no
// libcurl), as libcurl carries the desktop's and emscripten_fetch the browser's.
#include "engine/services/host/host_http_backend.h"

namespace sk {

std::unique_ptr<HttpBackend> createHttpBackend(HttpBackend::Done done) {
    return std::make_unique<HostHttpBackend>(std::move(done));
}

}  // namespace sk
