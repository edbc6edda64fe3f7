// Collects the engine's log lines for the duration of a test (and keeps them off stderr).
#pragma once
#include "engine/core/log.h"

#include <algorithm>
#include <string>
#include <vector>

struct LogCapture {
    std::vector<std::string> lines;
    LogCapture() {
        sk::setLogToStderr(false);
        sk::setLogSink([this](const std::string& l) { lines.push_back(l); });
    }
    ~LogCapture() {
        sk::setLogSink(nullptr);
        sk::setLogToStderr(true);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    /// Some line contains `part`.
    bool has(const std::string& part) const {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
    /// Some line is exactly `line`.
    bool hasLine(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    std::string all() const {
        std::string s;
        for (auto& l : lines) s += l + "\n";
        return s;
    }
};
