/*
 * Sends engine events and log lines through global sinks to one write method, which formats each
 * line before it takes the lock.
 */
#include "hosts/desktop/trace_file.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"

namespace runner {

std::unique_ptr<TraceFile> TraceFile::open(const std::string& path, std::string& error) {
    std::unique_ptr<TraceFile> t(new TraceFile());
    t->file_ = std::fopen(path.c_str(), "wb");
    if (!t->file_) {
        error = "cannot write the trace file " + path;
        return nullptr;
    }
    TraceFile* self = t.get();
    sk::trace::setSink([self](const char* kind, const std::string& fields) { self->write(kind, fields); });
    sk::setLogSink([self](const std::string& line) { self->write("log", sk::trace::quote(line)); });
    return t;
}

// The sinks hold a bare pointer to this object, so they are removed before the file closes. A
// failed open also ends here, hence the check on file_.
TraceFile::~TraceFile() {
    sk::trace::setSink(nullptr);
    sk::setLogSink(nullptr);
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_) std::fclose(file_);
}

void TraceFile::write(const char* kind, const std::string& fields) {
    std::string line = sk::trace::formatLine(clock_.load(), kind, fields) + '\n';
    std::lock_guard<std::mutex> lock(mutex_);
    if (!file_) return;
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fflush(file_);
}

}  // namespace runner
