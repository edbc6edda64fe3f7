/*
 * Turns a screen name into a hit address and sends it when a collection address is configured.
 * reportScreen attaches a GoogleAnalytics layer to the screen, and that layer takes the cached
 * settings, builds the target, traces it and then either logs it as unsent or passes it to the
 * HTTP client. The reply comes back to the same layer. Settings from the asset file and from
 * setSettings both go through sanitized, so the sending code can join address and target without
 * checking again.
 */
#include "game/platform/google_analytics.h"

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <optional>

namespace game::analytics {
namespace {

// Empty until settings() or setSettings() first fills it. If setSettings comes first, the asset
// file is not read at all.
std::optional<Settings> gSettings;

Settings defaults() { return Settings{"", "Bramblewick", ""}; }

Settings sanitized(Settings s) {
    if (!s.collectionAddress.empty() && !isUsableAddress(s.collectionAddress)) {
        sk::log("[analytics] collection address \"%s\" is not an http or https address; hits are not sent",
                s.collectionAddress.c_str());
        s.collectionAddress.clear();
    }
    while (!s.collectionAddress.empty() && s.collectionAddress.back() == '/') s.collectionAddress.pop_back();
    return s;
}

}  // namespace

bool isUsableAddress(const std::string& a) {
    for (const char* scheme : {"http://", "https://"}) {
        std::string p = scheme;
        if (a.size() > p.size() && a.compare(0, p.size(), p) == 0) {
            // A host must follow; no spaces or control characters anywhere.
            if (a[p.size()] == '/' || a[p.size()] == ':') return false;
            for (unsigned char c : a)
                if (c <= ' ' || c == 0x7f) return false;
            return true;
        }
    }
    return false;
}

Settings parseSettings(const std::string& text) {
    Settings s = defaults();
    // With exceptions off, malformed text yields a discarded value instead of throwing, so it
    // takes the same path to the defaults as JSON that is not an object.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded() || !j.is_object()) {
        sk::log("[analytics] settings.json is not a JSON object; using defaults");
        return s;
    }
    auto it = j.find("analytics");
    if (it == j.end() || !it->is_object()) return s;
    auto field = [&](const char* key, std::string& out) {
        auto f = it->find(key);
        // A missing key or a value of another type leaves the default in place, so one bad field
        // does not affect the other two.
        if (f != it->end() && f->is_string()) out = f->get<std::string>();
    };
    field("trackingId", s.trackingId);
    field("displayName", s.displayName);
    field("collectionAddress", s.collectionAddress);
    return s;
}

const Settings& settings() {
    if (!gSettings) {
        auto text = sk::files::readAssetText("settings.json");
        // The result is kept even when the file could not be read, so later calls do not try
        // again.
        gSettings = sanitized(text ? parseSettings(*text) : defaults());
    }
    return *gSettings;
}

void setSettings(Settings s) { gSettings = sanitized(std::move(s)); }

std::string percentEncode(const std::string& value) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    // Bytes are taken as unsigned so that those above 127 give table indexes from 0 to 15. A space
    // becomes %20, and the two UTF-8 bytes C3 A9 become %C3%A9.
    for (unsigned char c : value) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string buildHitTarget(const Settings& s, int width, int height, const std::string& screenName) {
    // An array rather than a map, because the parameters must go out in the order written here.
    const std::pair<const char*, std::string> params[] = {
        {"v", "1"},
        {"ul", "en-us"},
        {"t", "appview"},
        {"sr", std::to_string(width) + "x" + std::to_string(height)},
        {"an", s.displayName},
        {"a", "448166238"},
        {"tid", s.trackingId},
        {"aid", kAppId},
        {"cid", s.displayName + s.trackingId},
        {"_u", ".sB"},
        {"av", kAppVersion},
        {"_v", "ma1b3"},
        {"cd", screenName},
        {"qt", "2500"},
        {"z", "185"},
    };
    std::string out = "/collect?";
    bool first = true;
    for (const auto& [key, value] : params) {
        if (!first) out += '&';
        first = false;
        out += key;
        out += '=';
        out += percentEncode(value);
    }
    return out;
}

}  // namespace game::analytics

sk::RefPtr<GoogleAnalytics> GoogleAnalytics::create() { return sk::RefPtr<GoogleAnalytics>(new GoogleAnalytics()); }

sk::RefPtr<sk::Scene> GoogleAnalytics::scene() {
    auto scene = sk::Scene::create();
    auto layer = create();
    scene->addChild(layer.get());
    return scene;
}

GoogleAnalytics::GoogleAnalytics() { setTouchEnabled(true); }

void GoogleAnalytics::call_google_analytics(const char* screenName) {
    namespace ga = game::analytics;
    const ga::Settings& s = ga::settings();
    sk::Size frame = sk::Director::get().getFrameSize();
    std::string target = ga::buildHitTarget(s, static_cast<int>(frame.width), static_cast<int>(frame.height),
                                            screenName ? screenName : "");
    bool send = !s.collectionAddress.empty();
    // Traced before the decision to send, so an unsent hit still leaves a record, with sent=0.
    sk::trace::emit("analytics.hit", "screen=" + sk::trace::quote(screenName ? screenName : "") +
                                         " target=" + sk::trace::quote(target) + " sent=" + (send ? "1" : "0"));
    if (!send) {
        sk::log("[analytics] not sent (no collection address): %s", target.c_str());
        return;
    }
    sk::HttpRequest request;
    request.url = s.collectionAddress + target;
    request.tag = ga::kRequestTag;
    request.target = this;
    request.callback = [](sk::Node* sender, const sk::HttpResponse& response) {
        if (auto* self = dynamic_cast<GoogleAnalytics*>(sender)) self->onHttpRequestCompleted(sender, &response);
    };
    sk::HttpClient::get().send(std::move(request));
}

void GoogleAnalytics::onHttpRequestCompleted(sk::Node* sender, const sk::HttpResponse* response) {
    if (!response) return;
    if (!response->tag.empty()) sk::log("%s completed", response->tag.c_str());
    int status = static_cast<int>(response->status);
    sk::log("response code: %d", status);
    char statusText[256];
    // snprintf cuts the text at 255 characters, so a long tag is shortened rather than overrunning
    // the buffer.
    std::snprintf(statusText, sizeof statusText, "HTTP Status Code: %d, tag = %s", status, response->tag.c_str());
    sk::log("response code: %s", statusText);
    if (status == 200) sk::log("Success. Thank You");
    if (!response->succeeded) {
        sk::log("response failed");
        sk::log("error buffer: %s", response->error.c_str());
        return;
    }
    std::fputs("Http Test, dump data: ", stdout);
    // Written by length because the body may contain zero bytes, which would end a %s early.
    std::fwrite(response->body.data(), 1, response->body.size(), stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

void game::reportScreen(sk::Node* screen, const char* screenName) {
    auto analytics = GoogleAnalytics::create();
    if (!screen || !analytics) return;
    screen->addChild(analytics.get());
    analytics->call_google_analytics(screenName);
}
