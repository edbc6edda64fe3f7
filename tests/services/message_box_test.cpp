/*
 * Checks that a message box goes to the installed presenter, and becomes a single log line while
 * none is set.
 */
#include "engine/core/log.h"
#include "engine/services/message_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(MessageBox, GoesToThePresenterOrElseToOneLogLine) {
    std::vector<std::string> logs;
    sk::setLogToStderr(false);
    sk::setLogSink([&](const std::string& l) { logs.push_back(l); });

    sk::messageBox("AdColony ad Available", "AdColony ad Available");
    EXPECT_EQ(logs, std::vector<std::string>{"[messagebox] AdColony ad Available: AdColony ad Available"});

    std::vector<std::pair<std::string, std::string>> shown;
    sk::setMessageBoxPresenter([&](const std::string& title, const std::string& text) { shown.emplace_back(title, text); });
    // The call takes text before title, whereas the presenter receives title first.
    sk::messageBox("text", "title");
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, std::string>>{{"title", "text"}}));
    EXPECT_EQ(logs.size(), 1u);

    sk::setMessageBoxPresenter(nullptr);
    sk::messageBox("b", "a");
    EXPECT_EQ(logs.back(), "[messagebox] a: b");
    // The sink captures logs by reference, so it has to go before that vector does.
    sk::setLogSink(nullptr);
    sk::setLogToStderr(true);
}
