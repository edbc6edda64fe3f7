// The persistent key-value store: typed values (bool, int, float, text) under text keys, kept in
// memory and written to one file in the writable directory by flush(). A missing key reads as the
// default the caller passes (false, 0, 0.0 and the empty text unless given otherwise).
//
// Each flush replaces the whole file atomically: the new contents go to "<file>.tmp", are
// fsync'ed, and are renamed over the old file, so a crash leaves either the old or the new file,
// never half of one. Every record carries its own check, so a file that is truncated or damaged
// keeps exactly the records whose own check holds: no damaged value is ever read back as if it
// were stored. One "[store]" line says how many were kept and dropped, and one line more names
// each dropped key; the damaged file is moved to "<file>.N.bad" (the last three are kept) and a
// good file holding what was kept replaces it at once, so a bad file never crashes the game,
// never costs the intact records, and never swallows later writes. A path that is not a
// readable file (a directory, a FIFO) is set aside the same way.
//
// File format (text, UTF-8, one record per line, "\n" line ends):
//
//     bramblewick-store 2
//     bool Ad_Gravity_Bottom=1 41a4145e
//     float AdScaleRatio=1 80a73ebe
//     int SpineIndex=1 911d1a3d
//     text 1000= a5cd04b1
//     end 4 59b47ae4
//
// The first line names the format and its version. Each record is `<type> <key>=<value> <check>`,
// keys in byte order; bools are 0/1, ints decimal, floats the shortest text that reads back to the
// same float. In keys and values, `\` is written `\\`, a line feed `\n`, a carriage return `\r`, and
// in keys `=` is written `\=`. The check is the CRC-32 (zlib's, lower-case hex, 8 digits) of the
// record before its space. The last line holds the record count and the CRC-32 of every byte
// before it; a file without it counts as truncated.
//
// Files of version 1 (the same records without their checks) still load when their last line's
// checksum holds; when it does not, nothing in them can be checked and no record is kept.
//
// Reading a key with another type than it was stored with converts where the meaning is plain
// (bool <-> int <-> float, numbers from text that holds exactly one number) and gives the default
// otherwise. Every set emits the trace line `store.set key="..." type=... value=...`.
//
// Not done here: several processes writing one file (the game has one), and per-key flushing
// (flush always writes everything).
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sk {

class KeyValueStore {
public:
    using Value = std::variant<bool, int, float, std::string>;
    using Entries = std::map<std::string, Value>;

    /// The game's store: file "store.txt" in sk::files::writableDir(), opened on first use.
    static KeyValueStore& get();
    /// A store kept in `path`; the file is read on first access.
    explicit KeyValueStore(std::string path);

    bool getBool(const std::string& key, bool def = false);
    int getInt(const std::string& key, int def = 0);
    float getFloat(const std::string& key, float def = 0.0f);
    std::string getText(const std::string& key, const std::string& def = "");
    void setBool(const std::string& key, bool v);
    void setInt(const std::string& key, int v);
    void setFloat(const std::string& key, float v);
    void setText(const std::string& key, const std::string& v);
    bool contains(const std::string& key);
    void remove(const std::string& key);
    /// Every key and value in memory (flushed or not).
    Entries entries();

    /// Writes every key to the file (write, fsync, rename). False, with a log line, on failure;
    /// the values stay in memory and the next flush tries again.
    bool flush();
    /// Forgets what is in memory and reads the file again on next access.
    void reload();
    /// Points the store at another file (unflushed values are dropped); read on next access.
    void setPath(const std::string& path);
    /// Drops every key in memory (the file changes at the next flush).
    void clear();
    const std::string& path() const { return path_; }
    /// Called after every flush that wrote a file, by any store (the browser host copies the
    /// writable folder to IndexedDB there); nullptr removes it.
    static void setFlushListener(std::function<void()> listener);

    /// The file's bytes for these entries.
    static std::string encode(const Entries& entries);
    /// Parses a file's bytes; false (and `out` empty) when the bytes are not a whole, valid file.
    /// `why` receives a short reason on failure.
    static bool decode(std::string_view bytes, Entries& out, std::string* why = nullptr);
    /// Every record of a damaged file that holds its own check (header, end line and whole
    /// checksum not needed; for a key given twice the first wins). Returns how many were kept;
    /// `dropped` receives one entry per record given up, its key quoted where one reads
    /// (`"SpineIndex": it fails its check`).
    static size_t salvage(std::string_view bytes, Entries& out, std::vector<std::string>* dropped = nullptr);

private:
    void loadLocked();
    bool writeLocked();
    void set(const std::string& key, Value v);
    static std::function<void()>& flushListener();
    const Value* find(const std::string& key);

    std::mutex mutex_;
    std::string path_;
    std::string lastFlushed_;  // bytes of the last successful flush: an unchanged store syncs nothing
    bool loaded_ = false;
    Entries entries_;
};

}  // namespace sk
