// inspect: loads asset files through the engine, the way the game loads them, and prints what the
// engine made of each: picture sizes; a particle description's mode, key values and texture; a
// skeleton's bones, slots, atlas pages and animations with durations; a sound's length; the
// key-value store file's entries. Developers and artists run it on files before they ship.
//
//     inspect FILE...                 one summary per file, kind told by content and extension
//     inspect SKELETON.json [ATLAS]   the atlas defaults to the .json's name with ".atlas"
//     inspect --render OUT.png [--anim NAME] [--at T[,T...]] SKELETON.json [ATLAS]
//                                     draws the pair posed at those times (several: side by side)
//
// A skeleton summary ends with one "cannot play: ..." line per feature the runtime skips.
//
// Exit status: 0 when every file loaded, 1 when any did not (the reason goes to stderr, with the
// engine's log lines for that file), 2 for a usage error. It never writes to the files it reads.
#include "engine/audio/recording/recording_audio.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/particles/particle_system.h"
#include "engine/render/image.h"
#if SK_INSPECT_SKELETON
#include "engine/skeleton/skeleton_cache.h"
#endif
#if SK_INSPECT_STORE
#include "engine/services/key_value_store.h"
#endif
#if SK_INSPECT_RENDER
#include "tools/inspect/render_skeleton.h"
#endif

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace sk;

namespace {

// What kindOf decides and inspectFile switches on. Unknown counts as a failed file, so it makes
// the exit status 1.
enum class Kind { Picture, Particles, Skeleton, Sound, Store, Unknown };

/// One file's result: what to print, or why it failed.
struct Report {
    // A report starts as a success, and a describe function calls fail only when something goes
    // wrong. main prints text only while ok holds, so lines added before a late failure are
    // dropped in favour of reason.
    bool ok = true;
    std::string text, reason;
    void fail(std::string why) {
        ok = false;
        reason = std::move(why);
    }
    // Appends one formatted line and its newline. In the attribute the hidden this is argument 1,
    // so the format is 2 and the values begin at 3. vsnprintf cuts a line longer than 1023 bytes;
    // the newline still follows.
    void line(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
        char buf[1024];
        va_list ap;
        va_start(ap, fmt);
        std::vsnprintf(buf, sizeof buf, fmt, ap);
        va_end(ap);
        text += buf;
        text += '\n';
    }
};

// Engine log lines for the file being inspected. The sink set in main appends here, inspectFile
// clears it first, and lastLog, describeParticles and main read it, so files have to be handled
// one after another.
std::vector<std::string> g_log;

std::string lower(std::string s) {
    // std::tolower is undefined for negative values other than EOF, and a non-ASCII byte is
    // negative where char is signed; hence the unsigned char parameter.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    return s;
}

bool startsWith(const std::vector<uint8_t>& b, const char* magic, size_t n) {
    // The size test comes first so that memcmp does not read past the end of a file shorter than
    // the magic.
    return b.size() >= n && std::memcmp(b.data(), magic, n) == 0;
}

// The first match wins, and the order matters. The PNG and store signatures come before any
// extension, so a PNG named hero.json is still a picture. A .png without the signature reaches the
// later extension test, so its failure comes from the decoder and not as an unknown kind.
Kind kindOf(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::string ext = lower(path.extension().string());
    if (startsWith(bytes, "\x89PNG\r\n\x1a\n", 8)) return Kind::Picture;
    if (startsWith(bytes, "bramblewick-store", 17)) return Kind::Store;
    if (startsWith(bytes, "bplist", 6) || ext == ".plist") return Kind::Particles;
    if (ext == ".json" || ext == ".atlas") return Kind::Skeleton;
    if (ext == ".mp3" || startsWith(bytes, "ID3", 3)) return Kind::Sound;
    if (ext == ".png") return Kind::Picture;
    // An XML plist under another extension is recognised by its tag near the start. The min keeps
    // the end iterator inside files shorter than 512 bytes.
    std::string head(bytes.begin(), bytes.begin() + (long)std::min<size_t>(bytes.size(), 512));
    if (head.find("<plist") != std::string::npos) return Kind::Particles;
    return Kind::Unknown;
}

/// The last engine log line, which names the fault when loading failed.
std::string lastLog(const char* fallback) { return g_log.empty() ? fallback : g_log.back(); }

// --- pictures ------------------------------------------------------------------------------------

void describePicture(const fs::path& path, const std::vector<uint8_t>& bytes, Report& r) {
    auto img = decodePng(bytes.data(), bytes.size(), true);
    if (!img) return r.fail(lastLog("not a PNG the engine can decode"));
    size_t clear = 0, partial = 0;
    // Walks the alpha bytes, at index 3, 7, 11 and so on. Two pixels with alpha 0 and 128 give
    // clear 1 and partial 1; alpha 255 adds to neither, so both at zero means fully opaque.
    for (size_t i = 3; i < img->rgba.size(); i += 4) {
        if (img->rgba[i] == 0) ++clear;
        else if (img->rgba[i] < 255) ++partial;
    }
    // The cast makes the product a size_t, so a large picture does not overflow int.
    size_t pixels = (size_t)img->width * img->height;
    r.line("picture %s: %dx%d, %zu bytes", path.filename().c_str(), img->width, img->height, bytes.size());
    if (clear == 0 && partial == 0) r.line("  fully opaque");
    else r.line("  transparent pixels %zu, partly transparent %zu of %zu", clear, partial, pixels);
}

// --- particle descriptions -----------------------------------------------------------------------

const char* factorName(BlendFactor f) {
    // Indexed by the enum's value, so the names must stay in BlendFactor's order, and a new factor
    // needs an entry here or the lookup reads past the table.
    static const char* names[] = {"ZERO", "ONE", "SRC_COLOR", "ONE_MINUS_SRC_COLOR", "SRC_ALPHA",
                                  "ONE_MINUS_SRC_ALPHA", "DST_ALPHA", "ONE_MINUS_DST_ALPHA", "DST_COLOR",
                                  "ONE_MINUS_DST_COLOR"};
    return names[(int)f];
}

// Returns a string of its own rather than a shared buffer, because describeParticles uses four
// results in one call. Those temporaries live until that whole statement ends, which keeps their
// c_str pointers valid.
std::string colour(Color4F c) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.3g, %.3g, %.3g, %.3g)", c.r, c.g, c.b, c.a);
    return buf;
}

void describeParticles(const fs::path& path, Report& r) {
    // The engine loads by name under the asset root, so the root becomes the file's own folder and
    // the bare file name is passed to create. The root is global state, and each describe function
    // that loads by name sets it again.
    files::setAssetRoot(path.parent_path().string());
    std::string name = path.filename().string();
    auto ps = ParticleSystem::create(name);
    if (!ps) return r.fail(lastLog("cannot load the particle description"));
    const ParticleConfig& c = ps->getConfig();
    bool radius = c.mode == EmitterMode::Radius;
    r.line("particles %s: %s mode%s%s", name.c_str(), radius ? "radius" : "gravity",
           c.configName.empty() ? "" : ", named ", c.configName.c_str());
    // Formatted in advance because the line below needs text in either case: a negative duration
    // prints as "endless", 2.5 as "2.5 s".
    char duration[32];
    std::snprintf(duration, sizeof duration, "%g s", c.duration);
    r.line("  capacity %d, emission %g per second (capacity / life), duration %s", c.maxParticles,
           ps->getEmissionRate(), c.duration < 0 ? "endless" : duration);
    r.line("  life %g ± %g s, angle %g ± %g degrees", c.life, c.lifeVar, c.angle, c.angleVar);
    if (radius) {
        // kParticleSameAsStart is a marker and not a length, so it is shown in words. An empty
        // string here means that the end radius is a real value, to be printed with its variance.
        std::string end = c.endRadius == kParticleSameAsStart ? std::string("same as start") : "";
        if (end.empty()) {
            char b[64];
            std::snprintf(b, sizeof b, "%g ± %g", c.endRadius, c.endRadiusVar);
            end = b;
        }
        r.line("  radius %g ± %g -> %s, turning %g ± %g degrees per second", c.startRadius, c.startRadiusVar,
               end.c_str(), c.rotatePerSecond, c.rotatePerSecondVar);
    } else {
        r.line("  speed %g ± %g, gravity (%g, %g), radial %g ± %g, tangential %g ± %g%s", c.speed, c.speedVar,
               c.gravity.x, c.gravity.y, c.radialAccel, c.radialAccelVar, c.tangentialAccel, c.tangentialAccelVar,
               c.rotationIsDir ? ", turned along its direction" : "");
    }
    if (c.endSize == kParticleSameAsStart) r.line("  size %g ± %g, constant", c.startSize, c.startSizeVar);
    else r.line("  size %g ± %g -> %g ± %g", c.startSize, c.startSizeVar, c.endSize, c.endSizeVar);
    r.line("  colour %s ± %s -> %s ± %s", colour(c.startColor).c_str(), colour(c.startColorVar).c_str(),
           colour(c.endColor).c_str(), colour(c.endColorVar).c_str());
    r.line("  spin %g ± %g -> %g ± %g degrees", c.startSpin, c.startSpinVar, c.endSpin, c.endSpinVar);
    r.line("  source (%g, %g) ± (%g, %g)", c.sourcePosition.x, c.sourcePosition.y, c.sourcePositionVar.x,
           c.sourcePositionVar.y);
    // The blend function in use is asked from the system, while the config holds the numbers read
    // from the file; the line shows both, as they can differ.
    BlendFunc b = ps->getBlendFunc();
    r.line("  blend in file (%d, %d), drawn premultiplied as (%s, %s)", c.blendSource, c.blendDestination,
           factorName(b.src), factorName(b.dst));
    // Indexed by positionType's value, so the order must follow that enum.
    static const char* types[] = {"free", "relative", "grouped"};
    r.line("  position type %s, texture y flipped %s", types[(int)c.positionType], c.yCoordFlipped ? "yes" : "no");
    Texture* t = ps->getTexture();
    // Image data in the file does not prove that it was used. A log line from this load that
    // mentions textureImageData or "embedded" makes the summary name the separate file instead.
    // This relies on g_log holding only this file's lines, and on the wording of those messages.
    bool embedded = !c.textureImageData.empty() &&
                    std::none_of(g_log.begin(), g_log.end(), [](auto& l) { return l.find("textureImageData") != std::string::npos || l.find("embedded") != std::string::npos; });
    r.line("  texture \"%s\" %dx%d, %s", t->name().c_str(), t->width(), t->height(),
           embedded ? "embedded in the file" : "from its own file");
}

// --- skeletons -------------------------------------------------------------------------------------

#if SK_INSPECT_SKELETON
void describeSkeletonPair(const fs::path& json, const fs::path& atlas, Report& r) {
    fs::path root = json.parent_path();
    files::setAssetRoot(root.string());
    std::string jsonName = json.filename().string();
    // The atlas is named relative to the root, which is the .json's folder: /a/hero.json with
    // /a/maps/hero.atlas gives "maps/hero.atlas".
    std::string atlasName = fs::relative(atlas, root).string();
    bool ok = false;
    std::string text = describeSkeleton(jsonName, atlasName, ok);
    // On failure the returned text is the reason. Its trailing newlines go because main adds one
    // when it prints the reason.
    if (!ok) {
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return r.fail(text);
    }
    r.text += text;
    // The summary reads no pictures; check the atlas pages the way the renderer will need them.
    std::string error;
    auto data = readSkeletonFiles(jsonName, atlasName, 1, error);
    if (!data) return r.fail(error);
    // Page names are resolved against the atlas's folder, which need not be the .json's.
    fs::path pageDir = atlas.parent_path();
    for (const AtlasPage& p : data->atlas.pages) {
        std::string why;
        auto bytes = files::readFile((pageDir / p.name).string(), &why);
        if (!bytes) return r.fail("atlas page \"" + p.name + "\" cannot be read: " + why);
        auto img = decodePng(bytes->data(), bytes->size(), true);
        if (!img) return r.fail("atlas page \"" + p.name + "\" is not a PNG the engine can decode");
        // A page width of 0 skips the size comparison. A page declared 1024x1024 whose picture is
        // 512x512 gets the remark, but the file still counts as loaded.
        r.line("  page picture %s: %dx%d%s", p.name.c_str(), img->width, img->height,
               (p.width && (p.width != img->width || p.height != img->height)) ? " (the atlas says another size)" : "");
    }
}
#endif

// --- sounds ----------------------------------------------------------------------------------------

void describeSound(const fs::path& path, size_t size, Report& r) {
    files::setAssetRoot(path.parent_path().string());
    double seconds = mp3Duration(path.filename().string());
    // A duration of zero or less is taken as a failure, so a file that merely has the extension or
    // an ID3 tag does not pass as a sound.
    if (seconds <= 0) return r.fail("no MP3 audio frames found");
    r.line("sound %s: %.3f s, %zu bytes", path.filename().c_str(), seconds, size);
}

// --- the key-value store ---------------------------------------------------------------------------

#if SK_INSPECT_STORE
/// A stored text on one line: control characters, quotes and backslashes escaped.
std::string printable(const std::string& s) {
    std::string out;
    // Reading the bytes as unsigned keeps those from 0x80 up out of the control-character test, so
    // UTF-8 text passes through unchanged. A tab becomes \x09.
    for (unsigned char c : s) {
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\\' || c == '"') out += std::string("\\") + (char)c;
        else if (c < 0x20 || c == 0x7f) {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02x", c);
            out += b;
        } else out += (char)c;
    }
    return out;
}

void describeStore(const fs::path& path, const std::vector<uint8_t>& bytes, Report& r) {
    KeyValueStore::Entries entries;
    std::string why;
    if (!KeyValueStore::decode(std::string_view((const char*)bytes.data(), bytes.size()), entries, &why))
        return r.fail("not a valid store file: " + why);
    r.line("store %s: %zu key(s)", path.filename().c_str(), entries.size());
    // The final std::get throws std::bad_variant_access for anything but a string, so a new value
    // type in the store needs its own branch before it.
    for (const auto& [key, value] : entries) {
        if (auto* b = std::get_if<bool>(&value)) r.line("  bool %s = %s", key.c_str(), *b ? "true" : "false");
        else if (auto* i = std::get_if<int>(&value)) r.line("  int %s = %d", key.c_str(), *i);
        else if (auto* f = std::get_if<float>(&value)) r.line("  float %s = %g", key.c_str(), *f);
        else r.line("  text %s = \"%s\"", key.c_str(), printable(std::get<std::string>(value)).c_str());
    }
}
#endif

// Reads the file once to judge its kind, then hands over to the matching describe function. An
// empty atlasArg means that none was given; it matters for skeletons alone.
Report inspectFile(const fs::path& path, const fs::path& atlasArg) {
    Report r;
    // Drops the previous file's lines, so that lastLog and the notes printed by main concern this
    // file.
    g_log.clear();
    std::string why;
    auto bytes = files::readFile(path.string(), &why);
    if (!bytes) {
        r.fail("cannot read the file: " + why);
        return r;
    }
    if (bytes->empty()) {
        r.fail("the file is empty");
        return r;
    }
    switch (kindOf(path, *bytes)) {
        case Kind::Picture: describePicture(path, *bytes, r); break;
        case Kind::Particles: describeParticles(path, r); break;
        case Kind::Skeleton: {
#if SK_INSPECT_SKELETON
            fs::path json = path, atlas = atlasArg;
            // Either half of a pair may be named: hero.atlas alone leads to hero.json beside it,
            // and hero.json without an atlas argument leads to hero.atlas.
            if (lower(path.extension().string()) == ".atlas") {
                json = fs::path(path).replace_extension(".json");
                atlas = path;
            }
            if (atlas.empty()) atlas = fs::path(json).replace_extension(".atlas");
            describeSkeletonPair(json, atlas, r);
#else
            // A kind whose module is not built in is reported as a failure, so the exit status
            // shows that the file was not checked.
            r.fail("this build has no skeleton module");
#endif
            break;
        }
        case Kind::Sound: describeSound(path, bytes->size(), r); break;
        case Kind::Store:
#if SK_INSPECT_STORE
            describeStore(path, *bytes, r);
#else
            r.fail("this build has no services module");
#endif
            break;
        case Kind::Unknown: r.fail("unknown kind of file (expected .png, .plist, .json/.atlas, .mp3 or a store file)"); break;
    }
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::fprintf(stderr, "usage: inspect FILE...   (PNG, particle .plist, skeleton .json [+ .atlas], MP3, store file)\n");
        return 2;
    }
    // Both calls come before any loading, so engine messages are collected in g_log and printed
    // with the file they belong to.
    setLogToStderr(false);
    setLogSink([](const std::string& line) { g_log.push_back(line); });
    // Recognised only as the first argument. The bare arguments after it are taken in order:
    // output, .json, atlas.
    if (std::strcmp(argv[1], "--render") == 0) {
        std::string out, anim, json, atlas;
        std::vector<float> times;
        for (int i = 2; i < argc; ++i) {
            std::string a = argv[i];
            if (a == "--anim" && i + 1 < argc) anim = argv[++i];
            else if (a == "--at" && i + 1 < argc) {
                std::string list = argv[++i];
                // Splits at commas. For "0,0.5" p goes 0, 2, 6: the first pass reads "0", the
                // second finds no comma, takes the rest as "0.5" and leaves p past the size of 5,
                // which ends the loop.
                for (size_t p = 0; p <= list.size();) {
                    size_t q = list.find(',', p);
                    if (q == std::string::npos) q = list.size();
                    times.push_back(std::strtof(list.substr(p, q - p).c_str(), nullptr));
                    p = q + 1;
                }
            } else if (out.empty()) out = a;
            else if (json.empty()) json = a;
            else atlas = a;
        }
        if (out.empty() || json.empty() || times.size() > 64) {
            std::fprintf(stderr, "usage: inspect --render OUT.png [--anim NAME] [--at T[,T...]] SKELETON.json [ATLAS]\n");
            return 2;
        }
        if (atlas.empty()) atlas = fs::path(json).replace_extension(".atlas").string();
#if SK_INSPECT_RENDER
        std::error_code ec;
        std::string why;
        if (!renderSkeleton(fs::absolute(json, ec).string(), fs::absolute(atlas, ec).string(), anim, times, out, why)) {
            std::fprintf(stderr, "inspect: %s: %s\n", json.c_str(), why.c_str());
            return 1;
        }
        std::printf("rendered %s\n", out.c_str());
        return 0;
#else
        std::fprintf(stderr, "inspect: this build has no headless renderer\n");
        return 1;
#endif
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        fs::path path = argv[i], atlas;
        // An .atlas directly after a .json belongs to it and is consumed here. Anywhere else it is
        // inspected as an argument of its own.
        if (lower(path.extension().string()) == ".json" && i + 1 < argc &&
            lower(fs::path(argv[i + 1]).extension().string()) == ".atlas")
            atlas = argv[++i];
        std::error_code ec;
        // A bare name such as hero.json has an empty parent path; made absolute, it gives the
        // describe functions a real folder to use as asset root.
        fs::path full = fs::absolute(path, ec);
        // An empty atlas is passed on as it is, because inspectFile takes emptiness as the sign to
        // derive the name.
        Report r = inspectFile(ec ? path : full, atlas.empty() ? atlas : fs::absolute(atlas, ec));
        if (r.ok) {
            std::fputs(r.text.c_str(), stdout);
            for (auto& l : g_log) std::printf("  note: %s\n", l.c_str());
        } else {
            std::fprintf(stderr, "inspect: %s: %s\n", path.c_str(), r.reason.c_str());
            for (auto& l : g_log)
                if (l != r.reason) std::fprintf(stderr, "  log: %s\n", l.c_str());
            // One failure settles the exit status, but the remaining files are still inspected.
            status = 1;
        }
    }
    return status;
}
