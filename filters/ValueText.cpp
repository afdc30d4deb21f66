#include "filters/ValueText.h"

#include <charconv>
#include <cmath>

#include "filters/FloatChars.h"
#include "filters/TruncateToInt32.h"

namespace quorbel::filters {

namespace {

// std::to_chars follows the classic conventions regardless of the global
// locale. 400 characters hold any finite double in fixed notation with three
// decimals (the largest has 309 integer digits).
constexpr int kTextCapacity = 400;

std::string fixedText(double value, int digits) {
    char text[kTextCapacity];
    const std::to_chars_result written = toCharsFixed(text, text + kTextCapacity, value, digits);
    return std::string(text, written.ptr);
}

std::string integerDigits(double value) {
    char text[16];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, truncateToInt32(value));
    return std::string(text, written.ptr);
}

}  // namespace

std::string decibelText(const ParamDescriptor&, double value) {
    const double magnitude = std::fabs(value);
    int digits = 3;
    if (magnitude >= 10.0) {
        digits = 1;
    } else if (magnitude >= 1.0) {
        digits = 2;
    }
    return fixedText(value, digits) + " dB";
}

std::string hertzText(const ParamDescriptor&, double value) { return integerDigits(value) + " Hz"; }

std::string integerText(const ParamDescriptor&, double value) { return integerDigits(value); }

}  // namespace quorbel::filters
