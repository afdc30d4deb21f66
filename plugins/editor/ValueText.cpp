/*
 * Turns numbers into short display text: the public functions choose a printf format, one shared
 * helper prints it, and no state is kept between calls.
 */
#include "plugins/editor/ValueText.h"

#include <cmath>
#include <cstdio>

namespace quorbel::plugins::editor {

namespace {

std::string formatted(const char* format, double value)
{
    // snprintf cuts longer output to 31 characters and still terminates it.
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

std::string hzText(double hz)
{
    if (std::isnan(hz)) return "nan Hz";
    // Rounded first, so that 999.6 Hz reads 1.00 kHz rather than 1000 Hz.
    if (std::fabs(hz) < 99.95) return formatted("%.1f Hz", hz);
    if (std::fabs(hz) < 999.5) return formatted("%.0f Hz", hz);
    // 9996 Hz would print as 10.00 kHz here, so it falls through to one decimal, 10.0 kHz.
    if (std::fabs(hz) < 9995.0) return formatted("%.2f kHz", hz / 1000.0);
    return formatted("%.1f kHz", hz / 1000.0);
}

std::string dbText(double db)
{
    if (std::isnan(db)) return "nan dB";
    // -0.04 rounds to a zero, which reads without a sign.
    if (std::fabs(db) < 0.05) return "0.0 dB";
    return formatted("%+.1f dB", db);
}

std::string qText(double q) { return std::isnan(q) ? "Q nan" : formatted("Q %.2f", q); }

std::string meterText(double db, double floorDb)
{
    // Negated so that NaN, which fails every comparison, also reads -inf.
    if (!(db > floorDb)) return "-inf";
    return formatted("%.1f", db);
}

std::string gridHzText(double hz)
{
    // %g drops trailing zeros: 1500 gives 1.5k.
    return hz >= 1000.0 ? formatted("%gk", hz / 1000.0) : formatted("%g", hz);
}

}  // namespace quorbel::plugins::editor
