// Replay scripts: what each command expands to, and bad lines reported with their number.
#include "hosts/desktop/replay.h"

#include <gtest/gtest.h>

using runner::ReplayEvent;
using runner::ReplayScript;

namespace {

// Parses a script that is expected to be good. A failure is recorded with the parser's message but
// does not stop the caller, since the fatal ASSERT macros cannot be used in a function that
// returns a value. Callers that index the events therefore depend on the script having parsed.
ReplayScript parse(const std::string& text) {
    ReplayScript s;
    std::string error;
    EXPECT_TRUE(runner::parseReplay(text, s, error)) << error;
    return s;
}

// Reduces a script to the kinds of its events, so that one comparison checks both their number and
// their order.
std::vector<ReplayEvent::Kind> kinds(const ReplayScript& s) {
    std::vector<ReplayEvent::Kind> k;
    for (auto& e : s.events) k.push_back(e.kind);
    return k;
}

TEST(Replay, CommandsExpandToTimedEventsInOrder) {
    auto s = parse(
        "# opening\n"
        "\n"
        "0.5 tap 100 200      # the play button\n"
        "+1 back\n"
        "2 host ScaleMyView \"89\"\n"
        "2 host isAdColonyAdAvailable\n"
        "3 background\n"
        "+0.25 foreground\n"
        "4 screenshot \"out dir/shot one.png\"\n"
        "4.5 resize 1 1\n"
        "4.5 overlay\n"
        "5 close\n");
    using K = ReplayEvent;
    // Ten commands give eleven events, because the tap becomes a Down and an Up. The indexes below
    // count events, not commands.
    EXPECT_EQ(kinds(s), (std::vector<K::Kind>{K::Down, K::Up, K::Back, K::Host, K::Host, K::Background, K::Foreground,
                                              K::Screenshot, K::Resize, K::Overlay, K::Close}));
    EXPECT_DOUBLE_EQ(s.events[0].time, 0.5);
    EXPECT_EQ(s.events[0].point, sk::Vec2(100, 200));
    EXPECT_DOUBLE_EQ(s.events[1].time, 0.5 + runner::kTapLength);
    // The count starts at the tap's own time, 0.5, and not at its release, so the key comes at 0.5
    // + 1 = 1.5.
    EXPECT_DOUBLE_EQ(s.events[2].time, 1.5);  // "+1" counts from the previous command
    EXPECT_EQ(s.events[3].name, "ScaleMyView");
    EXPECT_EQ(s.events[3].arg, "89");
    EXPECT_EQ(s.events[4].arg, "");
    EXPECT_DOUBLE_EQ(s.events[6].time, 3.25);
    EXPECT_EQ(s.events[7].name, "out dir/shot one.png");
    // A resize carries its width and height in the event's point.
    EXPECT_EQ(s.events[8].point, sk::Vec2(1, 1));
    EXPECT_EQ(s.events[10].line, 12);
    // The script has no quit command; its close is enough to count as an end.
    EXPECT_TRUE(s.hasQuit());
}

TEST(Replay, DragMovesEveryFrameAndEndsOnItsLastPoint) {
    auto s = parse("1 drag 0 0 100 50 0.5\n");
    // Stops the test before the subtraction below could wrap around on a list shorter than two
    // events.
    ASSERT_GE(s.events.size(), 3u);
    EXPECT_EQ(s.events.front().kind, ReplayEvent::Down);
    EXPECT_EQ(s.events.back().kind, ReplayEvent::Up);
    EXPECT_DOUBLE_EQ(s.events.back().time, 1.5);
    EXPECT_EQ(s.events.back().point, sk::Vec2(100, 50));
    size_t moves = s.events.size() - 2;
    EXPECT_EQ(moves, 30u);  // 0.5 s at 60 moves a second
    // Runs over the moves only. The Up is left out because the last move may share its time, while
    // each move must be strictly later than the event before it.
    for (size_t i = 1; i + 1 < s.events.size(); ++i) {
        EXPECT_EQ(s.events[i].kind, ReplayEvent::Move);
        EXPECT_GT(s.events[i].time, s.events[i - 1].time);
        EXPECT_GE(s.events[i].point.x, s.events[i - 1].point.x);
    }
    EXPECT_EQ(s.events[s.events.size() - 2].point, sk::Vec2(100, 50));
}

// Rounding in t + d * k / n put a drag's last move after its up (0.2 * 12 / 12 > 0.2).
TEST(Replay, ADragsMovesNeverComeAfterItsUp) {
    // The last script has a length of 0 and must still give a Down, at least one move and an Up.
    for (const char* line : {"0 drag 189.4 420.0 189.4 360.0 0.2", "0.01 drag 0 0 5 5 0.05", "0.03 drag 1 1 2 2 0.2",
                             "0.02 drag 0 0 9 9 0.1", "1.00 drag 189.4 420.0 189.4 360.0 0.2", "0 drag 0 0 1 1 0"}) {
        SCOPED_TRACE(line);
        auto s = parse(std::string(line) + "\n");
        ASSERT_GE(s.events.size(), 3u);
        EXPECT_EQ(s.events.back().kind, ReplayEvent::Up);
        for (size_t i = 1; i + 1 < s.events.size(); ++i) EXPECT_LE(s.events[i].time, s.events.back().time);
    }
}

// A drag's moves are built up front, so its length is bounded: a minute, with a message that
// says how to write a longer press. (A million seconds once built 60 million moves.)
TEST(Replay, ADragLongerThanAMinuteIsABadLine) {
    ReplayScript s;
    std::string error;
    EXPECT_TRUE(runner::parseReplay("0 drag 10 10 20 20 60\n", s, error)) << error;
    // Exactly 60 s is still accepted: 60 s at 60 moves a second is 3600 moves, plus the Down and
    // the Up.
    EXPECT_EQ(s.events.size(), 3602u);
    for (const char* bad : {"0 drag 10 10 20 20 1000000", "0 drag 10 10 20 20 60.01", "0 drag 1 1 2 2 1e300"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(runner::parseReplay(std::string("0 tap 1 1\n") + bad + "\n", s, error));
        EXPECT_NE(error.find("line 2: drag of "), std::string::npos) << error;
        EXPECT_NE(error.find("longer than 60 s"), std::string::npos) << error;
        EXPECT_TRUE(s.events.empty());
    }
}

TEST(Replay, HoldAndPrimitiveTouches) {
    // Touches may meet at the same instant: the hold ends at 1 + 2 = 3, just when the next down
    // comes, and the tap at 4 follows the up at 4.
    auto s = parse("1 hold 10 20 2\n3 down 5 5\n3.5 move 6 6\n4 up 7 7\n4 tap 1 1\n");
    using K = ReplayEvent;
    EXPECT_EQ(kinds(s), (std::vector<K::Kind>{K::Down, K::Up, K::Down, K::Move, K::Up, K::Down, K::Up}));
    EXPECT_DOUBLE_EQ(s.events[1].time, 3.0);
}

TEST(Replay, EventsInterleaveByTimeWhileAFingerIsDown) {
    // The back key lands between the press and the release of the drag.
    auto s = parse("1 drag 0 0 10 0 1\n1.5 back\n");
    // The drag starts at 1 and ends at 2. A command's time is checked against the start of the
    // previous command, so 1.5 is accepted, and the events are then ordered by time rather than by
    // line.
    auto back = std::find_if(s.events.begin(), s.events.end(), [](auto& e) { return e.kind == ReplayEvent::Back; });
    ASSERT_NE(back, s.events.end());
    EXPECT_EQ(s.events.front().kind, ReplayEvent::Down);
    EXPECT_EQ(s.events.back().kind, ReplayEvent::Up);
}

TEST(Replay, BadLinesAreReportedWithTheirNumber) {
    struct Case {
        const char* script;
        const char* error;
    } cases[] = {
        {"1 tap 1 1\n\n3 fly 1 2\n", "line 3: unknown command 'fly'"},
        {"1 tap 1\n", "line 1: tap takes X Y (design units)"},
        {"1 tap a b\n", "line 1: tap takes X Y (design units)"},
        {"soon tap 1 1\n", "line 1: bad time 'soon'"},
        {"-1 back\n", "line 1: bad time '-1'"},
        {"2 back\n1 back\n", "line 2: time 1 goes back before the previous command"},
        {"1 back now\n", "line 1: back takes no arguments"},
        {"1 host ScaleMyView\n", "line 1: ScaleMyView takes one text argument"},
        {"1 host openShop\n", "line 1: unknown host callback 'openShop'"},
        {"1 host saveShareCallback 3\n", "line 1: saveShareCallback takes no arguments"},
        {"1 screenshot\n", "line 1: screenshot takes a file name"},
        {"1 screenshot \"a.png\n", "line 1: unterminated quoted text"},
        {"1 up 1 1\n", "line 1: 'up' without a 'down' before it"},
        {"1 down 1 1\n2 tap 3 3\n", "line 2: 'tap' while the touch from an earlier 'down' is still down"},
        {"1 hold 1 1 2\n2 tap 3 3\n", "line 2: 'tap' at 2.000000 while an earlier touch is still down"},
        {"1 resize 0 10\n", "line 1: resize takes WIDTH HEIGHT in whole pixels"},
        {"1 resize 10.5 10\n", "line 1: resize takes WIDTH HEIGHT in whole pixels"},
        {"quit\n", "line 1: expected '<time> <command> ...', got 'quit'"},
    };
    // Each expected text only has to begin the message, so the parser may add detail after it. The
    // script must also come back empty, even where good lines precede the bad one.
    for (const auto& c : cases) {
        ReplayScript s;
        std::string error;
        EXPECT_FALSE(runner::parseReplay(c.script, s, error)) << c.script;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << "script: " << c.script << "\nerror:  " << error;
        EXPECT_TRUE(s.events.empty());
    }
}

TEST(Replay, PlayerHandsOutEachEventOnceAtItsFrameBoundary) {
    runner::ReplayPlayer p(parse("0 back\n0.5 back\n0.5 quit\n"));
    // The frame reaching 1/60 s takes the event at time 0. The next call, up to 0.49, must neither
    // repeat it nor give out those at 0.5 early.
    EXPECT_EQ(p.due(1.0 / 60).size(), 1u);
    EXPECT_TRUE(p.due(0.49).empty());
    // 30 frames of 1/60 s sum to 0.5 with rounding; the boundary still counts.
    double t = 0;
    // The step is computed as a float and summed as a double, so the total carries the float's
    // rounding and need not be exactly 0.5.
    for (int i = 0; i < 30; ++i) t += 1.0f / 60.0f;
    auto due = p.due(t);
    // Both events at 0.5 come out in the same call, in script order. The size is asserted first
    // because the next line reads the second one.
    ASSERT_EQ(due.size(), 2u);
    EXPECT_EQ(due[1].kind, ReplayEvent::Quit);
    EXPECT_TRUE(p.done());
    EXPECT_TRUE(p.due(10).empty());
}

TEST(Replay, MissingFileIsReported) {
    ReplayScript s;
    std::string error;
    EXPECT_FALSE(runner::loadReplay("/nonexistent/script.txt", s, error));
    EXPECT_EQ(error, "cannot read the replay /nonexistent/script.txt: there is no such file");
}

}  // namespace
