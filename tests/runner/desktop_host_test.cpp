// The desktop host: every request is answered and logged; the share sheet names the saved
// picture and reports the share as done on the next frame, not inside the request.
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/platform/desktop/desktop_host.h"
#include "engine/platform/host/host_bridge.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Installs the host, a log sink and a callback in process-wide slots, so that a request made
// through sk::host::call reaches this object and its effects land in the fields below.
struct DesktopHostTest : ::testing::Test {
    sk::desktop::DesktopHost host;
    std::vector<std::string> logged;
    int shareDone = 0;
    std::string dir;

    void SetUp() override {
        char tmpl[] = "/tmp/desktop-host-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        sk::files::setWritableDir(dir);
        sk::setLogToStderr(false);
        // The sink and the callback both capture this fixture. TearDown has to replace them, or a
        // later log line would write into a destroyed vector.
        sk::setLogSink([this](const std::string& l) { logged.push_back(l); });
        sk::host::bindEngineThread();
        sk::host::Callbacks cb;
        cb.shareDone = [this] { ++shareDone; };
        sk::host::setCallbacks(cb);
        sk::host::setCurrentHost(&host);
    }
    void TearDown() override {
        // The bridge holds a plain pointer to the host member, so it is cleared before the fixture
        // goes away.
        sk::host::setCurrentHost(nullptr);
        sk::host::setCallbacks({});
        sk::setLogSink(nullptr);
        sk::setLogToStderr(true);
        std::filesystem::remove_all(dir);
    }
    void share() {
        auto r = sk::host::call("com/hollowmint/stagekit/jni/AndroidJNI", "SaveImageAndroidJNI", "(Ljava/lang/String;)V",
                                {std::string("Image_Save.png")});
        EXPECT_TRUE(r.found);
    }
};

TEST_F(DesktopHostTest, EveryRequestIsAnsweredAndLogged) {
    auto r = sk::host::call("com/tovanix/bramblewick/bramblewick", "showMore", "()Lcom/tovanix/bramblewick/bramblewick;");
    EXPECT_TRUE(r.found);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0], "[host] com/tovanix/bramblewick/bramblewick.showMore ()Lcom/tovanix/bramblewick/bramblewick; []");
    // A pump after an ordinary request must not fire the share callback.
    host.pump();
    EXPECT_EQ(shareDone, 0);  // only a share is answered with a callback
}

TEST_F(DesktopHostTest, ShareSheetNamesThePictureAndReportsDoneOnTheNextFrame) {
    // The content is no real PNG; the share sheet is expected to name the file all the same.
    std::ofstream(dir + "/Image_Save.png") << "png";
    share();
    const std::string path = dir + "/Image_Save.png";
    EXPECT_EQ(host.lastSharedPath(), path);
    // The first line records the request itself, the second the share sheet.
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[1], "[host] share sheet: " + path);
    EXPECT_EQ(shareDone, 0);
    host.pump();
    EXPECT_EQ(shareDone, 1);
    // The pending report is used up by the first pump, so a second one leaves the count at 1.
    host.pump();
    EXPECT_EQ(shareDone, 1);
}

TEST_F(DesktopHostTest, ShareSheetSaysWhenThePictureIsMissing) {
    share();
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[1], "[host] share sheet: " + dir + "/Image_Save.png is missing");
}

}  // namespace
