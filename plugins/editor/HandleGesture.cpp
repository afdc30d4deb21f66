/*
 * Turns presses, movements, wheel steps and keys into new values for one band, without changing
 * any setting itself. A drag runs from press through move to release, and the object remembers
 * where it began and which band it holds, with 0 for none. The caller applies each returned edit
 * to its own values, and move reads those values again when the fine modifier changes. Wheel and
 * key steps need no such memory and are plain functions.
 */
#include "plugins/editor/HandleGesture.h"

#include <algorithm>
#include <cmath>

namespace quorbel::plugins::editor {

namespace {

ControlRange rangeOf(ControlKind kind) { return controlRange(kind); }

double clampTo(double value, ControlKind kind)
{
    const ControlRange range = rangeOf(kind);
    return std::clamp(value, static_cast<double>(range.minimum), static_cast<double>(range.maximum));
}

// `steps` is the number of steps to a unit: with 10, 56.78 becomes 56.8.
float roundedTo(double value, double steps) { return static_cast<float>(std::round(value * steps) / steps); }

}  // namespace

float roundedHz(double hz, bool fine) { return roundedTo(hz, (hz < 100.0 ? 10.0 : 1.0) * (fine ? 10.0 : 1.0)); }

float roundedDb(double db, bool fine) { return roundedTo(db, fine ? 100.0 : 10.0); }

// The clamp comes after the rounding so that rounding cannot carry Q past the parameter's limits.
float roundedQ(double q) { return static_cast<float>(clampTo(std::round(q * 100.0) / 100.0, ControlKind::Q)); }

PressResult HandleGesture::press(int band, Point point, Modifiers modifiers, unsigned timeMs,
                                 const EditorValues& values, const PlotGeometry& plot)
{
    // The unsigned difference stays right when the millisecond counter wraps round. This must be
    // read before the two lines below overwrite the last press.
    const bool doubleClick = lastPressWasClick_ && band == lastPressBand_ && timeMs - lastPressMs_ <= kDoubleClickMs;
    lastPressBand_ = band;
    lastPressMs_ = timeMs;
    band_ = band;
    start_ = point;
    anchor_ = handlePosition(values, band, plot);
    pointer_ = point;
    share_ = 1.0;
    startQ_ = values.value(band, ControlKind::Q);
    alternate_ = modifiers.alternate;
    moved_ = false;
    if (doubleClick) {
        lastPressWasClick_ = false;
        return PressResult::DoubleClick;
    }
    return PressResult::Grabbed;
}

std::optional<BandEdit> HandleGesture::move(Point point, Modifiers modifiers, const EditorValues& values,
                                            const PlotGeometry& plot)
{
    if (band_ == 0) return std::nullopt;
    // Once the threshold is passed, moved_ keeps the drag going even if the pointer comes back to
    // its start.
    if (!moved_ && std::hypot(point.x - start_.x, point.y - start_.y) <= kDragThreshold) return std::nullopt;
    moved_ = true;
    const double share = modifiers.fine ? kFineShare : 1.0;
    BandEdit edit;
    edit.band = band_;
    if (alternate_) {
        if (!values.qActs(band_)) return std::nullopt;
        // Reckoned from the Q at the press, not the last one sent, so rounding does not add up: 60
        // pixels up turn 1.0 into 2.0, or 600 with the fine share.
        edit.q = roundedQ(startQ_ * std::pow(2.0, (start_.y - point.y) * share / kPixelsPerQOctave));
        return edit;
    }
    if (share != share_) {
        share_ = share;
        // The handle's present place becomes the new origin. Without this the new share would
        // apply to the whole distance already covered.
        anchor_ = handlePosition(values, band_, plot);
        pointer_ = point;
    }
    const double x = anchor_.x + (point.x - pointer_.x) * share;
    const double y = anchor_.y + (point.y - pointer_.y) * share;
    // The plot may end above the parameter's maximum or below it, and the lower of the two limits
    // the drag.
    const double highest = std::min(plot.highestHz(), static_cast<double>(rangeOf(ControlKind::Frequency).maximum));
    edit.frequencyHz = roundedHz(std::clamp(plot.hzAtX(x), kLowestHz, highest), modifiers.fine);
    if (values.gainActs(band_)) {
        const double db = std::clamp(plot.dbAtY(y), -plot.rangeDb(), plot.rangeDb());
        edit.gainDb = roundedDb(clampTo(db, ControlKind::Gain), modifiers.fine);
    }
    return edit;
}

ReleaseResult HandleGesture::release()
{
    if (band_ == 0) return ReleaseResult::Nothing;
    // Both flags are copied because the reset below clears moved_. The caller must read band()
    // before this call, as it is 0 afterwards.
    const bool moved = moved_;
    const bool alternate = alternate_;
    band_ = 0;
    moved_ = false;
    lastPressWasClick_ = !moved && !alternate;
    if (moved) return ReleaseResult::Dragged;
    return alternate ? ReleaseResult::Reset : ReleaseResult::Nothing;
}

std::optional<BandEdit> wheelEdit(int band, double steps, bool fine, const EditorValues& values)
{
    if (!values.qActs(band) || steps == 0.0) return std::nullopt;
    const double q = values.value(band, ControlKind::Q);
    BandEdit edit;
    edit.band = band;
    // From a Q of 1.0 one step up gives 2^(1/8), about 1.0905, which lands on 1.09.
    edit.q = roundedQ(q * std::pow(2.0, steps / (fine ? 40.0 : 8.0)));
    return edit;
}

std::optional<BandEdit> keyEdit(int band, StepKey key, bool fine, const EditorValues& values, double highestHz)
{
    const double share = fine ? kFineShare : 1.0;
    BandEdit edit;
    edit.band = band;
    switch (key) {
    case StepKey::Left:
    case StepKey::Right: {
        const double hz = values.value(band, ControlKind::Frequency);
        // A NaN would pass through std::clamp unchanged, so it is refused here.
        if (!std::isfinite(hz)) return std::nullopt;
        const double octaves = (key == StepKey::Right ? 1.0 : -1.0) * share / 12.0;
        const double highest = std::min(highestHz, static_cast<double>(rangeOf(ControlKind::Frequency).maximum));
        // From 1000 Hz a step right gives 1059.46, rounded to 1059; a fine step gives 1005.8.
        edit.frequencyHz = roundedHz(std::clamp(hz * std::pow(2.0, octaves), kLowestHz, highest), fine);
        return edit;
    }
    case StepKey::Up:
    case StepKey::Down: {
        const double db = values.value(band, ControlKind::Gain);
        if (!values.gainActs(band) || !std::isfinite(db)) return std::nullopt;
        edit.gainDb = roundedDb(clampTo(db + (key == StepKey::Up ? 0.5 : -0.5) * share, ControlKind::Gain), fine);
        return edit;
    }
    case StepKey::PageUp:
    case StepKey::PageDown:
        break;
    }
    return wheelEdit(band, key == StepKey::PageUp ? 1.0 : -1.0, fine, values);
}

}  // namespace quorbel::plugins::editor
