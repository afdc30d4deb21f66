#pragma once
// Floating-point numbers to text as std::to_chars writes them, for the
// standard libraries that do not have the floating-point overloads yet
// (Emscripten's libc++ declares only the integer ones). Where the library has
// them, these forward to std::to_chars; elsewhere the fallbacks below give
// the same text, built on snprintf and strtof in the "C" locale, which is the
// only locale such a build has.

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quorbel {

// Fixed notation with `digits` decimals, rounded correctly: what printf's
// "%.*f" writes in the "C" locale.
inline std::to_chars_result fallbackToCharsFixed(char* first, char* last, double value, int digits)
{
    const int room = static_cast<int>(last - first);
    char text[400];  // any finite double with three decimals fits
    const int length = std::snprintf(text, sizeof text, "%.*f", digits, value);
    if (length < 0 || length >= static_cast<int>(sizeof text) || length > room) {
        return {last, std::errc::value_too_large};
    }
    std::memcpy(first, text, static_cast<std::size_t>(length));
    return {first + length, std::errc()};
}

// The shortest text that reads back as `value`, as std::to_chars(first, last,
// value) writes it: the fewest significant digits that round-trip, of those
// the closest to the value; then fixed or scientific notation, whichever is
// shorter, fixed on a tie; exponents of at least two digits.
inline std::to_chars_result fallbackToCharsShortest(char* first, char* last, float value)
{
    char text[64];
    int length = 0;
    if (std::isnan(value)) {
        length = std::snprintf(text, sizeof text, "%s", std::signbit(value) ? "-nan" : "nan");
    } else if (std::isinf(value)) {
        length = std::snprintf(text, sizeof text, "%s", value < 0 ? "-inf" : "inf");
    } else if (value == 0.0f) {
        length = std::snprintf(text, sizeof text, "%s", std::signbit(value) ? "-0" : "0");
    } else {
        // Significant digits and decimal exponent of the shortest decimal:
        // value = 0.d1d2...dn * 10^(exponent + 1), as "%.*e" gives them.
        char digits[16] = {};
        int digitCount = 0;
        int exponent = 0;
        for (int precision = 1; precision <= 9 && digitCount == 0; ++precision) {
            char rounded[32];
            std::snprintf(rounded, sizeof rounded, "%.*e", precision - 1, static_cast<double>(std::fabs(value)));
            // The correctly rounded candidate is the closest, ties to even, as
            // to_chars chooses. When it does not read back, a neighbour one
            // unit away in the last digit still may: next to a power of two the
            // interval that reads back is lopsided.
            const double candidate = std::strtod(rounded, nullptr);
            const double unit = std::pow(10.0, std::floor(std::log10(candidate)) - (precision - 1));
            double best = 0.0;
            bool found = false;
            // Just below a power of ten the digit before the last one changes too.
            for (const double tried : {candidate, candidate - unit, candidate + unit, candidate - unit / 10.0}) {
                char tryText[32];
                std::snprintf(tryText, sizeof tryText, "%.*e", precision - 1, tried);
                if (std::strtof(tryText, nullptr) != std::fabs(value)) continue;
                best = std::strtod(tryText, nullptr);
                found = true;
                break;
            }
            if (!found) continue;
            char chosen[32];
            std::snprintf(chosen, sizeof chosen, "%.*e", precision - 1, best);
            // chosen is "d.ddde+XX" or "de+XX".
            const char* p = chosen;
            for (; *p != 'e'; ++p) {
                if (*p != '.') digits[digitCount++] = *p;
            }
            exponent = std::atoi(p + 1);
        }
        while (digitCount > 1 && digits[digitCount - 1] == '0') --digitCount;

        char scientific[32];
        int s = 0;
        if (value < 0) scientific[s++] = '-';
        scientific[s++] = digits[0];
        if (digitCount > 1) {
            scientific[s++] = '.';
            for (int i = 1; i < digitCount; ++i) scientific[s++] = digits[i];
        }
        s += std::snprintf(scientific + s, sizeof scientific - s, "e%c%02d", exponent < 0 ? '-' : '+',
                           exponent < 0 ? -exponent : exponent);

        char fixed[64];
        int f = 0;
        if (value < 0) fixed[f++] = '-';
        if (exponent < 0) {
            fixed[f++] = '0';
            fixed[f++] = '.';
            for (int i = 0; i < -exponent - 1; ++i) fixed[f++] = '0';
            for (int i = 0; i < digitCount; ++i) fixed[f++] = digits[i];
        } else {
            for (int i = 0; i <= exponent || i < digitCount; ++i) {
                if (i == exponent + 1) fixed[f++] = '.';
                fixed[f++] = i < digitCount ? digits[i] : '0';
            }
        }

        const bool useFixed = f <= s;
        if (useFixed && exponent + 1 >= digitCount) {
            // A whole number in fixed notation shows its exact digits, as
            // "%.0f" does, rather than the shortest digits padded with zeros.
            length = std::snprintf(text, sizeof text, "%.0f", static_cast<double>(value));
        } else {
            length = useFixed ? f : s;
            std::memcpy(text, useFixed ? fixed : scientific, static_cast<std::size_t>(length));
        }
    }
    if (length > last - first) return {last, std::errc::value_too_large};
    std::memcpy(first, text, static_cast<std::size_t>(length));
    return {first + length, std::errc()};
}

#if defined(__cpp_lib_to_chars)
inline std::to_chars_result toCharsFixed(char* first, char* last, double value, int digits)
{
    return std::to_chars(first, last, value, std::chars_format::fixed, digits);
}

inline std::to_chars_result toCharsShortest(char* first, char* last, float value)
{
    return std::to_chars(first, last, value);
}
#else
inline std::to_chars_result toCharsFixed(char* first, char* last, double value, int digits)
{
    return fallbackToCharsFixed(first, last, value, digits);
}

inline std::to_chars_result toCharsShortest(char* first, char* last, float value)
{
    return fallbackToCharsShortest(first, last, value);
}
#endif

}  // namespace quorbel
