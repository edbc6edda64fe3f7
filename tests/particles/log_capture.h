// Collects the engine's log lines for the duration of a test.
#pragma once
#include "engine/core/log.h"

#include <string>
#include <vector>

// Use one at a time: the destructor removes the sink instead of putting an earlier one back.
struct LogCapture {
    std::vector<std::string> lines;
    LogCapture() {
        sk::setLogToStderr(false);
        // The sink keeps this object's address, so the capture must not be copied or moved while
        // it is in use.
        sk::setLogSink([this](const std::string& l) { lines.push_back(l); });
    }
    ~LogCapture() {
        sk::setLogSink(nullptr);
        sk::setLogToStderr(true);
    }
    bool has(const std::string& part) const {
        for (auto& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    std::string all() const {
        std::string s;
        for (auto& l : lines) s += l + "\n";
        return s;
    }
};
