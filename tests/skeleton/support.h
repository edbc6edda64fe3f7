// Shared helpers of the skeleton tests: fixture text, a log catcher and a renderer that keeps
// the quads it is given.
#pragma once
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/render/null/null_renderer.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace skeltest {

inline std::string fixture(const std::string& name) {
    std::ifstream in(std::string(SK_TEST_FIXTURES) + "/skeleton/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

/// Collects log lines while alive.
struct LogCatcher {
    std::vector<std::string> lines;
    LogCatcher() {
        sk::setLogToStderr(false);
        sk::setLogSink([this](const std::string& l) { lines.push_back(l); });
    }
    ~LogCatcher() {
        sk::setLogSink(nullptr);
        sk::setLogToStderr(true);
    }
    bool has(const std::string& part) const {
        for (const auto& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};

struct Quad {
    sk::Texture* tex;
    sk::BlendFunc blend;
    sk::Vertex v[4];
};

class RecordingRenderer : public sk::NullRenderer {
public:
    std::vector<Quad> quads;
    void drawQuad(sk::Texture* tex, sk::BlendFunc blend, const sk::Vertex v[4]) override {
        Quad q{tex, blend, {}};
        for (int i = 0; i < 4; ++i) q.v[i] = v[i];
        quads.push_back(q);
        NullRenderer::drawQuad(tex, blend, v);
    }
};

}  // namespace skeltest
