// Floating-point numbers as text, the same on every platform. The store writes floats with
// toChars and the store and the particle reader read numbers back with fromChars; both follow the
// rules of the standard <charconv> functions (plain to_chars: the shortest text that reads back
// to the same float, fixed or scientific, whichever is shorter, fixed on a tie; from_chars in the
// general format), so files written on one platform read the same on another, and a standard
// library without floating-point <charconv> (the browser build's) changes no byte of the store.
// It does not do hexadecimal floats, precisions or locales: text is always in the C locale.
#pragma once
#include <charconv>

namespace sk {

/// Shortest round-trip text of f ("100", "0.1", "1e+10", "123456792", "-inf", "nan").
std::to_chars_result toChars(char* first, char* last, float f);

/// Reads a number in from_chars' general grammar (no leading '+' or space; "inf", "infinity",
/// "nan", "nan(...)" in any case; an exponent only when digits follow it). Out of range (a
/// finite text that overflows, or non-zero digits that round to zero) gives result_out_of_range
/// and leaves out unchanged, as does invalid input with invalid_argument.
std::from_chars_result fromChars(const char* first, const char* last, float& out);
std::from_chars_result fromChars(const char* first, const char* last, double& out);

}  // namespace sk
