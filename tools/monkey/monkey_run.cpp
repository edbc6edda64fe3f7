/*
 * Writes the script into the run's folder, starts the runner on it through the shell, and waits
 * for it to end. The exit status, error output and trace are then gathered into a RunResult, which
 * judges them. Runs share no state here, so several can go in parallel as long as each has its own
 * workDir.
 */
#include "tools/monkey/monkey_run.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/wait.h>

namespace monkey {

namespace {
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
std::string quoted(const std::string& s) {
    // Inside single quotes the shell leaves everything alone except the quote itself, so that one
    // is closed, escaped and reopened: it's becomes 'it'\''s'.
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}
}  // namespace

std::string screenName(int screen) { return screen == 0 ? "title" : "level " + std::to_string(screen); }

constexpr const char* kSanitizerMarks[] = {"AddressSanitizer", "runtime error:", "LeakSanitizer", "ThreadSanitizer"};

bool RunResult::sanitizerReport() const {
    for (const char* mark : kSanitizerMarks)
        if (errors.find(mark) != std::string::npos) return true;
    return false;
}

std::string RunResult::problems() const {
    std::string out;
    // 124 is the status the timeout command returns when the time ran out.
    if (exitCode == 124) out += "still running after its time-out: stopped\n";
    else if (exitCode != 0) out += "exit code " + std::to_string(exitCode) + "\n";
    for (const char* mark : kSanitizerMarks) {
        size_t at = errors.find(mark);
        if (at == std::string::npos) continue;
        // Cuts out the whole line around the mark. Only the first hit of each mark is shown.
        size_t from = errors.rfind('\n', at);
        from = from == std::string::npos ? 0 : from + 1;
        out += errors.substr(from, errors.find('\n', at) - from) + "\n";
    }
    for (const auto& f : report.faults) out += f + "\n";
    return out;
}

RunResult play(const Run& run, const LevelSounds& levelSounds) {
    namespace fs = std::filesystem;
    // Creating data also creates workDir, which the files below need.
    fs::create_directories(run.workDir + "/data");
    const std::string script = run.workDir + "/script.replay", trace = run.workDir + "/trace.txt",
                      errors = run.workDir + "/errors.txt";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the runner reads it.
    std::ofstream(script, std::ios::binary) << run.script;
    std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY ";
    if (run.timeoutSeconds > 0) cmd += "timeout -k 5 " + std::to_string(run.timeoutSeconds) + " ";
    cmd += run.emulator + quoted(run.runner) + " --headless" + (run.draw ? "" : " --null-renderer") + " --mute --seed " + std::to_string(run.seed) +
                      " --data " + quoted(run.workDir + "/data") + " --replay " + quoted(script) +
                      " --trace " + quoted(trace);
    if (run.screen > 0) cmd += " --level " + std::to_string(run.screen);
    if (!run.assets.empty()) cmd += " --assets " + quoted(run.assets);
    cmd += " > /dev/null 2> " + quoted(errors);
    RunResult r;
    const int status = std::system(cmd.c_str());
    // Follows the shell's convention for a death by signal: signal 11 gives 139.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    r.errors = slurp(errors);
    r.report = checkTrace(slurp(trace), levelSounds);
    return r;
}

}  // namespace monkey
