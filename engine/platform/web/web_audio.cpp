/*
 * Plays effects and music by passing each engine call to small JavaScript functions that hold the
 * playing state on the page. A play request first hands the file's bytes over for decoding, if
 * that was not done before, then registers a voice under its id; the voice starts at once when the
 * buffer is ready, otherwise from the decode callback. Later calls find the voice by id and do
 * nothing once it is gone. The C++ side keeps the id counter, the names of files sent and the two
 * clamped volumes. WebAudio::create must come first, since it builds the page record that the
 * other functions read.
 */
#include "engine/platform/web/web_audio.h"
#include "engine/audio/trace_audio.h"
#include "engine/core/files.h"
#include "engine/core/log.h"

#include <emscripten.h>

#include <algorithm>

namespace sk {

namespace {

// The page's side: Module.skAudio holds the context, the decoded buffers by file name, and one
// record per sound (id 0 is the music). Everything runs on the page's one thread.
EM_JS(int, sk_audio_open, (), {
    var ctx = Module.skAudioContext;
    if (!ctx) return 0;
    var a = { ctx: ctx, buffers: {}, waiting: {}, voices: {}, effects: ctx.createGain(), music: ctx.createGain() };
    a.effects.connect(ctx.destination);
    a.music.connect(ctx.destination);
    a.begin = function(v) {  // starts v's source at v.offset
        var buf = a.buffers[v.file];
        // A voice whose file is still being decoded leaves here without a source; the decode
        // callback calls begin for it again.
        if (!buf || v.paused || v.ended) return;
        var src = ctx.createBufferSource();
        src.buffer = buf;
        src.loop = v.loop;
        src.connect(v.id === 0 ? a.music : v.gain);
        // A stopped source fires onended too. halt clears v.src before stopping, so the comparison
        // fails there and only a source that ran out by itself drops its voice.
        src.onended = function() { if (v.src === src && !v.paused) { v.ended = true; delete a.voices[v.id]; } };
        v.src = src;
        // Back-dating the start makes currentTime - startedAt the position in the sound: started
        // at offset 3 when the clock shows 10, startedAt is 7, and a halt at 12 saves offset 5.
        v.startedAt = ctx.currentTime - v.offset;
        // The saved offset of a looping voice grows past the end of the buffer, so it is wrapped:
        // offset 7 in a 3-second loop starts at 1.
        src.start(0, v.offset % buf.duration);
    };
    a.halt = function(v) {  // stops v's source, keeping where it was
        if (!v.src) return;
        var buf = a.buffers[v.file];
        v.offset = ctx.currentTime - v.startedAt;
        // The sound may have run out before its onended arrived; marking it ended keeps a later
        // resume from playing it again.
        if (!v.loop && buf && v.offset >= buf.duration) v.ended = true;
        var src = v.src;
        v.src = null;
        try { src.stop(); } catch (e) {}
    };
    Module.skAudio = a;
    return 1;
});

// Copies the bytes out of the WebAssembly heap, because decodeAudioData detaches the buffer it is
// given and the caller's bytes are gone before decoding ends.
EM_JS(void, sk_audio_decode, (const char* file, const uint8_t* bytes, int size), {
    var a = Module.skAudio, name = UTF8ToString(file);
    var copy = HEAPU8.slice(bytes, bytes + size).buffer;
    a.waiting[name] = true;
    a.ctx.decodeAudioData(copy).then(function(buf) {
        a.buffers[name] = buf;
        delete a.waiting[name];
        // Paused voices have no source either, but begin passes over them, so they wait for their
        // resume.
        for (var id in a.voices) if (a.voices[id].file === name && !a.voices[id].src) a.begin(a.voices[id]);
    }, function(err) {
        delete a.waiting[name];
        console.warn("[audio] cannot decode " + name + ": " + err);
        for (var id in a.voices) if (a.voices[id].file === name) delete a.voices[id];
    });
});

// Music always uses id 0, so new music finds the old voice here; halting it also stops its late
// onended from deleting the new record.
EM_JS(void, sk_audio_play, (int id, const char* file, int loop), {
    var a = Module.skAudio, old = a.voices[id];
    if (old) a.halt(old);
    var v = { id: id, file: UTF8ToString(file), loop: !!loop, offset: 0, paused: false, ended: false, src: null };
    if (id !== 0) {  // each effect has a volume of its own, under the effects volume
        v.gain = a.ctx.createGain();
        v.gain.connect(a.effects);
    }
    a.voices[id] = v;
    a.begin(v);
});

EM_JS(void, sk_audio_stop, (int id), {
    var a = Module.skAudio, v = a.voices[id];
    if (!v) return;
    a.halt(v);
    delete a.voices[id];
});

// A negative id means every effect but not the music. Pausing twice is harmless to the position:
// the second halt finds no source and leaves the saved offset alone.
EM_JS(void, sk_audio_pause, (int id, int pause), {
    var a = Module.skAudio;
    var each = function(v) {
        if (pause) { a.halt(v); v.paused = true; }
        else if (v.paused) { v.paused = false; a.begin(v); }
    };
    if (id >= 0) { if (a.voices[id]) each(a.voices[id]); return; }
    for (var k in a.voices) if (a.voices[k].id !== 0) each(a.voices[k]);
});

EM_JS(void, sk_audio_stop_effects, (), {
    var a = Module.skAudio;
    for (var k in a.voices) if (a.voices[k].id !== 0) { a.halt(a.voices[k]); delete a.voices[k]; }
});

// A voice still waiting for its buffer counts as playing, since it has not ended.
EM_JS(int, sk_audio_playing, (int id, int countPaused), {
    var v = Module.skAudio.voices[id];
    return v && !v.ended && (countPaused || !v.paused) ? 1 : 0;
});

EM_JS(void, sk_audio_effect_volume, (int id, float v), {
    var e = Module.skAudio.voices[id];
    if (e && e.gain) e.gain.gain.value = v;
});

EM_JS(void, sk_audio_volume, (int music, float v), {
    var a = Module.skAudio;
    (music ? a.music : a.effects).gain.value = v;
});

}  // namespace

std::unique_ptr<WebAudio> WebAudio::create() {
    if (!sk_audio_open()) {
        log("[audio] the page has no AudioContext: no sound");
        return nullptr;
    }
    return std::unique_ptr<WebAudio>(new WebAudio());
}

bool WebAudio::ensureDecoded(const std::string& file) {
    if (sent_.count(file)) return true;
    auto bytes = files::readAsset(file);
    if (!bytes) return false;
    // Recorded only after a successful read, so a file that could not be read is tried again at
    // the next request.
    sent_.insert(file);
    sk_audio_decode(file.c_str(), bytes->data(), (int)bytes->size());
    return true;
}

// An id is used up and returned even if the file cannot be read; no voice exists for it then, and
// isEffectPlaying answers false.
SoundId WebAudio::playEffect(const std::string& file, bool loop) {
    SoundId id = nextId_++;
    audio_trace::play(id, file, loop);
    if (ensureDecoded(file)) sk_audio_play((int)id, file.c_str(), loop);
    return id;
}

void WebAudio::stopEffect(SoundId id) {
    audio_trace::stop(id);
    // Id 0 is the music on the page, so the check keeps an effect call from stopping it.
    if (id) sk_audio_stop((int)id);
}

void WebAudio::pauseEffect(SoundId id) {
    if (id) sk_audio_pause((int)id, 1);
}

void WebAudio::resumeEffect(SoundId id) {
    if (id) sk_audio_pause((int)id, 0);
}

void WebAudio::stopAllEffects() {
    audio_trace::stopAll();
    sk_audio_stop_effects();
}

void WebAudio::pauseAllEffects() {
    audio_trace::pauseAll();
    sk_audio_pause(-1, 1);
}

void WebAudio::resumeAllEffects() {
    audio_trace::resumeAll();
    sk_audio_pause(-1, 0);
}

bool WebAudio::isEffectPlaying(SoundId id) const { return id && sk_audio_playing((int)id, 1); }

void WebAudio::preloadEffect(const std::string& file) { ensureDecoded(file); }

void WebAudio::setEffectsVolume(float v) {
    effectsVolume_ = std::clamp(v, 0.0f, 1.0f);
    audio_trace::effectsVolume(effectsVolume_);
    sk_audio_volume(0, effectsVolume_);
}

void WebAudio::setEffectVolume(SoundId id, float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    audio_trace::effectVolume(id, v);
    if (id) sk_audio_effect_volume((int)id, v);
}

void WebAudio::playBackgroundMusic(const std::string& file, bool loop) {
    audio_trace::musicPlay(file, loop);
    if (ensureDecoded(file)) sk_audio_play(0, file.c_str(), loop);
}

void WebAudio::stopBackgroundMusic() {
    audio_trace::musicStop();
    sk_audio_stop(0);
}

void WebAudio::pauseBackgroundMusic() { sk_audio_pause(0, 1); }
void WebAudio::resumeBackgroundMusic() { sk_audio_pause(0, 0); }
// Unlike a paused effect, paused music does not count as playing.
bool WebAudio::isBackgroundMusicPlaying() const { return sk_audio_playing(0, 0); }

void WebAudio::setBackgroundMusicVolume(float v) {
    musicVolume_ = std::clamp(v, 0.0f, 1.0f);
    audio_trace::musicVolume(musicVolume_);
    sk_audio_volume(1, musicVolume_);
}

}  // namespace sk
