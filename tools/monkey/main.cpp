// monkey: random input on the title screen and each level, many events per screen, checked for
// crashes, sanitizer reports and impossible states in the trace. Screens run in parallel; a
// failing run's script, trace and error output stay in its folder so it can be replayed.
//   monkey [--events N] [--seed S] [--jobs J] [--screens 0,1,...,7] [--pace child|busy|frantic|mixed] [--out DIR]
// Frantic by default: the most events per second of game time.
#include "tools/monkey/monkey_run.h"
#include "tools/monkey/monkey_script.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Figures {
    int screen = 0;
    monkey::RunResult result;
    double seconds = 0;
    int events = 0;
};

// Events in `script` (commands, `quit` and comments not counted).
int countEvents(const std::string& script) {
    int n = 0;
    std::istringstream in(script);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#' && line.find(" quit") == std::string::npos) ++n;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    int events = 100000, jobs = 4;
    unsigned seed = 1;
    monkey::Pace pace = monkey::Pace::Frantic;
    bool mixed = false;
    std::vector<int> screens{0, 1, 2, 3, 4, 5, 6, 7};
    std::string out = std::filesystem::temp_directory_path() / "monkey";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i], value = argv[i + 1];
        if (flag == "--events") events = std::atoi(value.c_str());
        else if (flag == "--seed") seed = (unsigned)std::strtoul(value.c_str(), nullptr, 10);
        else if (flag == "--jobs") jobs = std::max(1, std::atoi(value.c_str()));
        else if (flag == "--out") out = value;
        else if (flag == "--pace") {
            mixed = value == "mixed";
            pace = value == "child" ? monkey::Pace::Child : value == "busy" ? monkey::Pace::Busy : monkey::Pace::Frantic;
        }
        else if (flag == "--screens") {
            screens.clear();
            std::stringstream ss(value);
            for (std::string s; std::getline(ss, s, ',');) screens.push_back(std::atoi(s.c_str()));
        } else {
            std::fprintf(stderr, "monkey: unknown flag %s\n", flag.c_str());
            return 2;
        }
    }
    std::string error;
    const monkey::LevelSounds sounds = monkey::loadLevelSounds(SK_MANIFEST, error);
    if (sounds.empty()) {
        std::fprintf(stderr, "monkey: %s\n", error.c_str());
        return 2;
    }
    std::vector<std::future<Figures>> running;
    std::vector<Figures> done;
    for (int screen : screens) {
        if ((int)running.size() >= jobs) {
            done.push_back(running.front().get());
            running.erase(running.begin());
        }
        running.push_back(std::async(std::launch::async, [=, &sounds] {
            monkey::ScriptOptions o;
            o.seed = seed * 1000 + (unsigned)screen;
            o.events = events;
            o.pace = pace;
            o.mixed = mixed;
            monkey::Run run;
            run.runner = BRAMBLEWICK_EXE;
            run.workDir = out + "/" + (screen == 0 ? std::string("title") : "level" + std::to_string(screen));
            run.screen = screen;
            run.seed = seed;
            run.script = monkey::makeScript(o);
            Figures f;
            f.screen = screen;
            f.events = countEvents(run.script);
            auto start = std::chrono::steady_clock::now();
            f.result = monkey::play(run, sounds);
            f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            return f;
        }));
    }
    for (auto& r : running) done.push_back(r.get());
    int failed = 0;
    for (const Figures& f : done) {
        const auto& rep = f.result.report;
        std::printf("%-8s events %d  trace lines %zu  scenes %zu  fades %zu  sounds %zu  touches %zu  %.0f s  %s\n",
                    monkey::screenName(f.screen).c_str(), f.events, rep.lines, rep.scenes, rep.transitions, rep.sounds,
                    rep.touches, f.seconds, f.result.ok() ? "ok" : "FAILED");
        if (!f.result.ok()) {
            ++failed;
            std::printf("%s", f.result.problems().c_str());
        }
    }
    std::printf("monkey: %d of %zu screens failed (files in %s)\n", failed, done.size(), out.c_str());
    return failed ? 1 : 0;
}
