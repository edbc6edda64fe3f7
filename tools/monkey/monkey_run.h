// Plays one generated script on one screen with the runner program (headless, null renderer or
// GLES2 on EGL, muted, its own data folder) and checks what it wrote: its exit code, sanitizer
// reports on its error output, and the trace's impossible states (trace_check.h).
#pragma once
#include "tools/monkey/trace_check.h"

#include <string>

namespace monkey {

/// Where a run starts: 0 the title screen (the launch), 1 to 7 that level (--level N).
struct Run {
    std::string runner;   ///< the bramblewick program
    std::string emulator; ///< shell words put before it (a cross build's emulator), or empty
    std::string workDir;  ///< a folder of its own for script, trace and data
    int screen = 0;
    unsigned seed = 1;
    std::string script;
    std::string assets;   ///< --assets: another asset folder (empty: the build's resources/)
    bool draw = false;    ///< draw with GLES2 on headless EGL instead of the null renderer
    int timeoutSeconds = 0;  ///< a run still going after this is stopped and fails (0: no limit)
};

struct RunResult {
    int exitCode = -1;
    std::string errors;  ///< the runner's error output
    TraceReport report;
    /// Exit code 0, no sanitizer report (one can come after the last line, with exit code 0:
    /// a thread's report cut short by the process's end) and no fault in the trace.
    bool ok() const { return exitCode == 0 && !sanitizerReport() && report.faults.empty(); }
    bool sanitizerReport() const;
    /// One line per problem (exit code, sanitizer report, trace fault).
    std::string problems() const;
};

/// Runs and checks; the files stay in workDir for a failing run to be replayed.
RunResult play(const Run& run, const LevelSounds& levelSounds);

/// "title" or "level N".
std::string screenName(int screen);

}  // namespace monkey
