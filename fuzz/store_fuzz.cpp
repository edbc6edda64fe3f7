// Fuzzes the key-value store's file reader and its round trip:
//  1. any bytes either decode or are refused, without crashing;
//  2. whatever decodes re-encodes to a file that decodes to the same entries;
//  3. the same bytes with a correct end line appended also go through 1 and 2, so the record
//     parser is reached past the checksum;
//  4. entries built from the bytes (any key and text, any number) survive encode + decode.
// fuzz-sources: engine/services/key_value_store.cpp engine/core/number_text.cpp engine/core/files.cpp engine/core/folder_asset_source.cpp engine/core/log.cpp engine/core/trace.cpp
// fuzz-libs: -lz
#include "engine/core/log.h"
#include "engine/services/key_value_store.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

using sk::KeyValueStore;

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        __builtin_printf("store_fuzz: %s\n", what);
        std::abort();
    }
}

// Splits the input into small records: type byte, key length, key, value bytes.
KeyValueStore::Entries entriesFrom(const uint8_t* data, size_t size) {
    KeyValueStore::Entries e;
    size_t pos = 0;
    while (pos + 2 <= size) {
        uint8_t type = data[pos] % 4, keyLen = data[pos + 1] % 16;
        pos += 2;
        if (pos + keyLen + 4 > size) break;
        std::string key(reinterpret_cast<const char*>(data + pos), keyLen);
        pos += keyLen;
        uint32_t raw;
        std::memcpy(&raw, data + pos, 4);
        pos += 4;
        float f;
        std::memcpy(&f, &raw, 4);
        switch (type) {
            case 0: e[key] = (raw & 1) != 0; break;
            case 1: e[key] = (int)raw; break;
            case 2: e[key] = f; break;
            default: {
                size_t n = std::min<size_t>(raw % 32, size - pos);
                e[key] = std::string(reinterpret_cast<const char*>(data + pos), n);
                pos += n;
            }
        }
    }
    return e;
}

// The bytes up to their last end line, sealed with the count and checksum the reader expects.
std::string sealed(std::string_view bytes) {
    size_t cut = bytes.rfind("\nend ");
    std::string body(bytes.substr(0, cut == std::string_view::npos ? bytes.size() : cut + 1));
    if (body.empty() || body.back() != '\n') body += '\n';
    size_t lines = 0;
    for (char c : body) lines += c == '\n';
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(body.data()), (uInt)body.size());
    char tail[64];
    __builtin_snprintf(tail, sizeof tail, "end %zu %08lx\n", lines > 0 ? lines - 1 : 0, crc);
    return body + tail;
}

void decodeAndRoundTrip(std::string_view bytes) {
    KeyValueStore::Entries decoded;
    if (KeyValueStore::decode(bytes, decoded)) {
        std::string again = KeyValueStore::encode(decoded);
        KeyValueStore::Entries back;
        check(KeyValueStore::decode(again, back), "re-encoded file does not decode");
        // Compare encodings, not values: NaN never equals itself.
        check(KeyValueStore::encode(back) == again, "re-encoded file decodes differently");
    } else {
        check(decoded.empty(), "refused file left entries behind");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (sk::setLogToStderr(false), true);
    (void)quiet;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    decodeAndRoundTrip(bytes);
    decodeAndRoundTrip(sealed(bytes));

    KeyValueStore::Entries built = entriesFrom(data, size);
    std::string file = KeyValueStore::encode(built);
    KeyValueStore::Entries back;
    check(KeyValueStore::decode(file, back), "encoded entries do not decode");
    check(KeyValueStore::encode(back) == file, "entries change through a round trip");
    check(back.size() == built.size(), "entries lost through a round trip");

    // A damaged file is salvaged record by record: any bytes go through without a crash, and an
    // intact file gives up none of its records.
    KeyValueStore::Entries salvaged;
    std::vector<std::string> dropped;
    KeyValueStore::salvage(bytes, salvaged, &dropped);
    check(KeyValueStore::salvage(file, salvaged, &dropped) == built.size(), "salvage lost an intact record");
    check(KeyValueStore::encode(salvaged) == file, "salvage changed an intact record");
    return 0;
}
