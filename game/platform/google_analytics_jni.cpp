/*
 * Passes analytics calls from the host bridge back out to static methods of the host's analytics
 * class. forwarders fills the bridge's callback table with the six functions, and each of them
 * goes through forward with its own method name and signature.
 */
#include "game/platform/google_analytics_jni.h"

#include "engine/core/log.h"

namespace game::analytics_jni {
namespace {

// Only the found flag of the result is looked at; a method's return value would be dropped.
void forward(const char* method, const char* signature, std::vector<sk::host::Value> args) {
    if (!sk::host::call(kAnalyticsClass, method, signature, args).found)
        sk::log("[GoogleAnalyticsJni] Failed to find static method of %s", method);
}

}  // namespace

void setTrackUncaughtExceptions(bool on) { forward("setTrackUncaughtExceptions", "(Z)V", {on}); }

void setDispatchInterval(int seconds) { forward("setDispatchInterval", "(I)V", {int32_t(seconds)}); }

void setTrackerWithTrackingId(const std::string& trackingId) {
    forward("setTrackerWithTrackingId", "(Ljava/lang/String;)V", {trackingId});
}

void sendScreen(const std::string& screenName) {
    forward("sendScreen", "(Ljava/lang/String;)V", {screenName});
}

// The argument list must follow the signature in number, order and type: three strings, then the
// I, for which value is made an int32_t.
void sendEvent(const std::string& category, const std::string& action, const std::string& label, int value) {
    forward("sendEvent", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V",
            {category, action, label, int32_t(value)});
}

void setCustomDimension(int index, const std::string& value) {
    forward("setCustomDimension", "(ILjava/lang/String;)V", {int32_t(index), value});
}

sk::host::Callbacks::Analytics forwarders() {
    sk::host::Callbacks::Analytics a;
    a.setTrackUncaughtExceptions = setTrackUncaughtExceptions;
    a.setDispatchInterval = setDispatchInterval;
    a.setTrackerWithTrackingId = setTrackerWithTrackingId;
    a.sendScreen = sendScreen;
    a.sendEvent = sendEvent;
    a.setCustomDimension = setCustomDimension;
    return a;
}

}  // namespace game::analytics_jni
