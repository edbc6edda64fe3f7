/*
 * Keeps typed key-value pairs in memory and saves them as one checksummed text file. The first
 * access loads the file through decode(); if that fails, salvage() recovers what still parses and
 * the damaged file is set aside. Setters change only memory, and flush() writes the whole store to
 * a temporary file that replaces the old one. Public methods that touch the entries take mutex_,
 * while find(), loadLocked() and writeLocked() expect it to be held already.
 */
#include "engine/services/key_value_store.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/number_text.h"
#include "engine/core/trace.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <type_traits>

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

namespace sk {

namespace {

// decode() demands these exact bytes at the start, so changing them makes existing files count as
// damaged.
constexpr std::string_view kHeader = "bramblewick-store 1\n";

// These words are written into the file and matched again by parseRecord(), so the two must change
// together. The cases follow the order of the alternatives in Value.
const char* typeName(const KeyValueStore::Value& v) {
    switch (v.index()) {
        case 0: return "bool";
        case 1: return "int";
        case 2: return "float";
        default: return "text";
    }
}

std::string floatText(float f) {
    char buf[64];
    auto r = toChars(buf, buf + sizeof buf, f);
    return std::string(buf, r.ptr);
}

// Line ends are escaped because a record is one line. An equals sign is escaped only in keys,
// where the first bare one ends the key: key a=b with text x=y is stored as text a\=b=x=y.
void escapeInto(std::string& out, const std::string& s, bool isKey) {
    for (char c : s) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '=':
                if (isKey) out += "\\=";
                else out += '=';
                break;
            default: out += c;
        }
    }
}

// Unescapes s[from, to); stops early at an unescaped '=' when stopAtEquals. Returns the index
// where it stopped, or npos on a bad escape.
size_t unescape(std::string_view s, size_t from, size_t to, bool stopAtEquals, std::string& out) {
    size_t i = from;
    while (i < to) {
        char c = s[i];
        if (c == '\\') {
            // A lone backslash at the end has nothing to escape, so the line counts as damaged.
            if (i + 1 >= to) return std::string_view::npos;
            char e = s[i + 1];
            if (e == '\\') out += '\\';
            else if (e == 'n') out += '\n';
            else if (e == 'r') out += '\r';
            else if (e == '=') out += '=';
            else return std::string_view::npos;
            // Skipping both characters keeps an escaped equals sign from reaching the stop test
            // below.
            i += 2;
            continue;
        }
        if (c == '=' && stopAtEquals) return i;
        out += c;
        ++i;
    }
    return i;
}

// Succeeds only if the number uses up the entire text: "12" parses as an int, while "12x", " 12",
// an empty string and an out-of-range value all fail.
template <class T>
bool parseWhole(std::string_view s, T& out) {
    if (s.empty()) return false;
    std::from_chars_result r;
    if constexpr (std::is_floating_point_v<T>) r = fromChars(s.data(), s.data() + s.size(), out);
    else r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// The running value is passed back into crc32(), so hashing in pieces gives the same result as one
// pass: 2.5 GiB goes in as 1, 1 and 0.5 GiB.
uint32_t crcOf(std::string_view bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes a uInt length; feed large inputs in pieces.
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t n = std::min<size_t>(bytes.size() - pos, 1u << 30);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + pos), (uInt)n);
        pos += n;
    }
    return (uint32_t)crc;
}

// One record line (without its line end) into key and value; null, or why it is not a record.
const char* parseRecord(std::string_view line, std::string& key, KeyValueStore::Value& value) {
    size_t sp = line.find(' ');
    if (sp == std::string_view::npos) return "bad record";
    std::string_view type = line.substr(0, sp);
    std::string text;
    key.clear();
    // For "int coins=12" the space is at 3, the key is read from 4 and stops at the equals sign at
    // 9, leaving "12" as the value.
    size_t eq = unescape(line, sp + 1, line.size(), true, key);
    // Reaching the end of the line means there was no bare equals sign. An empty key is accepted.
    if (eq == std::string_view::npos || eq >= line.size()) return "bad key";
    std::string_view raw = line.substr(eq + 1);
    if (type == "bool") {
        if (raw != "0" && raw != "1") return "bad bool";
        value = raw == "1";
    } else if (type == "int") {
        int i = 0;
        if (!parseWhole(raw, i)) return "bad int";
        value = i;
    } else if (type == "float") {
        float f = 0;
        if (!parseWhole(raw, f)) return "bad float";
        value = f;
    } else if (type == "text") {
        // An empty value is valid for text, but not for the other three types.
        if (unescape(raw, 0, raw.size(), false, text) == std::string_view::npos) return "bad text";
        value = std::move(text);
    } else {
        return "unknown type";
    }
    return nullptr;
}

bool fail(std::string* why, const char* reason) {
    if (why) *why = reason;
    return false;
}

}  // namespace

KeyValueStore& KeyValueStore::get() {
    static KeyValueStore store(files::writableDir() + "/store.txt");
    return store;
}

KeyValueStore::KeyValueStore(std::string path) : path_(std::move(path)) {}

// Writes the header, one line per entry and an end line with the record count and a CRC. The CRC
// covers all bytes before the end line, the same range decode() hashes.
std::string KeyValueStore::encode(const Entries& entries) {
    std::string out(kHeader);
    for (const auto& [key, value] : entries) {
        out += typeName(value);
        out += ' ';
        escapeInto(out, key, true);
        out += '=';
        switch (value.index()) {
            case 0: out += std::get<bool>(value) ? '1' : '0'; break;
            case 1: out += std::to_string(std::get<int>(value)); break;
            case 2: out += floatText(std::get<float>(value)); break;
            default: escapeInto(out, std::get<std::string>(value), false);
        }
        out += '\n';
    }
    char tail[64];
    // The CRC is padded to eight hex digits because decode() rejects any other length.
    std::snprintf(tail, sizeof tail, "end %zu %08x\n", entries.size(), crcOf(out));
    return out + tail;
}

// Accepts the file as a whole or not at all: records collect in parsed and reach out only after
// the count and checksum match. On failure out is empty and why, if given, holds the reason.
bool KeyValueStore::decode(std::string_view bytes, Entries& out, std::string* why) {
    out.clear();
    Entries parsed;
    if (bytes.substr(0, kHeader.size()) != kHeader) return fail(why, "bad header");
    size_t pos = kHeader.size();
    while (true) {
        if (pos >= bytes.size()) return fail(why, "no end line (truncated)");
        size_t eol = bytes.find('\n', pos);
        if (eol == std::string_view::npos) return fail(why, "unterminated line (truncated)");
        std::string_view line = bytes.substr(pos, eol - pos);
        // No record can be mistaken for this line, since "end" is not one of the type names.
        if (line.substr(0, 4) == "end ") {
            if (eol + 1 != bytes.size()) return fail(why, "data after the end line");
            std::string_view rest = line.substr(4);
            size_t sp = rest.find(' ');
            if (sp == std::string_view::npos) return fail(why, "bad end line");
            size_t count = 0;
            uint32_t crc = 0;
            std::string_view crcText = rest.substr(sp + 1);
            if (!parseWhole(rest.substr(0, sp), count) || crcText.size() != 8) return fail(why, "bad end line");
            auto r = std::from_chars(crcText.data(), crcText.data() + 8, crc, 16);
            if (r.ec != std::errc() || r.ptr != crcText.data() + 8) return fail(why, "bad end line");
            if (count != parsed.size()) return fail(why, "record count mismatch");
            if (crc != crcOf(bytes.substr(0, pos))) return fail(why, "checksum mismatch");
            out = std::move(parsed);
            return true;
        }
        std::string key;
        Value value;
        if (const char* bad = parseRecord(line, key, value)) return fail(why, bad);
        // encode() writes each key once, so a repeated key means the file was not produced intact.
        if (!parsed.emplace(std::move(key), std::move(value)).second) return fail(why, "duplicate key");
        pos = eol + 1;
    }
}

// Recovers line by line without needing the header, count or checksum. Lines that do not parse,
// the end line among them, are skipped, and for a repeated key the first record wins.
size_t KeyValueStore::salvage(std::string_view bytes, Entries& out) {
    out.clear();
    size_t pos = bytes.substr(0, kHeader.size()) == kHeader ? kHeader.size() : 0;
    while (pos < bytes.size()) {
        size_t eol = bytes.find('\n', pos);
        if (eol == std::string_view::npos) break;  // a last line cut short is not intact
        std::string key;
        Value value;
        if (!parseRecord(bytes.substr(pos, eol - pos), key, value)) out.emplace(std::move(key), std::move(value));
        pos = eol + 1;
    }
    return out.size();
}

namespace {
// Moves a damaged file to "<path>.1.bad" ... "<path>.<kKeptBadFiles>.bad", the oldest going first
// once all are taken. The name it got, or empty when it could not be moved.
constexpr int kKeptBadFiles = 3;

std::string setAside(const std::string& path) {
    namespace fs = std::filesystem;
    auto name = [&](int n) { return path + "." + std::to_string(n) + ".bad"; };
    std::error_code ec;
    int free = 0;
    for (int n = 1; n <= kKeptBadFiles && !free; ++n)
        if (!fs::exists(name(n), ec)) free = n;
    if (!free) {
        fs::remove(name(1), ec);
        // Ascending order matters, as each rename moves into the name just freed: 2 becomes 1,
        // then 3 becomes 2, and 3 is free for the new file.
        for (int n = 2; n <= kKeptBadFiles; ++n) fs::rename(name(n), name(n - 1), ec);
        free = kKeptBadFiles;
    }
    // Only this rename decides the result; it overwrites whatever error the steps above left in
    // ec.
    fs::rename(path, name(free), ec);
    return ec ? std::string() : name(free);
}
}  // namespace

void KeyValueStore::loadLocked() {
    if (loaded_) return;
    // Set before reading, so a missing or damaged file is handled once and not again on each
    // access.
    loaded_ = true;
    entries_.clear();
    std::error_code ec;
    if (!std::filesystem::exists(path_, ec)) return;  // first launch: nothing stored yet
    auto data = files::readFile(path_);
    std::string why = "cannot read";
    // The view points into data, which has to stay alive until salvage() is done. An unreadable
    // file gives an empty view and so no records.
    std::string_view bytes = data ? std::string_view(reinterpret_cast<const char*>(data->data()), data->size()) : "";
    if (data && decode(bytes, entries_, &why)) return;
    // Every record that still reads is kept (the host's own keys among them); the damaged file
    // is kept beside the store, and a good file with what was kept replaces it at once, so a
    // crash before the next flush loses nothing more.
    size_t kept = salvage(bytes, entries_);
    const std::string aside = setAside(path_);
    if (aside.empty()) {
        log("[store] %s is damaged (%s): kept %zu records; it could not be set aside, so it stays until the next flush",
            path_.c_str(), why.c_str(), kept);
        return;
    }
    log("[store] %s is damaged (%s): kept %zu records, the file is now %s", path_.c_str(), why.c_str(), kept,
        aside.c_str());
    // With nothing recovered no file is written now; the next flush creates one.
    if (kept > 0) writeLocked();
}
// The pointer refers into entries_, so it may be used only while the caller still holds the lock.
const KeyValueStore::Value* KeyValueStore::find(const std::string& key) {
    loadLocked();
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
}

// Converts the stored type instead of insisting on a bool: nonzero numbers are true, and text may
// be "true", "false" or a number, so "2" gives true. Other text gives the default.
bool KeyValueStore::getBool(const std::string& key, bool def) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Value* v = find(key);
    if (!v) return def;
    switch (v->index()) {
        case 0: return std::get<bool>(*v);
        case 1: return std::get<int>(*v) != 0;
        case 2: return std::get<float>(*v) != 0.0f;
        default: {
            const std::string& s = std::get<std::string>(*v);
            if (s == "true") return true;
            if (s == "false") return false;
            double d = 0;
            return parseWhole(std::string_view(s), d) ? d != 0.0 : def;
        }
    }
}

int KeyValueStore::getInt(const std::string& key, int def) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Value* v = find(key);
    if (!v) return def;
    switch (v->index()) {
        case 0: return std::get<bool>(*v) ? 1 : 0;
        case 1: return std::get<int>(*v);
        case 2: {
            float f = std::get<float>(*v);
            // Converting a float outside int's range is undefined, so it yields the default, as do
            // infinities and NaN. The upper bound is 2^31 because a float cannot hold 2147483647
            // exactly. Within range the fraction is cut: 2.9 gives 2 and -2.9 gives -2.
            if (!std::isfinite(f) || f >= 2147483648.0f || f < -2147483648.0f) return def;
            return (int)f;
        }
        default: {
            int i = 0;
            // Text has to be a whole integer; "3.5" gives the default, unlike a stored float 3.5,
            // which gives 3.
            return parseWhole(std::string_view(std::get<std::string>(*v)), i) ? i : def;
        }
    }
}

float KeyValueStore::getFloat(const std::string& key, float def) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Value* v = find(key);
    if (!v) return def;
    switch (v->index()) {
        case 0: return std::get<bool>(*v) ? 1.0f : 0.0f;
        // Large values may round: 16777217 comes back as 16777216.
        case 1: return (float)std::get<int>(*v);
        case 2: return std::get<float>(*v);
        default: {
            float f = 0;
            return parseWhole(std::string_view(std::get<std::string>(*v)), f) ? f : def;
        }
    }
}

std::string KeyValueStore::getText(const std::string& key, const std::string& def) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Value* v = find(key);
    if (!v) return def;
    switch (v->index()) {
        // Callers get words here, although the file stores a bool as 1 or 0.
        case 0: return std::get<bool>(*v) ? "true" : "false";
        case 1: return std::to_string(std::get<int>(*v));
        case 2: return floatText(std::get<float>(*v));
        default: return std::get<std::string>(*v);
    }
}

void KeyValueStore::set(const std::string& key, Value v) {
    std::string shown;
    switch (v.index()) {
        case 0: shown = std::get<bool>(v) ? "true" : "false"; break;
        case 1: shown = std::to_string(std::get<int>(v)); break;
        case 2: shown = floatText(std::get<float>(v)); break;
        default: shown = trace::quote(std::get<std::string>(v));
    }
    // Built before the value is moved into the map below.
    std::string fields = "key=" + trace::quote(key) + " type=" + typeName(v) + " value=" + shown;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Loading has to come first, because a later load would clear entries_ and lose this
        // change.
        loadLocked();
        entries_[key] = std::move(v);
    }
    trace::emit("store.set", fields);
}

// The parameter type selects the stored alternative, so setting an existing key through another
// setter also changes its type.
void KeyValueStore::setBool(const std::string& key, bool v) { set(key, v); }
void KeyValueStore::setInt(const std::string& key, int v) { set(key, v); }
void KeyValueStore::setFloat(const std::string& key, float v) { set(key, v); }
void KeyValueStore::setText(const std::string& key, const std::string& v) { set(key, v); }

bool KeyValueStore::contains(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    return find(key) != nullptr;
}

void KeyValueStore::remove(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    loadLocked();
    entries_.erase(key);
}

KeyValueStore::Entries KeyValueStore::entries() {
    std::lock_guard<std::mutex> lock(mutex_);
    loadLocked();
    return entries_;
}

// Drops changes not yet flushed; the next access reads the file again.
void KeyValueStore::reload() {
    std::lock_guard<std::mutex> lock(mutex_);
    loaded_ = false;
    entries_.clear();
    lastFlushed_.clear();
}

void KeyValueStore::setPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    path_ = path;
    loaded_ = false;
    entries_.clear();
    // Otherwise a file already at the new path could be left unwritten when the bytes equal the
    // last flush to the old one.
    lastFlushed_.clear();
}

void KeyValueStore::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Marks the store as loaded so the next access does not bring the old entries back. The file
    // keeps them until a flush.
    loaded_ = true;
    entries_.clear();
}

bool KeyValueStore::flush() {
    std::lock_guard<std::mutex> lock(mutex_);
    // A flush before any other access must write back the file's own entries, not an empty store.
    loadLocked();
    return writeLocked();
}

// Replaces the file by writing a temporary one beside it and renaming, so a failure part-way
// leaves the previous file in place.
bool KeyValueStore::writeLocked() {
    const std::string bytes = encode(entries_);
    namespace fs = std::filesystem;
    fs::path target(path_);
    std::error_code ec;
    // Skips the disk work, and the listener, when nothing changed since the last write.
    // lastFlushed_ is not filled by loading, so the first flush after a load does write.
    if (!lastFlushed_.empty() && bytes == lastFlushed_ && fs::exists(target, ec)) return true;
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    const std::string tmp = path_ + ".tmp";

    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        log("[store] cannot write %s", tmp.c_str());
        return false;
    }
    size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // An interrupted write is repeated, and a short one continues from done.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) { ok = false; break; }
        done += (size_t)n;
    }
    // The data must be on disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (!ok || ::rename(tmp.c_str(), path_.c_str()) != 0) {
        log("[store] cannot replace %s", path_.c_str());
        ::unlink(tmp.c_str());
        return false;
    }
    // Make the rename itself durable.
    std::string dir = target.has_parent_path() ? target.parent_path().string() : ".";
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failing to open the directory does not fail the flush, as the new file is already in place.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    lastFlushed_ = bytes;
    // Runs with mutex_ held, so the listener must not call back into this store's locking methods.
    if (auto& listener = flushListener()) listener();
    return true;
}

void KeyValueStore::setFlushListener(std::function<void()> listener) { flushListener() = std::move(listener); }

// One listener serves every store in the process; being a local static, it is created on first
// use.
std::function<void()>& KeyValueStore::flushListener() {
    static std::function<void()> listener;
    return listener;
}

}  // namespace sk
