// The --trace file: every engine event (sk::trace) and every debug log line (sk::log) as one
// line "<seconds> <kind>[ <fields>]", seconds with three decimals on the runner's clock. The
// line format is part of the README ("Trace format") and stays stable. Lines may come from any
// thread; each is written whole and flushed, so a crash loses nothing already traced.
#pragma once
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

namespace runner {

class TraceFile {
public:
    /// Opens (truncates) the file and starts receiving events; null with `error` set when the
    /// file cannot be written.
    static std::unique_ptr<TraceFile> open(const std::string& path, std::string& error);
    ~TraceFile();  ///< stops receiving and closes

    /// The clock the next lines are stamped with.
    void setClock(double seconds) { clock_.store(seconds); }
    /// Writes one line (also used for the runner's own events).
    void write(const char* kind, const std::string& fields);

private:
    TraceFile() = default;
    std::FILE* file_ = nullptr;
    std::mutex mutex_;
    std::atomic<double> clock_{0};
};

}  // namespace runner
