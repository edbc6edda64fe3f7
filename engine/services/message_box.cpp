#include "engine/services/message_box.h"
#include "engine/core/log.h"

#include <mutex>

namespace sk {

namespace {
std::mutex g_mutex;
MessageBoxPresenter g_presenter;
}  // namespace

void messageBox(const std::string& text, const std::string& title) {
    MessageBoxPresenter presenter;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        presenter = g_presenter;
    }
    // Called outside the lock so a presenter may replace itself.
    if (presenter) presenter(title, text);
    else log("[messagebox] %s: %s", title.c_str(), text.c_str());
}

void setMessageBoxPresenter(MessageBoxPresenter presenter) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_presenter = std::move(presenter);
}

}  // namespace sk
