// Reader for XML property lists as particle-designer tools write them: a <plist> holding one
// <dict> of scalar values. Every value element of the format is accepted; numbers may be written
// as <real> or <integer> for any key (an empty element reads as 0), <true/>/<false/> read as 1/0.
// Nested <dict> and <array> values are recorded by kind only, because emitter files never need
// their contents. Binary property lists ("bplist") are refused with a log line rather than
// misread as XML. The reader never throws and never recurses on input, so a hostile file can only
// fail, not hang or overflow the stack; its size and number of entries are bounded (below).
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace sk {

struct PlistValue {
    enum class Kind { String, Number, Bool, Data, Date, Dict, Array };
    Kind kind = Kind::String;
    std::string text;    ///< string, data (base64 text) and date contents
    double number = 0;   ///< numbers and bools
    bool numberValid = true;  ///< false for a <real>/<integer> whose text is not a number
};

using PlistDict = std::map<std::string, PlistValue>;

/// A particle description is a few kilobytes, a few hundred with its texture embedded, and has
/// about 65 keys: files far beyond that are refused before any parsing (bytes) or as soon as
/// the walk passes the bound (entries), so a hostile file costs little time and memory.
constexpr size_t kMaxPlistBytes = 4u << 20;
constexpr size_t kMaxPlistEntries = 1000;

/// Reads the top-level dictionary of an XML plist. `name` is only used in log lines
/// ("[particles] <name>: ..."). nullopt with one log line when the bytes are not one.
std::optional<PlistDict> readPlistDict(const uint8_t* data, size_t size, const std::string& name);

/// Parses a plist number ("12", "-3.5", "1e-3", "  7 "); empty text is 0. nullopt when it is
/// not a number.
std::optional<double> parsePlistNumber(const std::string& text);

}  // namespace sk
