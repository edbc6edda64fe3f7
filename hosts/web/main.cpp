// bramblewick in the browser. main() gets the page's file system ready (the assets come in packs
// the page writes under /assets, the first before main runs, each level's when it is wanted or the
// network is free: see loader.js; the writable folder /data lives in IndexedDB) and returns;
// the page calls sk_web_start once its start button is pressed (the button's click is what lets
// the page create its AudioContext). See web_host.h.
#include "hosts/web/web_host.h"

#include "engine/core/files.h"
#include "engine/platform/web/web_asset_source.h"
#include "engine/services/key_value_store.h"

#include <emscripten.h>

namespace {

// Reads /data back from IndexedDB, then tells the page (Module.onStorageReady).
EM_JS(void, sk_web_mount_storage, (), {
    FS.mkdir("/data");
    FS.mount(IDBFS, {}, "/data");
    FS.syncfs(true, function(err) {
        if (err) console.warn("[store] cannot read the saved data: " + err);
        Module.skStorageReady = true;
        if (Module.onStorageReady) Module.onStorageReady();
    });
});

// Writes /data to IndexedDB; a write asked for while one runs follows it, so none is lost.
EM_JS(void, sk_web_sync_storage, (), {
    var s = Module.skSync || (Module.skSync = { running: false, again: false, count: 0 });
    if (s.running) { s.again = true; return; }
    var run = function() {
        s.running = true;
        s.again = false;
        FS.syncfs(false, function(err) {
            if (err) console.warn("[store] cannot save: " + err);
            else s.count++;
            s.running = false;
            if (s.again) run();
        });
    };
    run();
});

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE int sk_web_start(const char* replay, const char* trace, int seed, int stepsPerFrame,
                                                 int level, int mute) {
    web::Options o;
    o.replay = replay ? replay : "";
    o.trace = trace ? trace : "";
    o.seed = seed;
    o.stepsPerFrame = stepsPerFrame;
    o.level = level;
    o.mute = mute != 0;
    return web::start(o) ? 1 : 0;
}

int main() {
    sk::files::setAssetSource(std::make_shared<sk::files::WebAssetSource>("/assets"));
    sk::files::setWritableDir("/data");
    sk_web_mount_storage();
    // Every flush of the store reaches IndexedDB, so a closed tab loses nothing that was saved.
    sk::KeyValueStore::setFlushListener([] { sk_web_sync_storage(); });
    return 0;
}
