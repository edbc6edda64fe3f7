// Runs the inspect tool as artists do, on a good file of each kind and on broken ones, and reads
// its exit status, summary and reason.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs the inspect tool as a child process and compares what it prints and returns with expected
// texts. A test passes an argument list to inspect(), which builds a shell command, sends the two
// output streams to files and returns them with the exit status in a ToolRun. The tests rest on
// three statuses: 0 for success, 1 when a file fails, 2 when no argument is given. Calls within a
// process share one scratch folder, made and removed by the call, so they must run one after
// another.
struct ToolRun {
    // Stays -1 unless the tool exits normally, so it can't match an expected 0, 1 or 2.
    int status = -1;
    std::string out, err;
};

// A file that cannot be opened reads as empty text.
std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Arguments are wrapped in single quotes, so spaces are fine but a single quote inside one would
// end it early. An argument must not be empty, because front() is called on it.
ToolRun inspect(const std::vector<std::string>& files) {
#ifndef SK_INSPECT_BIN
    // ADD_FAILURE lets the function go on to return a value, which an ASSERT macro could not do
    // here.
    ADD_FAILURE() << "the inspect tool is not part of this build";
    return {};
#else
    // The process id keeps test processes running side by side out of each other's folder.
    auto dir = std::filesystem::temp_directory_path() / ("inspect_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // SK_EMULATOR goes in unquoted and without a space after it, so a non-empty prefix has to
    // bring its own.
    std::string cmd = std::string(SK_EMULATOR) + "'" + SK_INSPECT_BIN + "'";
    // Fixture names ("inspect/robot.json") are found in the fixtures folder; options and
    // absolute paths pass as they are.
    for (auto& f : files)
        cmd += " '" + (f.front() == '/' || f.find('/') == std::string::npos ? f : std::string(SK_TEST_FIXTURES) + "/" + f) + "'";
    cmd += " >'" + (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
    int raw = std::system(cmd.c_str());
    ToolRun r;
    // system() returns a wait status, not the exit code: on Linux exit code 1 arrives as 256 and
    // has to be unpacked.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = slurp(dir / "out");
    r.err = slurp(dir / "err");
    std::filesystem::remove_all(dir);
    return r;
#endif
}

}  // namespace

TEST(Inspect, DescribesAGoodFileOfEachKind) {
    struct Case { std::vector<std::string> args; std::vector<std::string> expect; };
    const Case cases[] = {
        {{"particles/spark.png"}, {"picture spark.png: 8x8", "fully opaque"}},
        {{"particles/gravity.plist"},
         {"particles gravity.plist: gravity mode, named sparks & dust", "capacity 50, emission 100 per second",
          "duration endless", "gravity (1.5, -200)", "drawn premultiplied as (ONE, ONE_MINUS_SRC_ALPHA)",
          "texture \"spark.png\" 8x8, from its own file"}},
        {{"particles/radius.plist"},
         {"radius mode", "duration 2.5 s", "radius 100 ± 5 -> 10 ± 1", "position type grouped",
          "texture \"star_embedded.png\" 4x2, embedded in the file"}},
        {{"inspect/robot.json"},
         {"bones: 4", "arm <- root", "slots: 2", "wave 1.000 s", "idle 2.000 s", "page picture robot.png: 64x32"}},
        {{"inspect/robot.json", "inspect/robot.atlas"}, {"atlas robot.atlas: 1 page(s), 2 region(s)"}},
        // What the runtime does not play is named, one line per feature, and still exits 0.
        {{"inspect/physics.json", "inspect/robot.atlas"},
         {"cannot play: physics constraint\n", "cannot play: physics timelines\n", "wag 0.500 s"}},
        {{"inspect/voice.mp3"}, {"sound voice.mp3: 0.209 s, 836 bytes"}},
        {{"inspect/store.txt"},
         {"store store.txt: 4 key(s)", "bool Ad_Gravity_Bottom = true", "float AdScaleRatio = 0.75",
          "int SpineIndex = 3", "text greeting = \"hello\\nworld\""}},
    };
    for (const Case& c : cases) {
        ToolRun r = inspect(c.args);
        EXPECT_EQ(r.status, 0) << c.args[0] << "\n" << r.err;
        // Unsupported features are expected in out, so naming them must leave the error stream
        // empty.
        EXPECT_EQ(r.err, "") << c.args[0];
        // Fragments may appear anywhere and in any order.
        for (auto& e : c.expect) EXPECT_NE(r.out.find(e), std::string::npos) << c.args[0] << ": " << e << "\n" << r.out;
    }
}

TEST(Inspect, ExitsNonZeroWithTheReason) {
    struct Case { std::string file; std::string reason; };
    const Case cases[] = {
        {"inspect/broken.png", "inspect/broken.png: [png]"},
        {"inspect/broken.plist", "not an XML property list"},
        {"particles/missing_texture.plist", "texture \"nothing_here.png\" cannot be loaded"},
        {"inspect/broken.json", "cannot read skeleton"},
        {"inspect/lost_page.json", "atlas page \"robot_gone.png\" cannot be read: there is no such file"},
        {"inspect/broken_store.txt", "not a valid store file: checksum mismatch"},
        {"inspect/not_audio.mp3", "no MP3 audio frames"},
        {"inspect/no_such_file.png", "cannot read the file: there is no such file"},
    };
    for (const Case& c : cases) {
        ToolRun r = inspect({c.file});
        EXPECT_EQ(r.status, 1) << c.file;
        // A failed file must not leave a partial description on standard output.
        EXPECT_EQ(r.out, "") << c.file;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.file << "\n" << r.err;
    }
    // One bad file among good ones: the good ones are still described, the status says failure.
    ToolRun mixed = inspect({"particles/spark.png", "inspect/broken.png", "inspect/voice.mp3"});
    // The broken picture stands in the middle, so finding voice.mp3 proves the tool carries on
    // after a failure.
    EXPECT_EQ(mixed.status, 1);
    EXPECT_NE(mixed.out.find("picture spark.png"), std::string::npos);
    EXPECT_NE(mixed.out.find("sound voice.mp3"), std::string::npos);
    EXPECT_EQ(inspect({}).status, 2);
}

// What is no readable file is refused by its type before anything opens it for reading (a FIFO
// would wait for a writer for ever), with the reason and exit status 1.
TEST(Inspect, WhatIsNoReadableFileIsRefusedWithTheReason) {
    // The prefix differs from the one in inspect(), which deletes its own folder after every run
    // and would take these files along.
    const auto dir = std::filesystem::temp_directory_path() / ("inspect_nofile_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "folder.png");
    ASSERT_EQ(::mkfifo((dir / "fifo.mp3").c_str(), 0600), 0);
    // This opens normally but reading at offset 0 fails, as address zero is not mapped, so the
    // read error itself is tested.
    std::filesystem::create_symlink("/proc/self/mem", dir / "unreadable.json");
    struct Case { std::string file, reason; };
    const Case cases[] = {
        {"folder.png", "folder.png: cannot read the file: it is a directory"},
        {"fifo.mp3", "fifo.mp3: cannot read the file: it is a FIFO"},
        {"unreadable.json", "unreadable.json: cannot read the file: input/output error"},
    };
    for (const Case& c : cases) {
        ToolRun r = inspect({(dir / c.file).string()});
        EXPECT_EQ(r.status, 1) << c.file;
        EXPECT_EQ(r.out, "") << c.file;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.file << "\n" << r.err;
    }
    // Drawing a skeleton whose JSON is a folder (its atlas is good).
    std::filesystem::create_directories(dir / "robot.json");
    // With a good atlas beside it, the folder is the one possible cause of failure.
    std::filesystem::copy_file(std::string(SK_TEST_FIXTURES) + "/inspect/robot.atlas", dir / "robot.atlas");
    ToolRun r = inspect({"--render", (dir / "out.png").string(), (dir / "robot.json").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("robot.json: cannot read the file: it is a directory"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.png"));
    std::filesystem::remove_all(dir);
}

TEST(Inspect, RendersAPosedSkeletonToAPicture) {
    // Kept outside the scratch folder of inspect(), which is gone when the call returns.
    auto out = std::filesystem::temp_directory_path() / ("inspect_render_" + std::to_string(::getpid()) + ".png");
    ToolRun r = inspect({"--render", out.string(), "--anim", "wave", "--at", "0,0.5", "inspect/robot.json"});
    // Must come before the status check, so a machine without GL skips the test.
    if (r.err.find("no headless GL") != std::string::npos) GTEST_SKIP() << r.err;
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream png(out, std::ios::binary);
    // Zero-filled, so a missing or short file fails the comparison below.
    char magic[8] = {};
    png.read(magic, 8);
    // Byte 0 of a PNG signature is 0x89; the letters are bytes 1 to 3.
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    std::filesystem::remove(out);
    ToolRun bad = inspect({"--render", out.string(), "--anim", "ghost", "inspect/robot.json"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("no animation named 'ghost'"), std::string::npos) << bad.err;
}
