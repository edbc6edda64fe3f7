/*
 * Turns a text script of timed commands into a list of events in time order and hands them out as
 * the clock advances. parseReplay cuts each line into words, checks its time and arguments, and
 * expands gestures such as tap and drag into Down, Move and Up events; the first error ends it
 * with a line number and an empty list. loadReplay feeds it from a file, and ReplayPlayer::due
 * walks the finished list once. withoutScreenshots works on the text instead, and what it returns
 * is again a script.
 */
#include "hosts/desktop/replay.h"

#include "engine/core/files.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>

namespace runner {

// Relative times are rewritten as absolute ones, because a later "+" time may count from a line
// that is dropped. From "1 back", "+2 screenshot a.png" and "+1 back" it keeps the times 1 and 4;
// had the last line stayed "+1", it would run at 2.
std::string withoutScreenshots(const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out;
    double last = 0;
    for (std::string line; std::getline(in, line);) {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        std::istringstream words(line.substr(start));
        std::string when, command;
        words >> when >> command;
        const bool relative = when[0] == '+';
        const double t = (relative ? last : 0) + std::strtod(when.c_str() + (relative ? 1 : 0), nullptr);
        last = t;
        if (command == "screenshot") continue;
        std::string rest;
        std::getline(words, rest);
        char stamp[32];
        // Nine decimals keep the rounding error far below the 1e-6 that due() allows, and rounding
        // cannot swap two times, so the order parseReplay insists on is kept.
        std::snprintf(stamp, sizeof stamp, "%.9f", t);
        out << stamp << ' ' << command << rest << '\n';
    }
    return out.str();
}

bool ReplayScript::hasQuit() const {
    return std::any_of(events.begin(), events.end(),
                       [](const ReplayEvent& e) { return e.kind == ReplayEvent::Quit || e.kind == ReplayEvent::Close; });
}

namespace {

// Splits a line into words; "quoted text" is one word (\" and \\ escape), # starts a comment.
bool tokenize(const std::string& line, std::vector<std::string>& out, std::string& error) {
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') { ++i; continue; }
        // A # begins a comment only where a word could start; in a#b or inside quotes it is
        // ordinary text.
        if (c == '#') break;
        std::string word;
        if (c == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '\\' && i < line.size()) { word += line[i++]; continue; }
                if (d == '"') { closed = true; break; }
                word += d;
            }
            if (!closed) { error = "unterminated quoted text"; return false; }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
        }
        // Quoted empty text gives an empty word that still counts as an argument, which is why
        // screenshot checks its name for emptiness.
        out.push_back(word);
    }
    return true;
}

bool number(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(s.c_str(), &end);
    // Refuses overflow through errno, left-over text such as the s in 3s through *end, and the inf
    // and nan that strtod would read.
    if (errno || *end || !std::isfinite(v)) return false;
    out = v;
    return true;
}

const std::set<std::string>& hostCallbacks() {
    // The error text of the host command in parseReplay lists these names by hand, so a new one
    // belongs in both places.
    static const std::set<std::string> names{"ScaleMyView", "isAdColonyAdAvailable", "AdColonyVideoShown",
                                             "saveShareCallback"};
    return names;
}

}  // namespace

bool parseReplay(const std::string& text, ReplayScript& out, std::string& error) {
    out.events.clear();
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    double last = 0;        // time of the previous command (for "+" times)
    double fingerFree = 0;  // the single touch is held until this time
    bool fingerDown = false;  // held by a down without its up yet
    // Returns false so that a caller can report and leave in one statement, and clears the events
    // so that a bad script does not leave half a list.
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNo) + ": " + why;
        out.events.clear();
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        std::vector<std::string> w;
        std::string why;
        if (!tokenize(line, w, why)) return fail(why);
        if (w.empty()) continue;
        if (w.size() < 2) return fail("expected '<time> <command> ...', got '" + w[0] + "'");

        // Time: absolute seconds, or "+seconds" after the previous command.
        double t = 0;
        bool relative = w[0][0] == '+';
        if (!number(relative ? w[0].substr(1) : w[0], t) || t < 0) return fail("bad time '" + w[0] + "'");
        if (relative) t += last;
        if (t < last) return fail("time " + w[0] + " goes back before the previous command (" + std::to_string(last) + ")");
        // This is the time the command begins, not the end of its gesture: after "1 hold 5 5 2", a
        // command at +1 runs at 2 while the touch lasts until 3.
        last = t;

        const std::string& cmd = w[1];
        std::vector<double> nums;
        auto args = [&](size_t count, size_t optional = 0) -> bool {
            size_t given = w.size() - 2;
            if (given < count || given > count + optional) return false;
            nums.clear();
            for (size_t k = 2; k < w.size(); ++k) {
                double v = 0;
                if (!number(w[k], v)) return false;
                nums.push_back(v);
            }
            return true;
        };
        // Returns a pointer to the event just stored, for filling in name or arg at once; the next
        // add may move the vector's storage and leave it dangling.
        auto add = [&](ReplayEvent::Kind k, double time, sk::Vec2 p = {}) {
            ReplayEvent e;
            e.time = time;
            e.kind = k;
            e.point = p;
            e.line = lineNo;
            out.events.push_back(e);
            return &out.events.back();
        };
        auto fingerFreeAt = [&](double time) -> bool {
            if (fingerDown) return fail("'" + cmd + "' while the touch from an earlier 'down' is still down");
            // The slack accepts a command meant for the exact end of the last touch when the sum
            // behind fingerFree lies a rounding error above it.
            if (time < fingerFree - 1e-9)
                return fail("'" + cmd + "' at " + std::to_string(time) + " while an earlier touch is still down (until " +
                            std::to_string(fingerFree) + "); the runner has one finger");
            return true;
        };

        if (cmd == "tap") {
            if (!args(2)) return fail("tap takes X Y (design units)");
            if (!fingerFreeAt(t)) return false;
            sk::Vec2 p((float)nums[0], (float)nums[1]);
            add(ReplayEvent::Down, t, p);
            // The Up is stored now although later lines may come before it in time; the sort at
            // the end puts it in place.
            add(ReplayEvent::Up, t + kTapLength, p);
            fingerFree = t + kTapLength;
        } else if (cmd == "hold") {
            if (!args(3) || nums[2] < 0) return fail("hold takes X Y SECONDS");
            if (!fingerFreeAt(t)) return false;
            sk::Vec2 p((float)nums[0], (float)nums[1]);
            add(ReplayEvent::Down, t, p);
            add(ReplayEvent::Up, t + nums[2], p);
            fingerFree = t + nums[2];
        } else if (cmd == "drag") {
            if (!args(4, 1) || (nums.size() == 5 && nums[4] < 0)) return fail("drag takes X1 Y1 X2 Y2 [SECONDS]");
            double d = nums.size() == 5 ? nums[4] : kDragLength;
            // The duration decides how many moves are generated, so it is limited before it is
            // turned into a step count.
            if (d > kMaxDragLength)
                return fail("drag of " + w[6] + " s is longer than " + std::to_string((int)kMaxDragLength) +
                            " s; use down, move and up for a longer press");
            if (!fingerFreeAt(t)) return false;
            sk::Vec2 a((float)nums[0], (float)nums[1]), b((float)nums[2], (float)nums[3]);
            const double upAt = t + d;
            add(ReplayEvent::Down, t, a);
            // Rounding up keeps the moves no further apart than kMoveStep, and the 1e-9 stops a
            // quotient a hair above 30 from giving 31 steps. A drag of 0 seconds gets one move
            // through the max.
            int steps = std::max(1, (int)std::ceil(d / kMoveStep - 1e-9));
            // The last move is at the up's own time (t + d * k / steps may round past it), so the
            // sort by time can never put a move after its up.
            for (int k = 1; k <= steps; ++k)
                add(ReplayEvent::Move, k == steps ? upAt : std::min(upAt, t + d * k / steps), sk::Vec2::lerp(a, b, (float)k / steps));
            add(ReplayEvent::Up, upAt, b);
            fingerFree = upAt;
        } else if (cmd == "down") {
            if (!args(2)) return fail("down takes X Y");
            if (!fingerFreeAt(t)) return false;
            add(ReplayEvent::Down, t, {(float)nums[0], (float)nums[1]});
            fingerDown = true;
        } else if (cmd == "move" || cmd == "up") {
            if (!args(2)) return fail(cmd + " takes X Y");
            if (!fingerDown) return fail("'" + cmd + "' without a 'down' before it");
            add(cmd == "move" ? ReplayEvent::Move : ReplayEvent::Up, t, {(float)nums[0], (float)nums[1]});
            if (cmd == "up") {
                fingerDown = false;
                fingerFree = t;
            }
        } else if (cmd == "back" || cmd == "background" || cmd == "foreground" || cmd == "quit" || cmd == "close") {
            if (w.size() != 2) return fail(cmd + " takes no arguments");
            add(cmd == "back" ? ReplayEvent::Back
                : cmd == "background" ? ReplayEvent::Background
                : cmd == "foreground" ? ReplayEvent::Foreground
                : cmd == "close"      ? ReplayEvent::Close
                                      : ReplayEvent::Quit,
                t);
        } else if (cmd == "resize") {
            if (!args(2) || nums[0] < 1 || nums[1] < 1 || nums[0] > 16384 || nums[1] > 16384 ||
                nums[0] != std::floor(nums[0]) || nums[1] != std::floor(nums[1]))
                return fail("resize takes WIDTH HEIGHT in whole pixels (1 to 16384)");
            // The point carries width and height here; a float holds whole numbers up to 16384
            // exactly.
            add(ReplayEvent::Resize, t, {(float)nums[0], (float)nums[1]});
        } else if (cmd == "overlay") {
            if (w.size() != 2) return fail("overlay takes no arguments");
            add(ReplayEvent::Overlay, t);
        } else if (cmd == "host") {
            if (w.size() < 3) return fail("host takes a callback name: ScaleMyView TEXT, isAdColonyAdAvailable, AdColonyVideoShown or saveShareCallback");
            const std::string& name = w[2];
            if (!hostCallbacks().count(name)) return fail("unknown host callback '" + name + "'");
            bool takesText = name == "ScaleMyView";
            if (takesText && w.size() != 4) return fail("ScaleMyView takes one text argument, e.g. host ScaleMyView \"89\"");
            if (!takesText && w.size() != 3) return fail(name + " takes no arguments");
            auto* e = add(ReplayEvent::Host, t);
            e->name = name;
            if (takesText) e->arg = w[3];
        } else if (cmd == "screenshot") {
            if (w.size() != 3 || w[2].empty()) return fail("screenshot takes a file name");
            add(ReplayEvent::Screenshot, t)->name = w[2];
        } else {
            return fail("unknown command '" + cmd + "'");
        }
    }
    // Gestures store events ahead of later lines, so the list may be out of order until here, and
    // due() stops at the first event still to come. Stable sorting keeps the stored order at equal
    // times, so a hold of 0 seconds still has its Down before its Up.
    std::stable_sort(out.events.begin(), out.events.end(),
                     [](const ReplayEvent& a, const ReplayEvent& b) { return a.time < b.time; });
    return true;
}

bool loadReplay(const std::string& path, ReplayScript& out, std::string& error) {
    std::string why;
    auto bytes = sk::files::readFile(path, &why);
    if (!bytes) {
        error = "cannot read the replay " + path + ": " + why;
        return false;
    }
    if (!parseReplay(std::string(bytes->begin(), bytes->end()), out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// Hands out the events that have come due since the last call, in order and once each, as next_
// only moves forward; a slow frame can get several. The 1e-6 slack delivers an event at 3 when an
// added-up clock reads 2.9999999.
std::vector<ReplayEvent> ReplayPlayer::due(double now) {
    std::vector<ReplayEvent> out;
    while (next_ < script_.events.size() && script_.events[next_].time <= now + 1e-6) out.push_back(script_.events[next_++]);
    return out;
}

}  // namespace runner
