// What a hostile skeleton or particle file costs before it is refused, and that skeleton loading
// grows linearly with the bones. Each case runs in a child process of its own: the file's text
// is made first, then the read is timed, and the child's peak memory is taken before and after
// it, so the figure is what the read itself added above the text it was given.
// Goals: a 10^6-bone skeleton refused in under a second at bounded memory, a 10^6-entry particle
// file in under 100 ms; 10,000 chained bones load in about twice the time of 5,000.
#include "bench/support/support.h"
#include "engine/core/log.h"
#include "engine/particles/particle_config.h"
#include "engine/skeleton/skeleton_data.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace sk;

namespace {

long peakKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

struct Outcome {
    double ms = 0;  ///< median of the runs
    double addedMb = 0;  ///< peak memory the read added above the text
    bool refused = false;
};

// Runs `attempt` (true: the file was refused) `runs` times in a child on the text `make` gives.
Outcome measure(const std::function<std::string()>& make, const std::function<bool(const std::string&)>& attempt, int runs) {
    int pipeFd[2];
    if (pipe(pipeFd) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        close(pipeFd[0]);
        setLogToStderr(false);
        const std::string text = make();
        const long before = peakKb();
        std::vector<double> times;
        bool refused = false;
        for (int i = 0; i < runs; ++i) {
            auto t0 = std::chrono::steady_clock::now();
            refused = attempt(text);
            times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        std::sort(times.begin(), times.end());
        Outcome o{times[times.size() / 2], (peakKb() - before) / 1024.0, refused};
        if (write(pipeFd[1], &o, sizeof o) != (ssize_t)sizeof o) _exit(1);
        _exit(0);
    }
    close(pipeFd[1]);
    Outcome o;
    if (read(pipeFd[0], &o, sizeof o) != (ssize_t)sizeof o) o = {};
    close(pipeFd[0]);
    waitpid(pid, nullptr, 0);
    return o;
}

std::string bones(size_t n, bool chained) {
    std::string s = "{\"bones\":[";
    for (size_t i = 0; i < n; ++i) {
        s.append(i ? ",{\"name\":\"b" : "{\"name\":\"b").append(std::to_string(i)).append("\"");
        if (chained && i) s.append(",\"parent\":\"b").append(std::to_string(i - 1)).append("\"");
        s.append("}");
    }
    return s + "]}";
}

std::string shortBones(size_t n) {  // as many bones as fit under the size bound
    std::string s = "{\"bones\":[";
    for (size_t i = 0; i < n; ++i) s.append(i ? ",{\"name\":\"" : "{\"name\":\"").append(std::to_string(i)).append("\"}");
    return s + "]}";
}

std::string manyValues(size_t n) {  // a small skeleton with a list of n numbers beside it
    std::string s = "{\"bones\":[{\"name\":\"r\"}],\"pad\":[0";
    for (size_t i = 1; i < n; ++i) s += ",0";
    return s + "]}";
}

std::string chainWithAnimation(size_t n) {  // a loadable rig: every bone keyed in one animation
    std::string s = bones(n, true);
    s.resize(s.size() - 1);
    s += ",\"animations\":{\"a\":{\"bones\":{";
    for (size_t i = 0; i < n; ++i)
        s.append(i ? ",\"b" : "\"b").append(std::to_string(i)).append("\":{\"rotate\":[{\"value\":0},{\"time\":1,\"value\":30}]}");
    return s + "}}}}";
}

std::string plistEntries(size_t n) {
    std::string body = "<key>maxParticles</key><integer>10</integer><key>particleLifespan</key><real>1</real>";
    for (size_t i = 2; i < n; ++i) body.append("<key>k").append(std::to_string(i)).append("</key><real>1</real>");
    return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>" + body + "</dict></plist>";
}

bool skeletonRefused(const std::string& text) {
    std::string err;
    auto atlas = Atlas::parse("p.png\nsize: 8,8\nr\nbounds: 0,0,8,8\n", err);
    return !SkeletonData::parse(text, std::move(*atlas), 1, err);
}

bool particlesRefused(const std::string& text) {
    return !readParticleConfig(reinterpret_cast<const uint8_t*>(text.data()), text.size(), "hostile.plist");
}

void report(const std::string& name, const Outcome& o, bool wantRefused) {
    if (o.refused != wantRefused) std::fprintf(stderr, "%s: %s\n", name.c_str(), o.refused ? "refused" : "loaded");
    skbench::figure(name + "_ms", o.ms, "ms");
    skbench::figure(name + "_added_peak", o.addedMb, "MB");
}

}  // namespace

int main() {
    report("hostile_skeleton_1e6_chained_bones_refused", measure([] { return bones(1000000, true); }, skeletonRefused, 5), true);
    report("hostile_skeleton_1e6_flat_bones_refused", measure([] { return bones(1000000, false); }, skeletonRefused, 5), true);
    report("hostile_skeleton_400k_bones_under_the_size_refused", measure([] { return shortBones(400000); }, skeletonRefused, 5), true);
    report("hostile_skeleton_1e6_values_refused", measure([] { return manyValues(1000001); }, skeletonRefused, 5), true);
    const Outcome five = measure([] { return chainWithAnimation(5000); }, skeletonRefused, 5);
    const Outcome ten = measure([] { return chainWithAnimation(10000); }, skeletonRefused, 5);
    report("skeleton_5000_chained_bones_load", five, false);
    report("skeleton_10000_chained_bones_load", ten, false);
    skbench::figure("skeleton_load_10000_over_5000_bones", five.ms > 0 ? ten.ms / five.ms : 0, "x");
    report("hostile_particles_1e6_entries_refused", measure([] { return plistEntries(1000000); }, particlesRefused, 5), true);
    report("hostile_particles_100k_entries_under_the_size_refused", measure([] { return plistEntries(100000); }, particlesRefused, 5), true);
    return 0;
}
