/*
 * Converts between the engine's UTF-8 strings and Java's UTF-16, one code point at a time. Text
 * crosses JNI as UTF-16 units because JNI's own UTF functions use a modified UTF-8 that encodes
 * U+0000 and characters above U+FFFF differently. Lone surrogates coming from Java turn into
 * U+FFFD.
 */
#include "engine/platform/jni/java_text.h"

#include <vector>

namespace sk::jni {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The lead byte carries the length and the top bits, later bytes six bits each: U+20AC becomes E2
// 82 AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

bool isHigh(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLow(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// One code point from UTF-8 at s[i]; advances i past it (one byte for a malformed start).
char32_t nextCodePoint(const std::string& s, size_t& i) {
    // Plain char may be signed, which would break the comparisons with 0x80 and above.
    auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char lead = b(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    int len = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    if (len == 0 || i + len > s.size()) {
        ++i;
        return kReplacement;
    }
    // Keeps the payload bits of the lead byte: mask 0x1F for 2 bytes, 0x0F for 3, 0x07 for 4. E2
    // 82 AC goes 0x2, 0x82, 0x20AC.
    char32_t c = lead & (0xFF >> (len + 1));
    for (int k = 1; k < len; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) {
            // Skips only the lead, so the bytes after it are read afresh: E2 41 42 gives U+FFFD,
            // A, B.
            ++i;
            return kReplacement;
        }
        c = (c << 6) | (b(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static const char32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    // E0 80 80, for example, decodes to 0, below the 3-byte minimum of 0x800.
    if (c < minimum[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += len;
    return c;
}

}  // namespace

std::string utf16ToUtf8(const char16_t* s, size_t n) {
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        char32_t c = s[i];
        if (isHigh(c) && i + 1 < n && isLow(s[i + 1])) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00);
            ++i;
        } else if (isHigh(c) || isLow(c)) {
            c = kReplacement;
        }
        appendUtf8(out, c);
    }
    return out;
}

std::u16string utf8ToUtf16(const std::string& s) {
    std::u16string out;
    // Enough for the whole result: no code point takes more UTF-16 units than UTF-8 bytes.
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        char32_t c = nextCodePoint(s, i);
        if (c >= 0x10000) {
            // The reverse split: 0x1F600 leaves 0xF600, whose top bits 0x3D give D83D and low bits
            // 0x200 give DE00.
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

std::string toString(JNIEnv* e, jstring s) {
    if (!e || !s) return {};
    jsize n = e->GetStringLength(s);
    std::vector<jchar> units(static_cast<size_t>(n));
    if (n > 0) e->GetStringRegion(s, 0, n, units.data());
    if (e->ExceptionCheck()) {
        e->ExceptionClear();
        return {};
    }
    static_assert(sizeof(jchar) == sizeof(char16_t));
    return utf16ToUtf8(reinterpret_cast<const char16_t*>(units.data()), units.size());
}

jstring newString(JNIEnv* e, const std::string& s) {
    if (!e) return nullptr;
    std::u16string units = utf8ToUtf16(s);
    // The length is passed explicitly, so embedded zero characters survive. The caller gets a
    // local reference to release, or null with the exception already cleared.
    jstring js = e->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
    if (!js && e->ExceptionCheck()) e->ExceptionClear();
    return js;
}

}  // namespace sk::jni
