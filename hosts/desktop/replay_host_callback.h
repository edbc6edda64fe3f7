// A replay's `host` line, as the host would call back: traced as `host.callback`, then handed
// to the game through the host bridge. Shared by every host that plays replays.
#pragma once
#include <string>

namespace runner {

void deliverHostCallback(const std::string& name, const std::string& arg);

}  // namespace runner
