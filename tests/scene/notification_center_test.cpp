// Engine notifications: observers of a name run in the order they registered, each post writes a
// "notify" trace line, and observers may come and go while a post runs.
#include "engine/core/trace.h"
#include "engine/runtime/notification_center.h"

#include <gtest/gtest.h>

using namespace sk;

TEST(NotificationCenter, ObserversRunInOrderAndMayChangeTheListWhileCalled) {
    std::vector<std::string> traced;
    trace::setSink([&](const char* kind, const std::string& fields) { traced.push_back(std::string(kind) + " " + fields); });
    NotificationCenter c;
    std::vector<std::string> calls;
    int owner = 0, other = 0;
    int second = 0;
    c.addObserver("a", [&] {
        calls.push_back("first");
        c.removeObserver(second);                                 // removed before its turn: skipped
        c.addObserver("a", [&] { calls.push_back("late"); });     // added during the post: next post
    }, &owner);
    second = c.addObserver("a", [&] { calls.push_back("second"); });
    c.addObserver("a", [&] { calls.push_back("third"); c.removeObservers(&other); }, &other);
    c.addObserver("b", [&] { calls.push_back("b"); });

    c.post("a");
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));
    calls.clear();
    c.removeObservers(&owner);
    c.post("a");
    EXPECT_EQ(calls, (std::vector<std::string>{"late"}));
    c.post("nobody listens");
    EXPECT_EQ(traced, (std::vector<std::string>{"notify name=\"a\"", "notify name=\"a\"", "notify name=\"nobody listens\""}));
    trace::setSink(nullptr);
}
