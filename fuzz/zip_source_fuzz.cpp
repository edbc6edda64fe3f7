// Fuzzes the zip asset source on damaged archives: any bytes as the package either give no
// assets (with one log line) or an index whose every entry reads as its bytes or as damaged,
// never a crash, a hang or a read past what the directory promised.
// fuzz-sources: engine/core/zip_asset_source.cpp engine/core/folder_asset_source.cpp engine/core/files.cpp engine/core/log.cpp engine/core/trace.cpp
// fuzz-libs: -lminizip -lz
#include "engine/core/log.h"
#include "engine/core/zip_asset_source.h"

#include <minizip/unzip.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (sk::setLogToStderr(false), true);
    (void)quiet;
    static const std::string path = "/tmp/zip_source_fuzz." + std::to_string(getpid()) + ".zip";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    auto source = sk::files::zipSource(path);
    // The names the archive's directory holds, as minizip lists them, asked of the source.
    std::vector<std::string> names{"missing.png"};
    if (unzFile z = unzOpen64(path.c_str())) {
        int rc = unzGoToFirstFile(z);
        for (int n = 0; rc == UNZ_OK && n < 64; ++n) {
            char name[256];
            unz_file_info64 info{};
            if (unzGetCurrentFileInfo64(z, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
            std::string s(name);
            if (s.rfind("assets/", 0) == 0) names.push_back(s.substr(7));
            rc = unzGoToNextFile(z);
        }
        unzClose(z);
    }
    for (const auto& n : names) {
        std::vector<uint8_t> out;
        std::string why;
        auto r = source->read(n, out, why);
        if (r != sk::files::AssetSource::Result::Ok && !out.empty()) __builtin_trap();  // a failed read gives no bytes
        if (r == sk::files::AssetSource::Result::Damaged && why.empty()) __builtin_trap();  // damage says what
        (void)source->exists(n);
    }
    return 0;
}
