/*
 * Requests to the host leave as single calls on the host bridge, and callers get nothing back; the
 * argument-less ones on the activity class share one helper. In the other direction,
 * registerCallbacks gives the bridge small lambdas that lead to the static handlers here, and
 * those record what the host said in globals or the key-value store, or just log it.
 */
#include "game/platform/demo_class.h"

#include "engine/core/log.h"
#include "engine/platform/host/host_bridge.h"
#include "engine/services/key_value_store.h"
#include "engine/services/message_box.h"
#include "game/base/globals.h"
#include "game/platform/google_analytics_jni.h"

#include <climits>
#include <cstdint>

namespace {

void activityObj(const char* method) {
    sk::host::call(demoClass::kActivityClass, method, demoClass::kActivitySig);
}

}  // namespace

void demoClass::callActivity(const char* method) { activityObj(method); }

void demoClass::ZELPromotion_ShowMoreButton() { activityObj("showMore"); }

void demoClass::ZELPromotion_HideMoreButton() { activityObj("hideMore"); }

void demoClass::ZELPromotion_ShowHomeScreenPopup(bool show) {
    activityObj(show ? "mainScreenTrue" : "mainScreenFalse");
}

void demoClass::ShowFullScreenAd() { sk::host::call(kStagekitActivity, "showInterstitialAd", "()V"); }

void demoClass::My_LanguageCodeIs(int code) {
    // The code travels as decimal text because the signature names a String parameter: 3 is sent
    // as "3".
    sk::host::call(kActivityClass, "call_multilang", "(Ljava/lang/String;)V", {std::to_string(code)});
}

void demoClass::Open_Share_Sheet() {
    sk::host::call(kBridgeClass, "SaveImageAndroidJNI", "(Ljava/lang/String;)V", {std::string(kShareImage)});
}

// The promotion and banner set-up hooks exist for the launch sequence; this host needs neither.
void demoClass::LoadZELPromotion() {}
void demoClass::Initialize_AdmobBanner() {}

int demoClass::parseWholeNumber(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    // Accumulate in 64 bits and stop growing once past the int range, so any length is safe.
    int64_t value = 0;
    // One more than INT_MAX, 2147483648, is the magnitude of INT_MIN. With it "-2147483648" is
    // read exactly, while "2147483648" without a sign comes out as 2147483647.
    constexpr int64_t kLimit = int64_t(INT_MAX) + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Growth starts from at most 2147483647, so the largest result is 21474836479, well inside
        // 64 bits. Later digits are still consumed but change nothing.
        if (value < kLimit) value = value * 10 + (text[i] - '0');
    }
    if (value > kLimit) value = kLimit;
    if (negative) return value >= kLimit ? INT_MIN : static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

void demoClass::ScaleMyView(const std::string& text) {
    int n = parseWholeNumber(text);
    IsScaleWithAnimation = true;
    // The addition is done in 64 bits because n can be INT_MAX after clamping, and n + 1 would
    // then overflow an int. Text "4" gives 5, and text without digits gives 1.
    ScalePixels = static_cast<float>(static_cast<int64_t>(n) + 1);
    sk::log("%d View Scale", n);
}

void demoClass::AdColonyAdAvailable() {
    sk::messageBox("AdColony ad Available", "AdColony ad Available");
    auto& store = sk::KeyValueStore::get();
    store.setBool(game::keys::kIsAdColonyAdAvailable, true);
    store.flush();
}

void demoClass::AdColonyVideoShown() {
    sk::messageBox("AdColony Video Compelte", "AdColony Video Compelte");
    auto& store = sk::KeyValueStore::get();
    // Clears the flag that AdColonyAdAvailable set, so one announced video counts once.
    store.setBool(game::keys::kIsAdColonyAdAvailable, false);
    store.flush();
}

void demoClass::ShareDone() { sk::log("Sharing Done"); }

void demoClass::registerCallbacks() {
    sk::host::Callbacks c;
    c.scaleMyView = [](const std::string& text) { ScaleMyView(text); };
    c.adAvailable = [] { AdColonyAdAvailable(); };
    c.videoShown = [] { AdColonyVideoShown(); };
    c.shareDone = [] { ShareDone(); };
    c.analytics = game::analytics_jni::forwarders();
    sk::host::setCallbacks(std::move(c));
}
