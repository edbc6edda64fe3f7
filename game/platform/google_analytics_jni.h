// The game's side of the host analytics exports: the host's analytics class hands the library a
// call, and the library forwards it to a static method of that same class by name and signature.
// The game itself never calls these. A missing method is logged with the tag GoogleAnalyticsJni
// and otherwise ignored.
#pragma once
#include "engine/platform/host/host_bridge.h"

#include <string>

namespace game::analytics_jni {

constexpr const char* kAnalyticsClass = "org/stagekit/lib/StagekitGoogleAnalytics";

void setTrackUncaughtExceptions(bool on);
void setDispatchInterval(int seconds);
void setTrackerWithTrackingId(const std::string& trackingId);
void sendScreen(const std::string& screenName);
void sendEvent(const std::string& category, const std::string& action, const std::string& label, int value);
void setCustomDimension(int index, const std::string& value);

/// The six functions above, as the host bridge's analytics callbacks.
sk::host::Callbacks::Analytics forwarders();

}  // namespace game::analytics_jni
