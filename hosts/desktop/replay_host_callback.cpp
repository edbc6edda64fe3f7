/*
 * Traces a host callback, then calls the bridge function for its name; an unknown name is traced
 * but delivers nothing.
 */
#include "hosts/desktop/replay_host_callback.h"

#include "engine/core/trace.h"
#include "engine/platform/host/host_bridge.h"

namespace runner {

void deliverHostCallback(const std::string& name, const std::string& arg) {
    // ScaleMyView shows its argument even when that is empty.
    sk::trace::emit("host.callback", "name=" + name + (arg.empty() && name != "ScaleMyView" ? "" : " arg=" + sk::trace::quote(arg)));
    if (name == "ScaleMyView") sk::host::deliverScaleMyView(arg);
    else if (name == "isAdColonyAdAvailable") sk::host::deliverAdAvailable();
    else if (name == "AdColonyVideoShown") sk::host::deliverVideoShown();
    else if (name == "saveShareCallback") sk::host::deliverShareDone();
}

}  // namespace runner
