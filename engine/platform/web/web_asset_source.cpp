/*
 * Carries pack questions and requests from C++ into the page's JavaScript, synchronously.
 */
#include "engine/platform/web/web_asset_source.h"

#include <emscripten.h>

namespace sk::files {

namespace {
// Gives 0 for an unlisted name, or when the page has no skPacksIn.
EM_JS(int, sk_web_pack_in, (const char* name), {
    return Module.skPacksIn && Module.skPacksIn[UTF8ToString(name)] ? 1 : 0;
});
// Without the page's hook the request is silently dropped.
EM_JS(void, sk_web_want_pack, (const char* name), {
    if (Module.skWantPack) Module.skWantPack(UTF8ToString(name));
});
}  // namespace

bool WebAssetSource::partPresent(const std::string& part) const { return sk_web_pack_in(part.c_str()) != 0; }

void WebAssetSource::requestPart(const std::string& part) const { sk_web_want_pack(part.c_str()); }

}  // namespace sk::files
