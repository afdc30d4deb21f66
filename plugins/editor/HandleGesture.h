#pragma once
// What the pointer does to a band through its handle, apart from any
// window: drag for frequency and gain, Shift for a tenth of the movement
// (from where Shift took over, so the handle does not jump), Alt- or
// Ctrl-drag for Q, Alt- or Ctrl-click to put the band back to its defaults,
// a double click to turn it on or off; the wheel steps Q (Shift: finer).
// Values land on round numbers a designer would type, inside the ranges the
// plug-in's parameters declare.

#include <optional>

#include "plugins/editor/BandHandles.h"
#include "plugins/editor/EditorBands.h"
#include "plugins/editor/PlotGeometry.h"

namespace quorbel::plugins::editor {

struct Modifiers {
    bool fine = false;       // Shift
    bool alternate = false;  // Alt or Ctrl
};

// The settings a gesture gives a band; what it leaves alone stays empty.
struct BandEdit {
    int band = 0;
    std::optional<float> frequencyHz;
    std::optional<float> gainDb;
    std::optional<float> q;
};

// The pointer moves this far (logical pixels) before a press becomes a drag.
inline constexpr double kDragThreshold = 3.0;
// Alt-drag doubles Q every this many pixels upwards.
inline constexpr double kPixelsPerQOctave = 60.0;
// A second press on the same handle within this time is a double click.
inline constexpr unsigned kDoubleClickMs = 400;
// The fine movement's share.
inline constexpr double kFineShare = 0.1;

enum class PressResult { Grabbed, DoubleClick };
enum class ReleaseResult { Nothing, Dragged, Reset };

class HandleGesture {
public:
    PressResult press(int band, Point point, Modifiers modifiers, unsigned timeMs, const EditorValues& values,
                      const PlotGeometry& plot);
    // Nothing until the pointer has left the threshold, then the band's new
    // frequency and gain (or, in an Alt-drag of a band with a Q, its Q).
    std::optional<BandEdit> move(Point point, Modifiers modifiers, const EditorValues& values,
                                 const PlotGeometry& plot);
    ReleaseResult release();

    bool active() const { return band_ != 0; }
    bool moved() const { return moved_; }
    int band() const { return band_; }

private:
    int band_ = 0;
    Point start_;
    Point anchor_;  // the handle's place when the current share took over
    Point pointer_; // the pointer's place then
    double share_ = 1.0;
    float startQ_ = 1.0f;
    bool alternate_ = false;
    bool moved_ = false;
    int lastPressBand_ = 0;
    unsigned lastPressMs_ = 0;
    bool lastPressWasClick_ = false;
};

// One step of the wheel (positive up) on a band's Q: an eighth of an
// octave, a fortieth with Shift. Empty for a band without a Q.
std::optional<BandEdit> wheelEdit(int band, double steps, bool fine, const EditorValues& values);

// The keys for the band last touched or under the pointer: left and right
// step the frequency a twelfth of an octave, up and down the gain 0.5 dB
// (where it acts), with Shift a tenth of each; Page Up and Page Down step the
// Q as the wheel does.
enum class StepKey { Left, Right, Up, Down, PageUp, PageDown };
std::optional<BandEdit> keyEdit(int band, StepKey key, bool fine, const EditorValues& values, double highestHz);

// Rounding as a designer types: 0.1 Hz below 100 Hz, 1 Hz above; 0.1 dB;
// Q to 0.01. A fine drag keeps one digit more.
float roundedHz(double hz, bool fine);
float roundedDb(double db, bool fine);
float roundedQ(double q);

}  // namespace quorbel::plugins::editor
