/*
 * Logs each host request, reports it as found, and holds back the share-done callback until the
 * next pump().
 */
#include "engine/platform/desktop/desktop_host.h"
#include "engine/core/files.h"
#include "engine/core/log.h"

#include <filesystem>

namespace sk::desktop {

// A save request schedules the callback even when the picture is missing, so the game still gets
// its answer. Several requests before one pump() produce a single callback.
host::CallResult DesktopHost::call(const std::string& classPath, const std::string& method, const std::string& signature,
                                   const std::vector<host::Value>& args) {
    ++calls_;
    log("[host] %s.%s %s %s", classPath.c_str(), method.c_str(), signature.c_str(), host::formatArgs(args).c_str());
    if (method == "SaveImageAndroidJNI" && !args.empty()) {
        if (auto* name = std::get_if<std::string>(&args[0])) {
            // The game passes the file name; the picture lives in the writable folder.
            std::string path = (std::filesystem::path(files::writableDir()) / *name).string();
            lastShared_ = path;
            if (std::filesystem::exists(path)) log("[host] share sheet: %s", path.c_str());
            else log("[host] share sheet: %s is missing", path.c_str());
            shareDonePending_ = true;
        }
    }
    host::CallResult r;
    r.found = true;
    return r;
}

void DesktopHost::pump() {
    if (!shareDonePending_) return;
    // Cleared before delivery, so a share requested from inside the callback stays pending for the
    // next pump().
    shareDonePending_ = false;
    host::deliverShareDone();
}

}  // namespace sk::desktop
