/*
 * Checks a key-value store kept in a text file: what comes back after a flush, what is saved from
 * a damaged file, and when the disk is written. Each test works in its own temporary folder, and
 * the fixture collects log lines so that tests can count those of the store. A second
 * KeyValueStore on the same path plays the next program start, because it has to read the file and
 * cannot see the first one's memory. Damaged files are set aside beside the store under numbered
 * names ending in .bad, while the readable records stay in use.
 */
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/services/key_value_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using sk::KeyValueStore;

namespace {

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp() writes the chosen name over the X characters, so this has to be a writable
        // array.
        char tmpl[] = "/tmp/sk_store_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        path_ = dir_ + "/store.txt";
        sk::setLogToStderr(false);
        sk::setLogSink([this](const std::string& line) { logs_.push_back(line); });
    }
    void TearDown() override {
        // The sink captures the fixture, so it must be removed before the fixture is destroyed.
        sk::setLogSink(nullptr);
        sk::setLogToStderr(true);
        fs::remove_all(dir_);
    }
    // Returns the exact bytes, zero bytes included. A missing file gives an empty string, just as
    // an empty one does.
    std::string readBytes(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    void writeBytes(const std::string& bytes) {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        // The stream closes on return, so the bytes are in the file before a store opens it.
        out << bytes;
    }
    int storeLogLines() const {
        int n = 0;
        // Adds 1 for each line that starts with the prefix; the comparison is true only for a
        // match at position 0.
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

TEST_F(StoreTest, EveryTypeAndAwkwardTextSurvivesAFlushAndAFreshRead) {
    {
        KeyValueStore s(path_);
        s.setBool("Ad_Gravity_Bottom", true);
        s.setBool("SpineDataFlag_", false);
        s.setInt("SpineResetData", 1000);
        // Its digits without the sign, 2147483648, do not fit an int, so a reader that negates at
        // the end would lose this value.
        s.setInt("min", std::numeric_limits<int>::min());
        s.setFloat("AdScaleRatio", 1.0f);
        s.setFloat("tenth", 0.1f);
        // Below the smallest normal float, about 1.18e-38, so the reader must not take it for an
        // underflow error.
        s.setFloat("tiny", 1e-38f);
        s.setFloat("negative", -123.456f);
        for (auto& [k, v] : kAwkwardTexts) s.setText(k, v);
        ASSERT_TRUE(s.flush());
    }
    EXPECT_FALSE(fs::exists(path_ + ".tmp"));
    KeyValueStore r(path_);
    EXPECT_TRUE(r.getBool("Ad_Gravity_Bottom"));
    // The default is the opposite of the stored value; a lost key would otherwise look like a
    // correct read.
    EXPECT_FALSE(r.getBool("SpineDataFlag_", true));
    EXPECT_EQ(r.getInt("SpineResetData"), 1000);
    EXPECT_EQ(r.getInt("min"), std::numeric_limits<int>::min());
    EXPECT_EQ(r.getFloat("AdScaleRatio"), 1.0f);
    EXPECT_EQ(r.getFloat("tenth"), 0.1f);  // bit-exact, not merely close
    EXPECT_EQ(r.getFloat("tiny"), 1e-38f);
    EXPECT_EQ(r.getFloat("negative"), -123.456f);
    for (auto& [k, v] : kAwkwardTexts) EXPECT_EQ(r.getText(k, "missing"), v) << "key " << k;
    // 8 typed values and 9 texts make 17 entries, so no two awkward keys were merged and no stray
    // one appeared.
    EXPECT_EQ(r.entries().size(), 8 + kAwkwardTexts.size());
    EXPECT_EQ(storeLogLines(), 0);
}

TEST_F(StoreTest, MissingKeysGiveTheDefaultsAndStoredTypesConvertPlainly) {
    KeyValueStore s(path_);
    EXPECT_FALSE(s.getBool("absent"));
    EXPECT_EQ(s.getInt("absent"), 0);
    EXPECT_EQ(s.getFloat("absent"), 0.0f);
    EXPECT_EQ(s.getText("absent"), "");
    EXPECT_TRUE(s.getBool("absent", true));
    EXPECT_EQ(s.getInt("absent", 7), 7);
    EXPECT_EQ(s.getText("absent", "x"), "x");
    EXPECT_FALSE(s.contains("absent"));

    s.setBool("b", true);
    s.setInt("i", 42);
    s.setFloat("f", 2.75f);
    s.setText("num", "17");
    s.setText("word", "hello");
    s.setFloat("huge", 1e30f);
    // One row holds what the four getters give for one stored value. The fallbacks passed below
    // are false, -1 and -1.0f, so a -1 in the table marks a failed conversion. A float read as an
    // int loses its fraction: 2.75 gives 2.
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
        EXPECT_EQ(s.getInt(c.key, -1), c.i);
        EXPECT_EQ(s.getFloat(c.key, -1.0f), c.f);
        EXPECT_EQ(s.getText(c.key), c.text);
    }
}

TEST_F(StoreTest, EverySetEmitsOneTraceLine) {
    std::vector<std::string> lines;
    sk::trace::setSink([&](const char* kind, const std::string& f) { lines.push_back(std::string(kind) + " " + f); });
    KeyValueStore s(path_);
    s.setBool("Ad_Gravity_Bottom", true);
    s.setInt("SpineIndex", 1);
    s.setFloat("Scale_Ratio", 1.0f);
    s.setText("say \"hi\"", "a \"b\"");
    // Removed before the comparison, because the sink writes into a local vector. No flush has
    // happened by now, so the lines come from the setters alone.
    sk::trace::setSink(nullptr);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "store.set key=\"Ad_Gravity_Bottom\" type=bool value=true",
                         "store.set key=\"SpineIndex\" type=int value=1",
                         "store.set key=\"Scale_Ratio\" type=float value=1",
                         "store.set key=\"say \\\"hi\\\"\" type=text value=\"a \\\"b\\\"\"",
                     }));
}

TEST_F(StoreTest, SettingBeforeReadingKeepsTheKeysAlreadyOnDisk) {
    {
        KeyValueStore s(path_);
        s.setInt("old", 1);
        ASSERT_TRUE(s.flush());
    }
    KeyValueStore s(path_);
    s.setInt("new", 2);  // first access is a write
    // The setter must have loaded the old file first, or this flush would write a file holding
    // only the new key.
    ASSERT_TRUE(s.flush());
    KeyValueStore r(path_);
    EXPECT_EQ(r.getInt("old"), 1);
    EXPECT_EQ(r.getInt("new"), 2);
}

// Cut a good file at every length: each cut keeps every record whose whole line is left (the
// host's own keys among them), says how many in one log line, and the next write lands in a good
// file again.
TEST_F(StoreTest, ATruncatedFileKeepsEveryWholeRecordAndLaterWritesAreKept) {
    {
        KeyValueStore s(path_);
        s.setInt("SpineResetData", 1000);
        s.setText("1000", "");
        s.setBool("SpineDataFlag_", false);
        s.setFloat("AdScaleRatio", 1.0f);
        ASSERT_TRUE(s.flush());
    }
    const std::string good = readBytes(path_);
    ASSERT_GT(good.size(), 40u);
    const size_t endLine = good.find("end ");
    for (size_t len = 0; len < good.size(); ++len) {
        SCOPED_TRACE("cut at " + std::to_string(len));
        // An empty folder for each cut makes the numbering of set-aside files start at 1 again.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        writeBytes(good.substr(0, len));
        logs_.clear();
        // Whole record lines left by the cut (header excluded, end line never reached).
        size_t whole = 0;
        // Counts the line feeds before the end line, which is not a record. The header has one
        // too, hence the subtraction: a cut after the second record counts 3 and leaves 2, while a
        // cut inside the header counts 0 and stays 0.
        for (size_t i = 0; i < std::min(len, endLine); ++i) whole += good[i] == '\n';
        whole = whole > 0 ? whole - 1 : 0;
        KeyValueStore s(path_);
        EXPECT_EQ(s.entries().size(), whole);
        // With all four records whole the key must be there, whatever their order in the file.
        // With fewer, this one may be among those cut off.
        if (whole == 4) EXPECT_EQ(s.getInt("SpineResetData"), 1000);
        // Holds for both extremes: an empty file counts as damaged, and so does one that lacks
        // only its last byte.
        EXPECT_EQ(storeLogLines(), 1);
        EXPECT_TRUE(logs_.empty() || logs_.back().find("kept " + std::to_string(whole) + " records") != std::string::npos)
            << (logs_.empty() ? "" : logs_.back());
        EXPECT_EQ(readBytes(path_ + ".1.bad"), good.substr(0, len)) << "the damaged file is kept as it was";
        // What was kept is on disk at once: a fresh read (a crash before any flush) still has it.
        EXPECT_EQ(KeyValueStore(path_).entries().size(), whole);
        s.setInt("after", (int)len);
        ASSERT_TRUE(s.flush());
        KeyValueStore r(path_);
        EXPECT_EQ(r.getInt("after", -1), (int)len);
        // The rewritten file holds the kept records and the new one, so the repair did not cost
        // any data.
        EXPECT_EQ(r.entries().size(), whole + 1);
    }
}

TEST_F(StoreTest, DamagedFilesKeepTheirIntactRecordsWithOneLogLine) {
    KeyValueStore::Entries some{{"k", 5}, {"t", std::string("text")}};
    std::string good = KeyValueStore::encode(some);
    std::string flipped = good;
    // The line still reads as a valid record, so the store is expected to keep it with the value
    // 6. A failed checksum gets the file logged and set aside but does not discard readable
    // records.
    flipped[flipped.find("5")] = '6';  // the checksum no longer matches
    std::string swapped = good;
    // Both strings are 5 characters long, so the rest of the file stays where it was.
    swapped.replace(swapped.find("int k"), 5, "int j");
    std::string binary;
    // 131 is odd, so each run of 256 steps produces every byte value once, line feeds and zeros
    // included. The noise is the same on every run.
    for (int i = 0; i < 4096; ++i) binary += (char)((i * 131 + 7) & 0xff);
    const std::string records = "int k=5\ntext t=text\n";
    struct Case { const char* name; std::string bytes; KeyValueStore::Entries kept; };
    // The row with the wrong count replaces the 5 characters "end 2" by "end 9" and leaves the
    // rest of the end line alone. A line that cannot be read costs only itself, but a file with a
    // newer version number yields no records.
    const std::vector<Case> cases = {
        {"binary noise", binary, {}},
        {"zeros", std::string(512, '\0'), {}},
        {"other format", "<?xml version=\"1.0\"?><userDefaultRoot/>", {}},
        {"value changed", flipped, {{"k", 6}, {"t", std::string("text")}}},
        {"key changed", swapped, {{"j", 5}, {"t", std::string("text")}}},
        {"extra after end", good + "int x=1\n", {{"k", 5}, {"t", std::string("text")}, {"x", 1}}},
        {"wrong count", good.substr(0, good.find("end ")) + "end 9" + good.substr(good.find("end ") + 5), some},
        {"no end line", "bramblewick-store 1\n" + records, some},
        {"header lost", records + "end 2 00000000\n", some},
        {"noise between records", "bramblewick-store 1\nint k=5\n\x01\xff garbage\nlist q=1\ntext t=text\n", some},
        {"unknown type", "bramblewick-store 1\nlist k=1\nend 1 00000000\n", {}},
        {"bad escape", "bramblewick-store 1\ntext k=\\q\nint n=2\nend 2 00000000\n", {{"n", 2}}},
        {"newer version", "bramblewick-store 2\nend 0 00000000\n", {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        writeBytes(c.bytes);
        logs_.clear();
        KeyValueStore s(path_);
        EXPECT_EQ(s.entries(), c.kept);
        ASSERT_EQ(storeLogLines(), 1);
        EXPECT_NE(logs_.back().find("kept " + std::to_string(c.kept.size()) + " records"), std::string::npos) << logs_.back();
        s.setBool("fresh", true);
        ASSERT_TRUE(s.flush());
        EXPECT_TRUE(KeyValueStore(path_).getBool("fresh"));
        // Checked after the flush: writing the repaired store must leave the set-aside copy byte
        // for byte as it was found.
        EXPECT_EQ(readBytes(path_ + ".1.bad"), c.bytes);
    }
}

// Each damaged file is kept under its own number; the oldest goes once three are kept.
TEST_F(StoreTest, EveryDamagedFileIsKeptUpToTheLastThree) {
    // Rounds 1 to 3 fill the three places. Round 4 drops the oldest and moves the others down,
    // leaving 2, 3 and 4, and round 5 leaves 3, 4 and 5. The lowest number is therefore the oldest
    // copy.
    for (int n = 1; n <= 5; ++n) {
        writeBytes("damaged " + std::to_string(n));
        KeyValueStore s(path_);
        // Asking for the entries makes the store read the damaged file; the result itself is not
        // needed.
        s.entries();
    }
    EXPECT_EQ(readBytes(path_ + ".1.bad"), "damaged 3");
    EXPECT_EQ(readBytes(path_ + ".2.bad"), "damaged 4");
    EXPECT_EQ(readBytes(path_ + ".3.bad"), "damaged 5");
    EXPECT_FALSE(fs::exists(path_ + ".4.bad"));
    EXPECT_FALSE(fs::exists(path_ + ".bad"));
}

TEST_F(StoreTest, DecodeRejectsWhatEncodeDidNotWrite) {
    // The last pair has a line feed and an equals sign in its key and a backslash in its value,
    // characters that would break a record line if written as they are.
    KeyValueStore::Entries in{{"a", true}, {"b", -3}, {"c", 0.5f}, {"d\n=", std::string("x\\y")}};
    KeyValueStore::Entries out;
    ASSERT_TRUE(KeyValueStore::decode(KeyValueStore::encode(in), out));
    EXPECT_EQ(out, in);
    std::string why;
    // Unlike loading a store, decode() is all or nothing. The output still holds the entries
    // decoded above, so finding it empty afterwards shows that a failure clears it.
    EXPECT_FALSE(KeyValueStore::decode("bramblewick-store 1\nint a=1\nint a=1\nend 2 00000000\n", out, &why));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(why, "duplicate key");
}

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
    // The flush failed before the real file was touched, so a fresh read still finds the earlier
    // value.
    EXPECT_EQ(KeyValueStore(path_).getInt("kept"), 1);
    fs::remove(path_ + ".tmp");
    // The failed attempt must leave the value marked as unsaved. Otherwise this flush would see
    // nothing to do and the value would never reach the disk.
    EXPECT_TRUE(s.flush());
    EXPECT_EQ(KeyValueStore(path_).getInt("unsaved"), 2);
}

TEST_F(StoreTest, FlushCreatesMissingFolders) {
    // Two levels are missing here, so creating only the last folder would not be enough.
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
    writeBytes("marker");  // had the second flush written, the marker would be gone
    // Reports success without writing: true means that nothing is left unsaved. The store goes by
    // its own changes and does not notice that the file's contents were replaced.
    ASSERT_TRUE(s.flush());
    std::ifstream in(path_);
    std::string first;
    in >> first;
    EXPECT_EQ(first, "marker");
    s.setInt("k", 2);
    ASSERT_TRUE(s.flush());
    EXPECT_EQ(KeyValueStore(path_).getInt("k"), 2);
    std::filesystem::remove(path_);
    // No value has changed since the last flush, so the missing file alone must cause this write,
    // and the contents come from memory.
    ASSERT_TRUE(s.flush());
    EXPECT_EQ(KeyValueStore(path_).getInt("k"), 2);
}
