#pragma once
// The editor's numbers as text, fixed in their digits so that a value being
// dragged does not jitter: "56.3 Hz", "120 Hz", "1.25 kHz", "12.5 kHz";
// "+3.0 dB", "0.0 dB", "-12.5 dB"; "Q 0.71"; a meter reading "-12.3" or
// "-inf" at the meter's floor. A value that is not a number reads "nan".

#include <string>

namespace quorbel::plugins::editor {

std::string hzText(double hz);
std::string dbText(double db);
std::string qText(double q);
std::string meterText(double db, double floorDb);
// A grid line's label: 20, 500, 1k, 20k.
std::string gridHzText(double hz);

}  // namespace quorbel::plugins::editor
