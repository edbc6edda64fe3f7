#include "engine/core/number_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace sk {

namespace {

// Decimal digits d1 d2 ... dn (no leading zero) times 10^(exp10 - n + 1).
struct Decimal {
    char digits[16];
    int count = 0;
    int exp10 = 0;
};

bool readsBack(const Decimal& d, float f) {
    char text[40];
    std::snprintf(text, sizeof text, "%.*se%d", d.count, d.digits, d.exp10 - d.count + 1);
    return std::strtof(text, nullptr) == f;
}

// The P-digit decimal nearest to f (printf rounds exactly, ties to even).
Decimal nearest(float f, int p) {
    char text[40];
    std::snprintf(text, sizeof text, "%.*e", p - 1, (double)f);
    Decimal d;
    const char* s = text;
    for (; *s && *s != 'e'; ++s)
        if (*s >= '0' && *s <= '9') d.digits[d.count++] = *s;
    d.digits[d.count] = 0;
    d.exp10 = std::atoi(s + 1);
    return d;
}

// The P-digit decimal one step away from d (up or down), keeping P digits.
Decimal neighbour(Decimal d, bool up) {
    int i = d.count - 1;
    if (up) {
        while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
        if (i < 0) {
            d.digits[0] = '1';
            ++d.exp10;
        } else {
            ++d.digits[i];
        }
    } else {
        while (i >= 0 && d.digits[i] == '0') d.digits[i--] = '9';
        if (i == 0 && d.digits[0] == '1' && d.count > 1) {
            // 1000 -> 0999: one digit fewer; 9999 at the next lower power keeps P digits.
            d.digits[0] = '9';
            --d.exp10;
        } else if (i >= 0) {
            --d.digits[i];
        }
    }
    return d;
}

// Shortest digits that read back to f; among those, the nearest to f. The nearest P-digit
// decimal is tried first; just above a power of two the interval that rounds back is lopsided,
// so the P-digit decimal on the other side of f can read back where the nearest does not.
Decimal shortest(float f) {
    for (int p = 1; p < 9; ++p) {
        Decimal d = nearest(f, p);
        if (readsBack(d, f)) return d;
        char text[40];
        std::snprintf(text, sizeof text, "%.*se%d", d.count, d.digits, d.exp10 - d.count + 1);
        Decimal other = neighbour(d, std::strtod(text, nullptr) < (double)f);
        if (readsBack(other, f)) return other;
    }
    return nearest(f, 9);  // nine digits always read back
}

std::to_chars_result put(char* first, char* last, const std::string& s) {
    if ((size_t)(last - first) < s.size()) return {last, std::errc::value_too_large};
    std::memcpy(first, s.data(), s.size());
    return {first + s.size(), std::errc()};
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool startsWithNoCase(const char* p, const char* e, const char* word) {
    for (; *word; ++word, ++p) {
        if (p == e || (*p | 0x20) != *word) return false;
    }
    return true;
}

template <class T>
std::from_chars_result parse(const char* first, const char* last, T& out) {
    const char* p = first;
    bool negative = p != last && *p == '-';
    if (negative) ++p;
    if (startsWithNoCase(p, last, "inf")) {
        p += startsWithNoCase(p, last, "infinity") ? 8 : 3;
        out = negative ? -INFINITY : INFINITY;
        return {p, std::errc()};
    }
    if (startsWithNoCase(p, last, "nan")) {
        p += 3;
        if (p != last && *p == '(') {
            const char* q = p + 1;
            while (q != last && (isDigit(*q) || ((*q | 0x20) >= 'a' && (*q | 0x20) <= 'z') || *q == '_')) ++q;
            if (q != last && *q == ')') p = q + 1;
        }
        out = negative ? -NAN : NAN;
        return {p, std::errc()};
    }
    const char* start = p;
    bool nonZero = false;
    int digits = 0;
    for (; p != last && isDigit(*p); ++p, ++digits) nonZero |= *p != '0';
    if (p != last && *p == '.') {
        ++p;
        for (; p != last && isDigit(*p); ++p, ++digits) nonZero |= *p != '0';
    }
    if (digits == 0) return {first, std::errc::invalid_argument};
    if (p != last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q != last && (*q == '+' || *q == '-')) ++q;
        if (q != last && isDigit(*q)) {
            while (q != last && isDigit(*q)) ++q;
            p = q;
        }
    }
    std::string text(negative ? "-" : "");
    text.append(start, p);
    T v;
    if constexpr (sizeof(T) == sizeof(float)) v = std::strtof(text.c_str(), nullptr);
    else v = std::strtod(text.c_str(), nullptr);
    if (std::isinf(v) || (v == 0 && nonZero)) return {p, std::errc::result_out_of_range};
    out = v;
    return {p, std::errc()};
}

}  // namespace

std::to_chars_result toChars(char* first, char* last, float f) {
    if (std::isnan(f)) return put(first, last, std::signbit(f) ? "-nan" : "nan");
    if (std::isinf(f)) return put(first, last, f < 0 ? "-inf" : "inf");
    std::string sign = std::signbit(f) ? "-" : "";
    if (f == 0) return put(first, last, sign + "0");

    Decimal d = shortest(std::fabs(f));
    int n = d.count, e = d.exp10;
    std::string sci = sign + d.digits[0];
    if (n > 1) sci += '.' + std::string(d.digits + 1, n - 1);
    char exp[8];
    std::snprintf(exp, sizeof exp, "e%c%02d", e < 0 ? '-' : '+', e < 0 ? -e : e);
    sci += exp;

    // Fixed length: an integer prints all its digits; otherwise the digits with a point placed.
    size_t fixedLength = sign.size() + (e >= n - 1 ? (size_t)e + 1 : e >= 0 ? (size_t)n + 1 : (size_t)(n + 1 - e));
    if (fixedLength > sci.size()) return put(first, last, sci);

    std::string fixed;
    if (e >= n - 1) {
        // An integer: its exact value, which past 2^24 is not the shortest digits padded with zeros.
        char text[48];
        std::snprintf(text, sizeof text, "%.0f", (double)f);  // carries the sign
        fixed = text;
    } else if (e >= 0) {
        fixed = sign + std::string(d.digits, e + 1) + '.' + std::string(d.digits + e + 1, n - e - 1);
    } else {
        fixed = sign + "0." + std::string(-e - 1, '0') + std::string(d.digits, n);
    }
    return put(first, last, fixed);
}

std::from_chars_result fromChars(const char* first, const char* last, float& out) { return parse(first, last, out); }
std::from_chars_result fromChars(const char* first, const char* last, double& out) { return parse(first, last, out); }

}  // namespace sk
