// The native message box: a title and a text shown to the player without ever blocking the
// frame loop. The call hands the message to a presenter and returns at once; the presenter must
// not block either (the desktop runner draws an overlay, tests record the messages). With no
// presenter set, the message becomes one "[messagebox]" log line.
//
// Not done here: buttons, answers or a modal wait; the game only shows notices.
#pragma once
#include <functional>
#include <string>

namespace sk {

using MessageBoxPresenter = std::function<void(const std::string& title, const std::string& text)>;

/// Shows a notice; returns at once.
void messageBox(const std::string& text, const std::string& title);
/// Replaces the presenter; nullptr restores the log line.
void setMessageBoxPresenter(MessageBoxPresenter presenter);

}  // namespace sk
