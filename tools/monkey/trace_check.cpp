/*
 * Judges a trace line by line, each read as a time, a kind and the remaining fields, while
 * remembering only the last time, the running scene, the scene being faded to and whether quit was
 * seen. The manifest is first boiled down to the sounds that belong to levels alone, and each
 * started sound is looked up there. Scene classes become level numbers so that both sides can be
 * compared. A fault is recorded with its line number and the check goes on.
 */
#include "tools/monkey/trace_check.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace monkey {

namespace {

// The index is the level number, so the order matters and slot 0 is only a filler.
constexpr const char* kLevelScenes[8] = {"", "phase_1", "phase_2", "View_3", "New_Plant_View",
                                         "phase_5", "phase_6", "Level7_Dirtcleaning"};

// The text of `name=` in the fields: quoted (with \" and \\) or up to the next space.
std::string field(const std::string& fields, const std::string& name) {
    size_t at = 0;
    const std::string key = name + "=";
    while ((at = fields.find(key, at)) != std::string::npos) {
        // The key counts only at the start or after a space: looking for "to" in "auto=1
        // to=phase_2" skips the match inside "auto=" and stops at the second.
        if (at == 0 || fields[at - 1] == ' ') break;
        at += key.size();
    }
    if (at == std::string::npos) return "";
    size_t i = at + key.size();
    std::string out;
    if (i < fields.size() && fields[i] == '"') {
        for (++i; i < fields.size() && fields[i] != '"'; ++i) {
            // The backslash is dropped and the next character taken as it is, so an escaped quote
            // does not end the value.
            if (fields[i] == '\\' && i + 1 < fields.size()) ++i;
            out += fields[i];
        }
        return out;
    }
    while (i < fields.size() && fields[i] != ' ') out += fields[i++];
    return out;
}

}  // namespace

int levelOfScene(const std::string& sceneClass) {
    for (int n = 1; n <= 7; ++n)
        if (sceneClass == kLevelScenes[n]) return n;
    return 0;
}

LevelSounds loadLevelSounds(const std::string& manifestPath, std::string& error) {
    LevelSounds out;
    std::ifstream in(manifestPath);
    if (!in) {
        error = "cannot read " + manifestPath;
        return out;
    }
    // With exceptions turned off, malformed JSON comes back as a discarded value, which the next
    // test catches.
    nlohmann::json m = nlohmann::json::parse(in, nullptr, false);
    if (m.is_discarded() || !m.contains("assets")) {
        error = manifestPath + " is not the asset manifest";
        return out;
    }
    for (const auto& a : m["assets"]) {
        const std::string kind = a.value("kind", "");
        if (kind != "voice" && kind != "effect" && kind != "music") continue;
        std::set<int> levels;
        // A sound with no screens listed is left out of the map, and so is never checked.
        bool onlyLevels = a.contains("screens") && !a["screens"].empty();
        for (const auto& s : a.value("screens", nlohmann::json::array())) {
            const std::string screen = s.get<std::string>();
            // "level 3" adds 3; another entry, such as "title", means the sound is not for levels
            // alone and drops it.
            if (screen.size() == 7 && screen.rfind("level ", 0) == 0 && screen[6] >= '1' && screen[6] <= '7')
                levels.insert(screen[6] - '0');
            else
                onlyLevels = false;
        }
        if (onlyLevels) out[a.value("name", "")] = levels;
    }
    return out;
}

TraceReport checkTrace(const std::string& trace, const LevelSounds& levelSounds) {
    TraceReport r;
    std::istringstream in(trace);
    std::string line, running, incoming, pendingTarget;
    // Below zero, so a first line at time 0 is not taken for a step back.
    double last = -1;
    bool quit = false;
    auto fault = [&](const std::string& what) { r.faults.push_back("line " + std::to_string(r.lines) + ": " + what); };
    while (std::getline(in, line)) {
        ++r.lines;
        if (line.empty()) continue;
        const size_t sp = line.find(' ');
        char* end = nullptr;
        const double t = std::strtod(line.c_str(), &end);
        // The number must end exactly at the first space: "1.5 quit" passes, "1.5x quit" is a
        // fault and leaves the clock untouched.
        if (sp == std::string::npos || end != line.c_str() + sp) {
            fault("not a trace line: " + line);
            continue;
        }
        const size_t sp2 = line.find(' ', sp + 1);
        const std::string kind = line.substr(sp + 1, sp2 == std::string::npos ? std::string::npos : sp2 - sp - 1);
        const std::string fields = sp2 == std::string::npos ? "" : line.substr(sp2 + 1);
        if (t < last) fault("the clock went back from " + std::to_string(last) + " to " + std::to_string(t));
        // Taken even after a step back, so times 5, 3, 4 give one fault, at 3.
        last = t;
        // The runner says how long it ran once it has stopped; nothing else may follow a quit.
        if (quit && !(kind == "log" && fields.rfind("\"[runner] stopped after", 0) == 0)) fault("'" + kind + "' after quit");
        if (kind == "quit") quit = true;
        if (kind == "transition") {
            ++r.transitions;
            pendingTarget = incoming = field(fields, "to");
        } else if (kind == "scene") {
            ++r.scenes;
            // A scene with no fade before it is accepted.
            if (!pendingTarget.empty() && fields != pendingTarget)
                fault("the fade to " + pendingTarget + " ended in " + fields);
            pendingTarget.clear();
            incoming.clear();
            running = fields;
        } else if (kind == "sound.play" || kind == "music.play") {
            ++r.sounds;
            auto owners = levelSounds.find(field(fields, "file"));
            if (owners == levelSounds.end()) continue;
            // During a fade from phase_1 to phase_2 these are 1 and 2, so a sound of level 2 may
            // start early while one used only by level 3 is a fault. Other scenes, or none, give
            // 0, which is in no sound's set.
            const int now = levelOfScene(running), next = levelOfScene(incoming);
            if (!owners->second.count(now) && !owners->second.count(next))
                fault("level sound \"" + owners->first + "\" started in " + (running.empty() ? "no scene" : running) +
                      (incoming.empty() ? "" : " (fading to " + incoming + ")"));
        } else if (kind == "input.touch") {
            ++r.touches;
        }
    }
    return r;
}

}  // namespace monkey
