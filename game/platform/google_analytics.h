// Usage analytics: one screen-view hit per title screen, level screen and level, sent as a
// single GET of "/collect" with fifteen query parameters in a fixed order, every value
// percent-encoded. The reply is only logged; nothing in the game depends on it.
//
// The tracking id, display name and collection address are settings read from "settings.json"
// in the assets ({"analytics": {"trackingId", "displayName", "collectionAddress"}}). The shipped
// address is empty: hits are then built, logged and traced ("analytics.hit") but nothing leaves
// the machine. An address is "http://host[:port]" or "https://host[:port]"; anything else is
// refused with a log line and treated as empty.
//
// GoogleAnalytics is an invisible layer: a screen adds one as its child and calls
// call_google_analytics() once with its screen name. The request keeps the layer alive until its
// reply has been delivered, so a screen that is left early still gets its reply logged.
#pragma once
#include "engine/runtime/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"
#include "engine/services/http_client.h"

#include <string>

namespace game::analytics {

struct Settings {
    std::string trackingId;
    std::string displayName;
    std::string collectionAddress;  ///< empty: hits are not sent
};

/// The settings in force: read from "settings.json" on first use unless set.
const Settings& settings();
/// Replaces the settings (tests, the runner's options). An unusable address is cleared.
void setSettings(Settings s);
/// Parses settings from JSON text; missing or malformed fields keep the built-in defaults.
Settings parseSettings(const std::string& json);
/// True for "http://..." and "https://..." addresses with a host.
bool isUsableAddress(const std::string& address);

/// RFC 3986 percent-encoding of a query value (UTF-8 bytes; unreserved characters stay).
std::string percentEncode(const std::string& value);
/// "/collect?v=1&ul=en-us&...&z=185" for a window of width x height pixels.
std::string buildHitTarget(const Settings& s, int width, int height, const std::string& screenName);

constexpr const char* kAppId = "com.tovanix.bramblewick";
constexpr const char* kAppVersion = "1.0.0";
constexpr const char* kRequestTag = "POST test1";

}  // namespace game::analytics

class GoogleAnalytics : public sk::Layer {
public:
    static sk::RefPtr<GoogleAnalytics> create();
    /// A scene holding one.
    static sk::RefPtr<sk::Scene> scene();
    GoogleAnalytics();

    /// Does nothing; kept for the screens that call it.
    void createActor() {}
    /// Builds one screen-view hit and hands it to the engine's HTTP client.
    void call_google_analytics(const char* screenName);
    /// Logs the reply; a null response does nothing.
    virtual void onHttpRequestCompleted(sk::Node* sender, const sk::HttpResponse* response);

    const char* className() const override { return "GoogleAnalytics"; }
};

namespace game {

/// Analytics on a screen's creation: adds an analytics node to the screen and sends its screen
/// name once.
void reportScreen(sk::Node* screen, const char* screenName);

}  // namespace game
