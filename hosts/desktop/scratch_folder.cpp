/*
 * Makes a private folder with mkdtemp, hands it out as an owning object, and deletes the whole
 * tree in the destructor.
 */
#include "hosts/desktop/scratch_folder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include <stdlib.h>

namespace runner {

std::unique_ptr<ScratchFolder> ScratchFolder::create(std::string& error) {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / "bramblewick-data-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) {
        error = "cannot make a writable folder under " + base.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<ScratchFolder>(new ScratchFolder(name.data()));
}

ScratchFolder::~ScratchFolder() {
    // With an error_code, a failed removal is ignored rather than thrown from the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace runner
