/*
 * Turns the argument list into an Options value in one pass from left to right. parseOptions
 * compares each argument with the known flags, and a flag with a value pulls in the next argument
 * through the value lambda. Numbers go through toInt or toSeconds, which accept a text only as a
 * whole and within its range. The first mistake ends the pass with a message, and fields set by
 * earlier arguments keep their new values.
 */
#include "hosts/desktop/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace runner {

// The defaults and limits in this text are written by hand and repeat what Options starts with
// (1024x768, 3 seconds) and what parseOptions accepts (levels 1 to 7), so a change there needs one
// here.
const char* usage() {
    // The same flags, in the same order, as the README's flag table (tests/runner checks both).
    return "usage: bramblewick [FLAG...]   (scripts/play builds it and passes its arguments on)\n"
           "  --level N                 start level N (1 to 7) once the launch has run\n"
           "  --size WxH                window or headless framebuffer size in pixels (default 1024x768)\n"
           "  --screenshot FILE         save the screen at --at SECONDS of game time as PNG and quit\n"
           "  --at SECONDS              the game time of --screenshot (default 3)\n"
           "  --replay FILE             play an event script\n"
           "  --trace FILE              write the event trace\n"
           "  --frame-times FILE        write what each frame cost\n"
           "  --asset-log FILE          write every asset the run reads, once each, at its first read\n"
           "  --seed N                  deterministic random source (with a replay: the same trace every run)\n"
           "  --mute                    no sound device; sounds are still requested and traced\n"
           "  --headless                no window even where there is a display\n"
           "  --null-renderer           draw nothing (logic only); screenshots are refused\n"
           "  --skip-screenshots        a replay's screenshot lines are skipped, each with a log line, so\n"
           "                            --null-renderer plays any replay\n"
           "  --paced                   run on the wall clock, one frame per 1/60 s, as a window does (headless too)\n"
           "  --demo                    the engine's demo scene instead of the game\n"
           "  --assets DIR|ZIP          assets from a folder (default resources/) or a zip from scripts/pack\n"
           "  --data DIR                writable folder (default ~/.local/share/bramblewick; a replay without\n"
           "                            it gets a fresh one under $TMPDIR, removed at the end)\n"
           "  --help, -h                this text\n"
           "Relative FILEs and the screenshots a replay names are relative to the working folder.\n"
           "F3 toggles the stats overlay; Escape or Backspace is the back key.\n";
}

namespace {
bool toInt(const std::string& s, long long lo, long long hi, long long& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    // strtoll reports overflow through errno and does not clear it, so a value left by an earlier
    // call would make a good number look bad.
    errno = 0;
    long long v = std::strtoll(s.c_str(), &end, 10);
    // A non-zero *end means text was left over: "7x" stops at the x and is refused, where strtoll
    // alone would give 7.
    if (errno || *end || v < lo || v > hi) return false;
    out = v;
    return true;
}
bool toSeconds(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    // strtod also reads "inf" and "nan"; the finite test is needed for nan, which would slip
    // through both range comparisons because they are false for it. The upper limit is one day,
    // 86400 seconds.
    if (*end || !std::isfinite(v) || v < 0 || v > 24 * 3600) return false;
    out = v;
    return true;
}
}  // namespace

bool parseOptions(const std::vector<std::string>& args, Options& o, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& v) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            // The next argument is taken as it stands, even if it starts with a dash, so --level
            // -1 reaches the range check of --level. i is captured by reference, which keeps the
            // loop from reading the value as a flag.
            v = args[++i];
            return true;
        };
        std::string v;
        long long n = 0;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--mute") {
            o.mute = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--demo") {
            o.demo = true;
        } else if (a == "--null-renderer") {
            o.nullRenderer = true;
        } else if (a == "--skip-screenshots") {
            o.skipScreenshots = true;
        } else if (a == "--paced") {
            o.paced = true;
        } else if (a == "--level") {
            if (!value(v)) return false;
            if (!toInt(v, 1, 7, n)) { error = "--level takes a level from 1 to 7, not '" + v + "'"; return false; }
            o.level = (int)n;
        } else if (a == "--size") {
            if (!value(v)) return false;
            auto x = v.find('x');
            long long w = 0, h = 0;
            // With 800x600 the x is at index 3 and the halves are 800 and 600. A missing half is
            // an empty text, and in 800x600x2 the second half is 600x2; toInt refuses both.
            if (x == std::string::npos || !toInt(v.substr(0, x), 1, 16384, w) || !toInt(v.substr(x + 1), 1, 16384, h)) {
                error = "--size takes WIDTHxHEIGHT in pixels (1 to 16384), not '" + v + "'";
                return false;
            }
            o.width = (int)w;
            o.height = (int)h;
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return false;
        } else if (a == "--at") {
            if (!value(v)) return false;
            if (!toSeconds(v, o.at)) { error = "--at takes seconds (0 or more), not '" + v + "'"; return false; }
        } else if (a == "--replay") {
            if (!value(o.replay)) return false;
        } else if (a == "--trace") {
            if (!value(o.trace)) return false;
        } else if (a == "--frame-times") {
            if (!value(o.frameTimes)) return false;
        } else if (a == "--asset-log") {
            if (!value(o.assetLog)) return false;
        } else if (a == "--seed") {
            if (!value(v)) return false;
            // The lower limit of 0 keeps the cast to uint64_t from changing the number. Seed 0
            // counts as given, since the optional tells it apart from no --seed at all.
            if (!toInt(v, 0, INT64_MAX, n)) { error = "--seed takes a whole number, not '" + v + "'"; return false; }
            o.seed = (uint64_t)n;
        } else if (a == "--assets") {
            if (!value(o.assets)) return false;
        } else if (a == "--data") {
            if (!value(o.data)) return false;
        } else {
            error = "unknown argument '" + a + "'";
            return false;
        }
    }
    return true;
}

}  // namespace runner
