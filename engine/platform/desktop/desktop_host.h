// The desktop stand-in for the phone's host application: it answers every host request (ads,
// cross-promotion, language, share sheet) by writing one "[host] ..." log line, so a person at
// the desktop runner sees what the game asked for. The share sheet also names the saved
// picture's full path (or says it is missing) and then reports the share as done, as the real
// share sheet does when it closes, on the next frame rather than inside the request.
#pragma once
#include "engine/platform/host/host_bridge.h"

#include <string>

namespace sk::desktop {

class DesktopHost : public host::Host {
public:
    host::CallResult call(const std::string& classPath, const std::string& method, const std::string& signature,
                          const std::vector<host::Value>& args) override;
    /// Delivers what the host owes the game since the last frame (the share-done callback).
    void pump();
    /// Full path of the last picture offered to the share sheet ("" before any).
    const std::string& lastSharedPath() const { return lastShared_; }
    int callCount() const { return calls_; }

private:
    std::string lastShared_;
    bool shareDonePending_ = false;
    int calls_ = 0;
};

}  // namespace sk::desktop
