/*
 * Turns XML property-list bytes into a flat map from key to value. readPlistDict filters the input
 * with cheap checks first, lets pugixml build the tree, then walks the dictionary's children as
 * key and value pairs, giving each value element to readValue, which uses parsePlistNumber for
 * numeric ones. A malformed structure rejects the whole file with one log line, while a number
 * that doesn't parse only marks its own entry, leaving the caller to decide.
 */
#include "engine/particles/plist_reader.h"
#include "engine/core/log.h"
#include "engine/core/number_text.h"

#include <pugixml.hpp>

#include <cstring>

namespace sk {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Chooses the kind from the element's tag. Dictionaries and arrays keep no text and are not
// descended into, so nesting depth costs nothing here; an unknown tag gives nullopt.
std::optional<PlistValue> readValue(const pugi::xml_node& el) {
    PlistValue v;
    const char* tag = el.name();
    if (std::strcmp(tag, "string") == 0) {
        v.kind = PlistValue::Kind::String;
        v.text = el.text().get();
    } else if (std::strcmp(tag, "real") == 0 || std::strcmp(tag, "integer") == 0) {
        v.kind = PlistValue::Kind::Number;
        v.text = el.text().get();
        auto n = parsePlistNumber(v.text);
        // Bad text doesn't fail the read: number becomes 0 and only this flag tells it from a real
        // 0.
        v.numberValid = n.has_value();
        v.number = n.value_or(0);
    } else if (std::strcmp(tag, "true") == 0 || std::strcmp(tag, "false") == 0) {
        v.kind = PlistValue::Kind::Bool;
        v.number = tag[0] == 't' ? 1 : 0;
    } else if (std::strcmp(tag, "data") == 0) {
        v.kind = PlistValue::Kind::Data;
        v.text = el.text().get();
    } else if (std::strcmp(tag, "date") == 0) {
        v.kind = PlistValue::Kind::Date;
        v.text = el.text().get();
    } else if (std::strcmp(tag, "dict") == 0) {
        v.kind = PlistValue::Kind::Dict;
    } else if (std::strcmp(tag, "array") == 0) {
        v.kind = PlistValue::Kind::Array;
    } else {
        return std::nullopt;
    }
    return v;
}

}  // namespace

std::optional<double> parsePlistNumber(const std::string& text) {
    const char* b = text.data();
    const char* e = b + text.size();
    while (b < e && isSpace(*b)) ++b;
    while (e > b && isSpace(e[-1])) --e;
    if (b == e) return 0.0;
    if (*b == '+') ++b;  // from_chars takes no leading plus; the plist grammar allows one
    double v = 0;
    auto [p, ec] = fromChars(b, e, v);
    // Parsing must consume all the trimmed text, so "12px" is refused although 12 was read.
    if (ec != std::errc() || p != e) return std::nullopt;
    return v;
}

std::optional<PlistDict> readPlistDict(const uint8_t* data, size_t size, const std::string& name) {
    if (!data || size == 0) {
        log("[particles] %s: empty file", name.c_str());
        return std::nullopt;
    }
    // Tested before the size cap, so a large binary list still gets the message that explains it.
    if (size >= 6 && std::memcmp(data, "bplist", 6) == 0) {
        log("[particles] %s: binary property list is not supported; save it as XML", name.c_str());
        return std::nullopt;
    }
    if (size > kMaxPlistBytes) {
        log("[particles] %s: %zu bytes is far more than a particle description (at most %zu)", name.c_str(), size,
            kMaxPlistBytes);
        return std::nullopt;
    }
    pugi::xml_document doc;
    pugi::xml_parse_result res = doc.load_buffer(data, size, pugi::parse_default, pugi::encoding_auto);
    if (!res) {
        log("[particles] %s: not an XML property list (%s at byte %lld)", name.c_str(), res.description(),
            (long long)res.offset);
        return std::nullopt;
    }
    pugi::xml_node root = doc.child("plist");
    // A document whose root is a bare <dict>, with no <plist> around it, is accepted too.
    pugi::xml_node dict = root ? root.child("dict") : doc.child("dict");
    if (!dict) {
        log("[particles] %s: no <dict> inside <plist>", name.c_str());
        return std::nullopt;
    }
    PlistDict out;
    size_t entries = 0;
    for (pugi::xml_node el = dict.first_child(); el; el = el.next_sibling()) {
        if (el.type() != pugi::node_element) continue;
        // Counts pairs, not elements: the bound itself passes and the next pair fails.
        if (++entries > kMaxPlistEntries) {
            log("[particles] %s: more than %zu entries, far more than a particle description", name.c_str(),
                kMaxPlistEntries);
            return std::nullopt;
        }
        if (std::strcmp(el.name(), "key") != 0) {
            log("[particles] %s: <%s> where a <key> was expected", name.c_str(), el.name());
            return std::nullopt;
        }
        std::string key = el.text().get();
        pugi::xml_node valueEl = el.next_sibling();
        while (valueEl && valueEl.type() != pugi::node_element) valueEl = valueEl.next_sibling();
        if (!valueEl) {
            log("[particles] %s: key \"%s\" has no value", name.c_str(), key.c_str());
            return std::nullopt;
        }
        auto v = readValue(valueEl);
        if (!v) {
            log("[particles] %s: key \"%s\" has an unknown value element <%s>", name.c_str(), key.c_str(),
                valueEl.name());
            return std::nullopt;
        }
        // A repeated key overwrites the earlier value, so the last one wins.
        out[key] = std::move(*v);
        // Leaves the cursor on the value, so the loop's own step moves on to the next key.
        el = valueEl;
    }
    return out;
}

}  // namespace sk
