// bramblewick: the desktop runner (see runner_app.h and README.md, "Running").
#include "hosts/desktop/options.h"
#include "hosts/desktop/runner_app.h"

#include <cstdio>
#include <string>
#include <vector>

// Parses the arguments, then lets the runner's result be the exit code. Bad arguments exit with 2
// and usage on stderr, even beside --help; help alone exits with 0.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    runner::Options options;
    std::string error;
    if (!runner::parseOptions(args, options, error)) {
        std::fprintf(stderr, "bramblewick: %s\n%s", error.c_str(), runner::usage());
        return 2;
    }
    if (options.help) {
        std::fputs(runner::usage(), stdout);
        return 0;
    }
    return runner::run(options);
}
