/*
 * Checks that a store written to disk comes back unchanged, and that damage to its file costs only
 * the records it touches. The fixture gives each test its own temporary directory and captures the
 * log; a test then writes a store or raw bytes to the path, opens a new KeyValueStore there, and
 * compares its entries, the log lines and the files left beside it. A new store object on the same
 * path plays the part of a restart, because only the file links it to the one before. Where no
 * file is needed, encode, decode and salvage are called directly on strings.
 */
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/services/key_value_store.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using sk::KeyValueStore;

namespace {

// Google Test builds a new fixture object for each test, so the captured log and the paths start
// empty every time. The log settings live outside the object, which is why TearDown has to put
// them back.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X's in place with the name it chose, so this must be a writable
        // array and not a pointer to a literal.
        char tmpl[] = "/tmp/sk_store_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        path_ = dir_ + "/store.txt";
        sk::setLogToStderr(false);
        // The sink holds this fixture's address, so it must be removed before the fixture is
        // destroyed.
        sk::setLogSink([this](const std::string& line) { logs_.push_back(line); });
    }
    void TearDown() override {
        sk::setLogSink(nullptr);
        sk::setLogToStderr(true);
        fs::remove_all(dir_);
    }
    std::string readBytes(const std::string& p) {
        // Binary mode keeps line ends as they are stored, which the byte-for-byte comparisons
        // need. A file that cannot be opened reads as an empty string.
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    void writeBytes(const std::string& bytes) {
        // Replaces the whole file. The stream is flushed and closed when the function returns, so
        // a store opened right afterwards sees all the bytes.
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    int storeLogLines() const {
        int n = 0;
        // rfind with position 0 can only match at the start, so this is a prefix test; the
        // comparison's bool adds 0 or 1 to the count.
        for (auto& l : logs_) n += l.rfind("[store]", 0) == 0;
        return n;
    }
    std::string dir_, path_;
    std::vector<std::string> logs_;
};

// Keys and values that the escaping must carry through unchanged.
const std::vector<std::pair<std::string, std::string>> kAwkwardTexts = {
    {"", "empty key"},
    {"a=b", "key with equals"},
    {"line\nbreak", "value\nwith\nlines"},
    {"back\\slash\\n", "\\n is not a line feed\\"},
    {"cr\r", "tail\r"},
    {"end 3 00000000", "looks like the end line"},
    {"1000", ""},
    {"spaces in key", "=starts with equals=="},
    {"utf8 \xc3\xa9", "\xe2\x9c\x93 done"},
};

// The inner scope destroys the writing store before the reading one is made, so what is read can
// only have come through the file.
TEST_F(StoreTest, EveryTypeAndAwkwardTextSurvivesAFlushAndAFreshRead) {
    {
        KeyValueStore s(path_);
        s.setBool("Ad_Gravity_Bottom", true);
        s.setBool("SpineDataFlag_", false);
        s.setInt("SpineResetData", 1000);
        // The magnitude of this value does not fit in an int: a parser that read the digits first
        // and negated them afterwards would overflow.
        s.setInt("min", std::numeric_limits<int>::min());
        s.setFloat("AdScaleRatio", 1.0f);
        s.setFloat("tenth", 0.1f);
        // 1e-38 lies below the smallest normal float, about 1.18e-38, so this also covers a
        // subnormal number passing through the text form.
        s.setFloat("tiny", 1e-38f);
        s.setFloat("negative", -123.456f);
        for (auto& [k, v] : kAwkwardTexts) s.setText(k, v);
        ASSERT_TRUE(s.flush());
    }
    // A successful flush must leave no temporary file behind.
    EXPECT_FALSE(fs::exists(path_ + ".tmp"));
    KeyValueStore r(path_);
    EXPECT_TRUE(r.getBool("Ad_Gravity_Bottom"));
    // The default is the opposite of the stored value, so a lost key cannot pass for a stored
    // false.
    EXPECT_FALSE(r.getBool("SpineDataFlag_", true));
    EXPECT_EQ(r.getInt("SpineResetData"), 1000);
    EXPECT_EQ(r.getInt("min"), std::numeric_limits<int>::min());
    EXPECT_EQ(r.getFloat("AdScaleRatio"), 1.0f);
    EXPECT_EQ(r.getFloat("tenth"), 0.1f);  // bit-exact, not merely close
    EXPECT_EQ(r.getFloat("tiny"), 1e-38f);
    EXPECT_EQ(r.getFloat("negative"), -123.456f);
    // No stored value equals this default, so a key that was lost or altered by the escaping shows
    // up as a mismatch.
    for (auto& [k, v] : kAwkwardTexts) EXPECT_EQ(r.getText(k, "missing"), v) << "key " << k;
    // 8 typed keys and 9 awkward ones make 17. A larger count would mean that a text had been
    // split into additional records.
    EXPECT_EQ(r.entries().size(), 8 + kAwkwardTexts.size());
    EXPECT_EQ(storeLogLines(), 0);
}

// First the defaults for a key that was never set, then each stored type read through all four
// getters.
TEST_F(StoreTest, MissingKeysGiveTheDefaultsAndStoredTypesConvertPlainly) {
    KeyValueStore s(path_);
    EXPECT_FALSE(s.getBool("absent"));
    EXPECT_EQ(s.getInt("absent"), 0);
    EXPECT_EQ(s.getFloat("absent"), 0.0f);
    EXPECT_EQ(s.getText("absent"), "");
    EXPECT_TRUE(s.getBool("absent", true));
    EXPECT_EQ(s.getInt("absent", 7), 7);
    EXPECT_EQ(s.getText("absent", "x"), "x");
    // Asked after the reads above, so it also shows that getting a missing key does not create it.
    EXPECT_FALSE(s.contains("absent"));

    s.setBool("b", true);
    s.setInt("i", 42);
    s.setFloat("f", 2.75f);
    s.setText("num", "17");
    s.setText("word", "hello");
    s.setFloat("huge", 1e30f);
    // One stored key and what each getter must return for it. The float 2.75 becomes 2 as an int
    // (the fraction is cut off), and the text "17" reads as a number.
    struct Case { const char* key; bool b; int i; float f; const char* text; };
    const Case cases[] = {
        {"b", true, 1, 1.0f, "true"},
        {"i", true, 42, 42.0f, "42"},
        {"f", true, 2, 2.75f, "2.75"},
        {"num", true, 17, 17.0f, "17"},
        {"word", false, -1, -1.0f, "hello"},  // not a number: the defaults below
        {"huge", true, -1, 1e30f, "1e+30"},   // out of int range: the default
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(s.getBool(c.key, false), c.b);
        // The default -1 is not stored under any key, so seeing it means the conversion was
        // refused. 1e30 is far above the int maximum of 2147483647 and gives -1 here, yet still
        // reads back as a float below.
        EXPECT_EQ(s.getInt(c.key, -1), c.i);
        EXPECT_EQ(s.getFloat(c.key, -1.0f), c.f);
        EXPECT_EQ(s.getText(c.key), c.text);
    }
}

// Nothing is flushed here, so the trace lines must come from the setters themselves.
TEST_F(StoreTest, EverySetEmitsOneTraceLine) {
    std::vector<std::string> lines;
    // The sink writes to a local vector through a reference, so it is removed below before that
    // vector goes out of scope.
    sk::trace::setSink([&](const char* kind, const std::string& f) { lines.push_back(std::string(kind) + " " + f); });
    KeyValueStore s(path_);
    s.setBool("Ad_Gravity_Bottom", true);
    s.setInt("SpineIndex", 1);
    s.setFloat("Scale_Ratio", 1.0f);
    s.setText("say \"hi\"", "a \"b\"");
    sk::trace::setSink(nullptr);
    // Compares the whole list, so order and count matter as well as wording. Keys and text values
    // are quoted with inner quotes escaped, while bools and numbers stand bare; 1.0f prints as 1.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "store.set key=\"Ad_Gravity_Bottom\" type=bool value=true",
                         "store.set key=\"SpineIndex\" type=int value=1",
                         "store.set key=\"Scale_Ratio\" type=float value=1",
                         "store.set key=\"say \\\"hi\\\"\" type=text value=\"a \\\"b\\\"\"",
                     }));
}

// The file has to be loaded before the first set takes effect. Otherwise the flush would write a
// file holding only "new", and "old" would be lost.
TEST_F(StoreTest, SettingBeforeReadingKeepsTheKeysAlreadyOnDisk) {
    {
        KeyValueStore s(path_);
        s.setInt("old", 1);
        ASSERT_TRUE(s.flush());
    }
    KeyValueStore s(path_);
    s.setInt("new", 2);  // first access is a write
    ASSERT_TRUE(s.flush());
    KeyValueStore r(path_);
    EXPECT_EQ(r.getInt("old"), 1);
    EXPECT_EQ(r.getInt("new"), 2);
}

// The store of a first launch and a second one, with texts that stress the escaping.
KeyValueStore::Entries launchEntries() {
    // The key "1000" is here and in the awkward texts with the same value, so 8 and 9 pairs make
    // 16 entries.
    KeyValueStore::Entries e{{"SpineResetData", 1000},   {"1000", std::string("")},  {"SpineDataFlag_", false},
                             {"AdScaleRatio", 1.0f},     {"Scale_Ratio", 0.75f},     {"Ad_Gravity_Bottom", true},
                             {"SpineIndex", 3},          {"isAdColonyAdAvailable", true}};
    for (auto& [k, v] : kAwkwardTexts) e[k] = v;
    return e;
}

// Where each record's line starts and where its line end is, in an encoded file.
struct Span {
    std::string key;
    // A half-open range: end is the index of the line feed, so the record's last byte is at end -
    // 1 and the line feed itself is not part of the record.
    size_t begin, end;
};
// Relies on encode writing one line per record in the map's own order, with line feeds inside
// texts escaped. The entries must be the ones the file was encoded from, since a missing line is
// not checked for.
std::vector<Span> recordSpans(const std::string& file, const KeyValueStore::Entries& entries) {
    std::vector<Span> spans;
    // Skips the header line.
    size_t pos = file.find('\n') + 1;
    for (const auto& entry : entries) {
        size_t eol = file.find('\n', pos);
        spans.push_back({entry.first, pos, eol});
        pos = eol + 1;
    }
    return spans;
}

// Cut a good file at every length: each cut keeps exactly the records whose line is whole (its
// line end may be what was cut), and the next write lands in a good file again.
TEST_F(StoreTest, ATruncatedFileKeepsEveryWholeRecordAndLaterWritesAreKept) {
    {
        KeyValueStore s(path_);
        s.setInt("SpineResetData", 1000);
        s.setText("1000", "");
        s.setBool("SpineDataFlag_", false);
        s.setFloat("AdScaleRatio", 1.0f);
        ASSERT_TRUE(s.flush());
    }
    const KeyValueStore::Entries some{
        {"SpineResetData", 1000}, {"1000", std::string("")}, {"SpineDataFlag_", false}, {"AdScaleRatio", 1.0f}};
    const std::string good = readBytes(path_);
    // Flush must write exactly what encode returns; this is what lets the spans and damaged
    // strings built from encode stand for real files.
    ASSERT_EQ(good, KeyValueStore::encode(some));
    const auto spans = recordSpans(good, some);
    // The full length is left out because that file is undamaged. Every shorter one must be
    // reported, even the cut that removes nothing but the last line feed.
    for (size_t len = 0; len < good.size(); ++len) {
        SCOPED_TRACE("cut at " + std::to_string(len));
        // Clearing the directory also removes the set-aside file of the previous round, so this
        // round's copy is again number 1.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        writeBytes(good.substr(0, len));
        logs_.clear();
        KeyValueStore::Entries whole;
        // A record whose line feed is at index 45 is expected from a cut at 45 on: that cut holds
        // its bytes up to 44, which is all of it. A cut at 44 loses its last byte and so the
        // record.
        for (const auto& sp : spans)
            if (len >= sp.end) whole.emplace(sp.key, some.at(sp.key));
        KeyValueStore s(path_);
        EXPECT_EQ(s.entries(), whole);
        ASSERT_FALSE(logs_.empty());
        // The summary must be the first line logged; lines about single dropped keys may only
        // follow it.
        EXPECT_NE(logs_[0].find("kept " + std::to_string(whole.size()) + " records"), std::string::npos) << logs_[0];
        EXPECT_EQ(readBytes(path_ + ".1.bad"), good.substr(0, len)) << "the damaged file is kept as it was";
        // What was kept is on disk at once: a fresh read (a crash before any flush) still has it.
        EXPECT_EQ(KeyValueStore(path_).entries(), whole);
        s.setInt("after", (int)len);
        ASSERT_TRUE(s.flush());
        KeyValueStore r(path_);
        // No cut length is negative, so the default -1 cannot be mistaken for the value just
        // written.
        EXPECT_EQ(r.getInt("after", -1), (int)len);
        EXPECT_EQ(r.entries().size(), whole.size() + 1);
    }
}

// Every byte of a saved store changed, one at a time, each bit flipped and each byte the format
// gives a meaning put in its place: nothing kept is ever a value that was not stored, and every
// record whose own bytes are untouched is kept.
TEST_F(StoreTest, AnyByteChangedLoadsNoWrongValueAndKeepsEveryIntactRecord) {
    const KeyValueStore::Entries stored = launchEntries();
    const std::string good = KeyValueStore::encode(stored);
    const auto spans = recordSpans(good, stored);
    size_t trials = 0;
    for (size_t i = 0; i < good.size(); ++i) {
        // Seven fixed candidates and eight single-bit flips, 15 for each position. The casts keep
        // the numbers within 0 to 255 even where char is signed, so the failure messages show real
        // byte values.
        std::vector<int> values{0xff ^ (uint8_t)good[i], '\n', ' ', '=', '\\', '0', 'a'};
        for (int bit = 0; bit < 8; ++bit) values.push_back((uint8_t)good[i] ^ (1 << bit));
        for (int b : values) {
            // Putting the same byte back would be no damage. The complement and the bit flips
            // always differ from the original, so only one of the other six can be skipped.
            if ((char)b == good[i]) continue;
            std::string bad = good;
            bad[i] = (char)b;
            KeyValueStore::Entries got;
            std::vector<std::string> dropped;
            KeyValueStore::salvage(bad, got, &dropped);
            ++trials;
            for (const auto& [key, value] : got) {
                // Two ways to fail: a key that was never stored, or a stored key with another
                // value. Comparing the encoded forms covers the type as well as the value, and the
                // end check comes first so the iterator is not dereferenced when nothing was
                // found.
                auto it = stored.find(key);
                ASSERT_TRUE(it != stored.end() && KeyValueStore::encode({{key, value}}) == KeyValueStore::encode({*it}))
                    << "byte " << i << " set to " << b << " loaded the wrong value under \"" << key << "\"";
            }
            // The line feed at sp.end counts as outside the record. When it is changed, two
            // records run together on one line, and both must still be kept; damage to the header
            // or the end line must not lose any record either.
            for (const auto& sp : spans)
                if (i < sp.begin || i >= sp.end)
                    ASSERT_TRUE(got.count(sp.key)) << "byte " << i << " set to " << b << " lost the intact \"" << sp.key << "\"";
        }
    }
    // At least 14 of the 15 candidates are tried for each byte, so this holds with room to spare
    // and fails if the loops stop covering the file.
    EXPECT_GT(trials, good.size() * 12);
}

// The same through the store itself, one byte of a record changed: the store reads what the
// salvage keeps, and the dropped key is named in the log.
TEST_F(StoreTest, AChangedByteInARecordDropsThatKeyByName) {
    const KeyValueStore::Entries stored = launchEntries();
    const std::string good = KeyValueStore::encode(stored);
    for (const auto& sp : recordSpans(good, stored)) {
        // A byte of the type, which leaves the key readable, and a byte of the check.
        for (size_t i : {sp.begin, sp.end - 1}) {
            SCOPED_TRACE(sp.key + " byte " + std::to_string(i));
            fs::remove_all(dir_);
            fs::create_directories(dir_);
            std::string bad = good;
            // Flipping the lowest bit always changes the byte. On the first letter of a type it
            // turns bool into cool and int into hnt, so none of the four types becomes another
            // one.
            bad[i] = (char)(bad[i] ^ 0x01);
            writeBytes(bad);
            logs_.clear();
            KeyValueStore s(path_);
            auto want = stored;
            want.erase(sp.key);
            EXPECT_EQ(s.entries(), want);
            // The key appears in its quoted form, and the entire line is compared, reason
            // included.
            const std::string named = "[store] dropped " + sk::trace::quote(sp.key) + ": it fails its check";
            EXPECT_NE(std::find(logs_.begin(), logs_.end(), named), logs_.end()) << named;
        }
    }
}

TEST_F(StoreTest, FilesOfTheFirstFormatStillLoadAndAreWrittenInTheNewOne) {
    // In the file the greeting holds a backslash and an n, which loading turns into a line feed.
    // These records have no check of their own; the end line carries their count and one checksum.
    writeBytes("bramblewick-store 1\nbool Ad_Gravity_Bottom=1\nfloat AdScaleRatio=0.75\nint SpineIndex=3\n"
               "text greeting=hello\\nworld\nend 4 657a2aea\n");
    KeyValueStore s(path_);
    EXPECT_EQ(s.entries(), (KeyValueStore::Entries{{"Ad_Gravity_Bottom", true},
                                                   {"AdScaleRatio", 0.75f},
                                                   {"SpineIndex", 3},
                                                   {"greeting", std::string("hello\nworld")}}));
    // An older format is not damage, so nothing is logged.
    EXPECT_EQ(storeLogLines(), 0);
    // A change is needed here because a flush with nothing to save leaves the file alone.
    s.setInt("SpineIndex", 4);
    ASSERT_TRUE(s.flush());
    EXPECT_EQ(readBytes(path_).rfind("bramblewick-store 2\n", 0), 0u);
    // This record was not set again, so it must have been carried over into the new format with
    // the rest.
    EXPECT_EQ(KeyValueStore(path_).getText("greeting"), "hello\nworld");
}

// Each case is a whole file with one kind of damage. All go through the same steps: load, compare
// what was kept, look for the dropped keys in the log, then write again.
TEST_F(StoreTest, DamagedFilesKeepExactlyTheRecordsThatHoldTheirCheck) {
    const KeyValueStore::Entries some{{"k", 5}, {"t", std::string("text")}};
    const std::string good = KeyValueStore::encode(some);
    const size_t endAt = good.find("end ");
    std::string flipped = good;
    // The offset 2 steps over "k=" to the digit. The record now says 6 while its check was made
    // for 5.
    flipped[flipped.find("k=5") + 2] = '6';
    std::string swapped = good;
    // The log names the key as it now reads, so this case expects "j" and not "k".
    swapped.replace(swapped.find("int k"), 5, "int j");
    std::string binary;
    // Repeatable noise: 131 is odd, so each run of 256 steps yields every byte value once, line
    // feeds included, and 4096 steps go round 16 times.
    for (int i = 0; i < 4096; ++i) binary += (char)((i * 131 + 7) & 0xff);
    // The header with its line feed is 20 bytes long, so the records begin at 20 and run up to the
    // end line.
    const std::string header = good.substr(0, 20), records = good.substr(20, endAt - 20);
    // The first format: the same records without their checks, one checksum for the file.
    const std::string v1 = "bramblewick-store 1\nint k=5\ntext t=text\nend 2 3eb3aad6\n";
    // Proves that the first-format text is valid before it is damaged. Decode needs an object to
    // fill, and the dereferenced temporary lives until the call is over.
    ASSERT_TRUE(KeyValueStore::decode(v1, *std::make_unique<KeyValueStore::Entries>()));
    std::string v1Flipped = v1;
    v1Flipped[v1Flipped.find("k=5") + 2] = '6';
    struct Case {
        const char* name;
        std::string bytes;
        KeyValueStore::Entries kept;
        std::vector<std::string> dropped;
    };
    // In the first format one checksum covers all records, so a changed value costs both: nothing
    // tells which one is wrong. With only the count changed that checksum still holds, and both
    // are kept.
    const std::vector<Case> cases = {
        {"binary noise", binary, {}, {}},
        {"zeros", std::string(512, '\0'), {}, {}},
        {"other format", "<?xml version=\"1.0\"?><userDefaultRoot/>", {}, {}},
        {"value changed", flipped, {{"t", std::string("text")}}, {"\"k\""}},
        {"key changed", swapped, {{"t", std::string("text")}}, {"\"j\""}},
        {"unchecked record after the end", good + "int x=1\n", some, {"\"x\""}},
        {"wrong count", good.substr(0, endAt) + "end 9" + good.substr(endAt + 5), some, {}},
        {"no end line", good.substr(0, endAt), some, {}},
        {"header lost", records + good.substr(endAt), some, {}},
        {"noise between records", header + "\x01\xff garbage\n" + records + "list q=1 00000000\n", some, {"\"q\""}},
        {"first format, a value changed", v1Flipped, {}, {"\"k\"", "\"t\""}},
        {"first format, a record after its end", v1 + "int x=1\n", some, {"\"x\""}},
        {"first format, wrong count", "bramblewick-store 1\nint k=5\ntext t=text\nend 7 3eb3aad6\n", some, {}},
        {"newer version", "bramblewick-store 3\nend 0 00000000\n", {}, {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        writeBytes(c.bytes);
        logs_.clear();
        KeyValueStore s(path_);
        EXPECT_EQ(s.entries(), c.kept);
        ASSERT_FALSE(logs_.empty());
        EXPECT_NE(logs_[0].find("kept " + std::to_string(c.kept.size()) + " records"), std::string::npos) << logs_[0];
        for (const auto& key : c.dropped) {
            // Only the start of the line is matched, because the reason after the colon differs
            // from case to case.
            const std::string named = "[store] dropped " + key + ": ";
            EXPECT_TRUE(std::any_of(logs_.begin(), logs_.end(), [&](auto& l) { return l.rfind(named, 0) == 0; })) << named;
        }
        s.setBool("fresh", true);
        ASSERT_TRUE(s.flush());
        EXPECT_TRUE(KeyValueStore(path_).getBool("fresh"));
        // Checked after the flush: writing a new store must leave the set-aside copy as it was.
        EXPECT_EQ(readBytes(path_ + ".1.bad"), c.bytes);
    }
}

// A path that is no readable file is set aside like a damaged one, and the game starts empty.
TEST_F(StoreTest, AStorePathThatIsNoFileIsSetAsideWithItsReason) {
    struct Case {
        const char* name;
        // Builds the odd thing at path_. It returns void, as a Google Test ASSERT inside a lambda
        // requires.
        std::function<void()> make;
        const char* reason;
    };
    const Case cases[] = {
        {"directory", [&] { fs::create_directories(path_ + "/inside"); }, "it is a directory"},
#ifndef __EMSCRIPTEN__  // node's file system layer for wasm has no FIFOs and no /proc
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0); }, "it is a FIFO"},
        {"read error", [&] { fs::create_symlink("/proc/self/mem", path_); }, "input/output error"},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes a symlink left by the case before, not the file it points to.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        c.make();
        logs_.clear();
        // A plain blocking open of a FIFO that has no writer would wait forever, so the store has
        // to recognise it before reading from it.
        KeyValueStore s(path_);
        EXPECT_TRUE(s.entries().empty());
        ASSERT_EQ(storeLogLines(), 1);
        EXPECT_NE(logs_[0].find(path_ + " cannot be read (" + c.reason + ")"), std::string::npos) << logs_[0];
        s.setInt("k", 1);
        // The write succeeds only if the path has been freed: a directory still standing there
        // could not be replaced by a file.
        ASSERT_TRUE(s.flush());
        EXPECT_EQ(KeyValueStore(path_).getInt("k"), 1);
    }
}

// Each damaged file is kept under its own number; the oldest goes once three are kept.
TEST_F(StoreTest, EveryDamagedFileIsKeptUpToTheLastThree) {
    // Files 1 to 3 fill the three numbers. The fourth pushes out "damaged 1" and the fifth
    // "damaged 2", while the others move down, so number 1 is the oldest one still kept.
    for (int n = 1; n <= 5; ++n) {
        writeBytes("damaged " + std::to_string(n));
        KeyValueStore s(path_);
        // The result is ignored; asking for the entries makes sure that the file has been read and
        // set aside.
        s.entries();
    }
    EXPECT_EQ(readBytes(path_ + ".1.bad"), "damaged 3");
    EXPECT_EQ(readBytes(path_ + ".2.bad"), "damaged 4");
    EXPECT_EQ(readBytes(path_ + ".3.bad"), "damaged 5");
    EXPECT_FALSE(fs::exists(path_ + ".4.bad"));
    EXPECT_FALSE(fs::exists(path_ + ".bad"));
}

TEST_F(StoreTest, DecodeRejectsWhatEncodeDidNotWrite) {
    KeyValueStore::Entries in{{"a", true}, {"b", -3}, {"c", 0.5f}, {"d\n=", std::string("x\\y")}};
    KeyValueStore::Entries out;
    ASSERT_TRUE(KeyValueStore::decode(KeyValueStore::encode(in), out));
    EXPECT_EQ(out, in);
    std::string why;
    // The output still holds the four entries of the good decode above. A refused text must empty
    // it, so that a caller is not left with old or half-read entries.
    EXPECT_FALSE(KeyValueStore::decode("bramblewick-store 1\nint a=1\nint a=1\nend 2 00000000\n", out, &why));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(why, "duplicate key");
}

// Flush writes a temporary file first, so a failure there leaves the real file whole.
TEST_F(StoreTest, AFailedFlushKeepsTheValuesInMemoryAndTheOldFile) {
    {
        KeyValueStore s(path_);
        s.setInt("kept", 1);
        ASSERT_TRUE(s.flush());
    }
    // Make the temporary file impossible to create: a directory stands in its place.
    fs::create_directory(path_ + ".tmp");
    KeyValueStore s(path_);
    s.setInt("unsaved", 2);
    EXPECT_FALSE(s.flush());
    EXPECT_EQ(storeLogLines(), 1);
    EXPECT_EQ(s.getInt("unsaved"), 2);
    EXPECT_EQ(KeyValueStore(path_).getInt("kept"), 1);
    fs::remove(path_ + ".tmp");
    // Nothing was set since the failure, so the store must still regard its values as unsaved. Had
    // the failed flush marked them as written, this one would skip the write and "unsaved" would
    // be lost.
    EXPECT_TRUE(s.flush());
    EXPECT_EQ(KeyValueStore(path_).getInt("unsaved"), 2);
}

// Neither a nor a/b exists yet, so flush has to make both levels before it can write.
TEST_F(StoreTest, FlushCreatesMissingFolders) {
    KeyValueStore s(dir_ + "/a/b/store.txt");
    s.setText("k", "v");
    ASSERT_TRUE(s.flush());
    EXPECT_EQ(KeyValueStore(dir_ + "/a/b/store.txt").getText("k"), "v");
}

}  // namespace

TEST_F(StoreTest, AnUnchangedStoreDoesNotRewriteItsFileButAChangeOrALostFileDoes) {
    KeyValueStore s(path_);
    s.setInt("k", 1);
    ASSERT_TRUE(s.flush());
    // Overwrites the file without the store's knowledge. An unchanged store that finds a file at
    // its path does not look at the content, so the marker stays.
    writeBytes("marker");  // had the second flush written, the marker would be gone
    ASSERT_TRUE(s.flush());
    std::ifstream in(path_);
    std::string first;
    in >> first;
    EXPECT_EQ(first, "marker");
    s.setInt("k", 2);
    ASSERT_TRUE(s.flush());
    EXPECT_EQ(KeyValueStore(path_).getInt("k"), 2);
    // With the file gone, having no changes is not enough to skip the write: flush must notice the
    // loss and write everything again.
    std::filesystem::remove(path_);
    ASSERT_TRUE(s.flush());
    EXPECT_EQ(KeyValueStore(path_).getInt("k"), 2);
}
