// The runner's --help and the README's flag table name the same flags, and every flag the help
// names is one the parser takes.
#include "hosts/desktop/options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

std::set<std::string> flagsIn(const std::string& text) {
    std::set<std::string> out;
    std::regex flag("--[a-z][a-z-]*|(^|[ ,`])-h\\b");
    for (std::sregex_iterator it(text.begin(), text.end(), flag), end; it != end; ++it) {
        std::string f = it->str();
        out.insert(f.substr(f.find('-')));
    }
    return out;
}

// The first column of the table under "| flag |" in README.md, "Running".
std::string readmeFlagColumn() {
    std::ifstream in(SK_SOURCE_DIR "/README.md");
    std::string line, column;
    bool inTable = false;
    while (std::getline(in, line)) {
        if (line.rfind("| flag |", 0) == 0) {
            inTable = true;
        } else if (inTable) {
            if (line.empty() || line[0] != '|') break;
            column += line.substr(0, line.find(" | ", 1)) + "\n";
        }
    }
    return column;
}

// Each line of the help that starts with a flag gives that flag's name and value.
std::string helpFlagColumn() {
    std::istringstream in(runner::usage());
    std::string line, column;
    while (std::getline(in, line))
        if (line.rfind("  -", 0) == 0) column += line.substr(0, 28) + "\n";
    return column;
}

TEST(HelpText, NamesTheReadmeFlags) {
    std::string readme = readmeFlagColumn();
    ASSERT_FALSE(readme.empty()) << "no flag table in README.md";
    EXPECT_EQ(flagsIn(helpFlagColumn()), flagsIn(readme)) << "--help:\n" << runner::usage() << "README:\n" << readme;
}

TEST(HelpText, EveryFlagItNamesIsTaken) {
    for (const std::string& f : flagsIn(helpFlagColumn())) {
        runner::Options o;
        std::string error;
        runner::parseOptions({f}, o, error);
        EXPECT_NE(error, "unknown argument '" + f + "'");
    }
}

}  // namespace
