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

// The current format checks each record; files of the first format (one checksum for the whole
// file) are still read.
constexpr std::string_view kHeader = "bramblewick-store 2\n";
constexpr std::string_view kHeaderV1 = "bramblewick-store 1\n";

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

std::string hex8(uint32_t v) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", v);
    return buf;
}

// Exactly eight lower-case hex digits, as hex8 writes them.
bool parseHex8(std::string_view s, uint32_t& out) {
    if (s.size() != 8) return false;
    uint32_t v = 0;
    for (char c : s) {
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) return false;
        v = v << 4 | (uint32_t)d;
    }
    out = v;
    return true;
}

// The record of a checked line ("<record> <crc of record>"), or a null view when its check
// does not hold.
std::string_view checkedPart(std::string_view line) {
    uint32_t check = 0;
    if (line.size() < 10 || line[line.size() - 9] != ' ' || !parseHex8(line.substr(line.size() - 8), check))
        return {};
    std::string_view record = line.substr(0, line.size() - 9);
    return crcOf(record) == check ? record : std::string_view();
}

// "end <count> <crc>".
bool parseEndLine(std::string_view line, size_t& count, uint32_t& crc) {
    if (line.substr(0, 4) != "end ") return false;
    std::string_view rest = line.substr(4);
    size_t sp = rest.find(' ');
    return sp != std::string_view::npos && parseWhole(rest.substr(0, sp), count) && parseHex8(rest.substr(sp + 1), crc);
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

std::string KeyValueStore::encode(const Entries& entries) {
    std::string out(kHeader);
    std::string record;
    for (const auto& [key, value] : entries) {
        record.clear();
        record += typeName(value);
        record += ' ';
        escapeInto(record, key, true);
        record += '=';
        switch (value.index()) {
            case 0: record += std::get<bool>(value) ? '1' : '0'; break;
            case 1: record += std::to_string(std::get<int>(value)); break;
            case 2: record += floatText(std::get<float>(value)); break;
            default: escapeInto(record, std::get<std::string>(value), false);
        }
        out += record;
        out += ' ';
        out += hex8(crcOf(record));
        out += '\n';
    }
    return out + "end " + std::to_string(entries.size()) + " " + hex8(crcOf(out)) + "\n";
}

bool KeyValueStore::decode(std::string_view bytes, Entries& out, std::string* why) {
    out.clear();
    Entries parsed;
    const bool checked = bytes.substr(0, kHeader.size()) == kHeader;
    if (!checked && bytes.substr(0, kHeaderV1.size()) != kHeaderV1) return fail(why, "bad header");
    size_t pos = kHeader.size();  // both headers are as long
    while (true) {
        if (pos >= bytes.size()) return fail(why, "no end line (truncated)");
        size_t eol = bytes.find('\n', pos);
        if (eol == std::string_view::npos) return fail(why, "unterminated line (truncated)");
        std::string_view line = bytes.substr(pos, eol - pos);
        if (line.substr(0, 4) == "end ") {
            if (eol + 1 != bytes.size()) return fail(why, "data after the end line");
            size_t count = 0;
            uint32_t crc = 0;
            if (!parseEndLine(line, count, crc)) return fail(why, "bad end line");
            if (count != parsed.size()) return fail(why, "record count mismatch");
            if (crc != crcOf(bytes.substr(0, pos))) return fail(why, "checksum mismatch");
            out = std::move(parsed);
            return true;
        }
        std::string key;
        Value value;
        if (checked && !(line = checkedPart(line)).data()) return fail(why, "a record fails its check");
        if (const char* bad = parseRecord(line, key, value)) return fail(why, bad);
        if (!parsed.emplace(std::move(key), std::move(value)).second) return fail(why, "duplicate key");
        pos = eol + 1;
    }
}

namespace {

// What a dropped piece of a damaged file was, for its log line: its key where one reads.
std::string describePiece(std::string_view piece, const char* why) {
    size_t sp = piece.find(' ');
    std::string key;
    if (sp != std::string_view::npos) {
        size_t eq = unescape(piece, sp + 1, piece.size(), true, key);
        if (eq != std::string_view::npos && eq < piece.size()) return trace::quote(key) + ": " + why;
    }
    return std::string("a line that is no record: ") + why;
}

struct Salvage {
    KeyValueStore::Entries& out;
    std::vector<std::string>* dropped;
    const char* unchecked;  // why a record that fails its check is dropped

    void drop(std::string_view piece, const char* why) {
        // An end line says nothing of any one record: it is not reported.
        if (dropped && !piece.empty() && piece.substr(0, 4) != "end ") dropped->push_back(describePiece(piece, why));
    }
    bool keep(std::string_view record) {
        std::string key;
        KeyValueStore::Value value;
        if (parseRecord(record, key, value)) return false;
        if (!out.emplace(std::move(key), std::move(value)).second) drop(record, "its key is given twice (the first is kept)");
        return true;
    }

    // A line that fails its check as a whole may be two records whose line end was damaged:
    // each record that holds its own check is kept, the damaged byte after it standing for the
    // line end. One pass, the checksum carried along, so a hostile file costs linear time.
    void splitDamaged(std::string_view line) {
        size_t start = 0, covered = 0;
        uLong crc = crc32(0L, Z_NULL, 0);
        for (size_t end = start + 10; end <= line.size(); ++end) {
            // Candidate: line[start, end - 9) checked by " xxxxxxxx" ending at `end`; the
            // checksum is brought up to it only for a candidate.
            uint32_t check = 0;
            if (line[end - 9] != ' ' || !parseHex8(line.substr(end - 8, 8), check)) continue;
            crc = crc32(crc, reinterpret_cast<const Bytef*>(line.data() + covered), (uInt)(end - 9 - covered));
            covered = end - 9;
            if (check != (uint32_t)crc) continue;
            if (!keep(line.substr(start, end - 9 - start))) continue;
            start = covered = end + 1;
            crc = crc32(0L, Z_NULL, 0);
            end = start + 9;
        }
        if (start < line.size()) drop(line.substr(start), unchecked);
    }
};

// The number of bytes in which `a` and `b` (of one length) differ.
size_t differences(std::string_view a, std::string_view b) {
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

}  // namespace

size_t KeyValueStore::salvage(std::string_view bytes, Entries& out, std::vector<std::string>* dropped) {
    out.clear();
    const bool first = bytes.substr(0, kHeaderV1.size()) == kHeaderV1;
    Salvage s{out, dropped, first ? "the file's checksum does not hold, and nothing else vouches for it" : "it fails its check"};
    std::vector<std::string_view> lines;
    // The header is a fixed 20 bytes: one with a byte or two damaged is still skipped as one.
    size_t pos = 0;
    if (bytes.size() >= kHeader.size() && differences(bytes.substr(0, kHeader.size()), kHeader) <= 2) pos = kHeader.size();
    while (pos < bytes.size()) {
        size_t eol = bytes.find('\n', pos);
        if (eol == std::string_view::npos) eol = bytes.size();  // a record cut before its line end may still hold
        lines.push_back(bytes.substr(pos, eol - pos));
        pos = eol + 1;
    }
    // A file of the first format has no check per record: a whole checksum that holds vouches
    // for the records before it (the count or what follows may be what is damaged).
    if (first) {
        size_t at = kHeaderV1.size(), count = 0;
        uint32_t crc = 0;
        for (size_t i = 0; i < lines.size(); at += lines[i].size() + 1, ++i) {
            if (!parseEndLine(lines[i], count, crc)) continue;
            if (crc != crcOf(bytes.substr(0, at))) break;
            for (size_t j = 0; j < lines.size(); ++j)
                if (j != i && (j > i || !s.keep(lines[j]))) s.drop(lines[j], "the file's checksum does not cover it");
            return out.size();
        }
    }
    for (std::string_view line : lines) {
        if (line.substr(0, 4) == "end ") continue;  // the count and checksum say nothing of one record
        std::string_view record = checkedPart(line);
        if (!record.data() || !s.keep(record)) s.splitDamaged(line);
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
    loaded_ = true;
    entries_.clear();
    if (files::nothingAt(path_)) return;  // first launch: nothing stored yet
    std::string why;
    auto data = files::readFile(path_, &why);
    std::string_view bytes = data ? std::string_view(reinterpret_cast<const char*>(data->data()), data->size()) : "";
    if (data && decode(bytes, entries_, &why)) return;
    const char* state = data ? "is damaged" : "cannot be read";
    // Only records that hold their own check are kept (the host's own keys among them), and each
    // one dropped is named; the damaged file is kept beside the store, and a good file with what
    // was kept replaces it at once, so a crash before the next flush loses nothing more.
    std::vector<std::string> dropped;
    size_t kept = salvage(bytes, entries_, &dropped);
    const std::string aside = setAside(path_);
    if (aside.empty()) {
        log("[store] %s %s (%s): kept %zu records, dropped %zu; it could not be set aside, so it stays until the next "
            "flush",
            path_.c_str(), state, why.c_str(), kept, dropped.size());
    } else {
        log("[store] %s %s (%s): kept %zu records, dropped %zu, the file is now %s", path_.c_str(), state, why.c_str(), kept,
            dropped.size(), aside.c_str());
    }
    // One line per dropped key, so what the game will read as its default is plain; a file of
    // noise is not allowed to flood the log.
    constexpr size_t kNamedDrops = 20;
    for (size_t i = 0; i < dropped.size() && i < kNamedDrops; ++i) log("[store] dropped %s", dropped[i].c_str());
    if (dropped.size() > kNamedDrops) log("[store] dropped %zu more", dropped.size() - kNamedDrops);
    if (kept > 0 && !aside.empty()) writeLocked();
}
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
