// demoClass: where the game asks the host application for advertising, cross-promotion, the
// share sheet and the language of the host's own dialogs. Every request is fire-and-forget: it
// goes through the engine's host bridge by class path, method name and JNI signature, and a host
// that lacks the class or the method simply skips it. Also the game's side of the host's four
// callbacks (view scale, rewarded-video availability and end, share done).
#pragma once
#include <string>

class demoClass {
public:
    /// The host's activity class and the signature of its instance-returning methods ("obj").
    static constexpr const char* kActivityClass = "com/tovanix/bramblewick/bramblewick";
    static constexpr const char* kActivitySig = "()Lcom/tovanix/bramblewick/bramblewick;";
    static constexpr const char* kStagekitActivity = "org/stagekit/lib/StagekitActivity";
    static constexpr const char* kBridgeClass = "com/hollowmint/stagekit/jni/AndroidJNI";
    /// The screenshot the share sheet offers (the setting panel writes it first).
    static constexpr const char* kShareImage = "Image_Save.png";

    static void ZELPromotion_ShowMoreButton();
    static void ZELPromotion_HideMoreButton();
    static void ZELPromotion_ShowHomeScreenPopup(bool show);
    static void ShowFullScreenAd();
    static void My_LanguageCodeIs(int code);
    static void Open_Share_Sheet();
    static void LoadZELPromotion();
    static void Initialize_AdmobBanner();
    /// One of the activity's "obj" methods by name (the title screen's back key uses "getInstance").
    static void callActivity(const char* method);

    // --- the host's callbacks (run on the engine thread) --------------------------------------
    /// Registers the callbacks below (and the analytics forwarding) with the host bridge.
    static void registerCallbacks();
    /// The view-scale text from the host: N -> ScalePixels = N + 1, animated.
    static void ScaleMyView(const std::string& text);
    static void AdColonyAdAvailable();
    static void AdColonyVideoShown();
    static void ShareDone();

    /// Reads a whole number the way the view-scale callback does: optional spaces and sign, then
    /// digits up to the first non-digit; no digits reads 0; out-of-range values clamp to int.
    static int parseWholeNumber(const std::string& text);
};
