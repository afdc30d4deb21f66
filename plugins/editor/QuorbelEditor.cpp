// Quorbel's editor on DPF, the same in every format: the response curves
// from the coefficients the effect runs, a handle per band, the band panels,
// the output meter. Drawn with NanoVG in logical pixels under one scale to
// the window's scale factor, so that it reads the same at 100 % and 200 %.
// Everything it decides (where things are, what a gesture sets, what the
// meter shows) is in the editor's model (EditorLayout, HandleGesture,
// OutputMeter ...); this file draws it and talks to the host.

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include <DistrhoUI.hpp>

#include "plugins/QuorbelPluginParameters.h"
#include "plugins/editor/BandHandles.h"
#include "plugins/editor/EditorBands.h"
#include "plugins/editor/EditorCurve.h"
#include "plugins/editor/EditorLayout.h"
#include "plugins/editor/HandleGesture.h"
#include "plugins/editor/OutputMeter.h"
#include "plugins/editor/PlotGeometry.h"
#include "plugins/editor/ValueText.h"

START_NAMESPACE_DISTRHO

namespace {

namespace qe = quorbel::plugins::editor;
using quorbel::plugins::ControlKind;

// The studio's palette: mid blue, side orange, on a dark ground; each band
// its own colour for its handle, its own curve and its panel.
const Color kBackground(20, 23, 28);
const Color kPanel(29, 34, 41);
const Color kEdge(44, 51, 61);
const Color kPlotGround(17, 21, 26);
const Color kGrid(39, 45, 54);
const Color kZeroLine(74, 84, 98);
const Color kText(230, 233, 238);
const Color kMuted(154, 164, 178);
const Color kMid(79, 179, 255);
const Color kSide(255, 169, 77);
const Color kProblem(255, 107, 107);
const Color kAccent(123, 216, 143);
const std::array<Color, qe::kBandCount> kBandColours{
    Color(255, 122, 162), Color(255, 212, 59), Color(105, 219, 124), Color(177, 151, 252)};

// Must stay in rising order: drawPlot stops at the first entry that reaches the Nyquist frequency.
const std::array<double, 12> kGridHz{20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000, 100000};

// The colour comes in by value, so the shared constants keep their own alpha.
Color withAlpha(Color colour, float alpha)
{
    colour.alpha = alpha;
    return colour;
}

// A band without a shape choice is named a bell whatever type code it carries.
const char* bandKindName(int band, int typeCode) { return qe::hasShape(band) ? qe::shapeName(typeCode) : "Bell"; }

Color zoneColour(double db)
{
    switch (qe::meterZone(db)) {
    case qe::MeterZone::Safe:
        return Color(92, 200, 110);
    case qe::MeterZone::Loud:
        return Color(230, 214, 80);
    case qe::MeterZone::Hot:
        return Color(255, 150, 60);
    case qe::MeterZone::Over:
        // Leaves the switch for the return below it, which also gives the compiler a result for
        // every path.
        break;
    }
    return kProblem;
}

// A steady clock never steps back when the system time is set. The peak hold and the popup's end
// time are both compared against it, so they must use this one source.
double secondsNow()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// Keeps its own copy of the settings in values_ and draws from that. Host changes enter through
// parameterChanged, while user changes are written to the copy and sent to the host by send().
// Either way the curve is marked stale and a repaint is asked for, and the next onNanoDisplay lays
// out the window and recomputes what is needed. The pointer handlers then test against the layout
// of that last drawing. Bands are numbered from 1 throughout, with 0 for none, so arrays are
// indexed with band - 1.
class QuorbelEditor : public UI {
public:
    QuorbelEditor()
        : UI(static_cast<uint>(qe::kDefaultWidth), static_cast<uint>(qe::kDefaultHeight)),
          values_(qe::EditorValues::defaults())
    {
        // Loads DPF's built-in font, which onNanoDisplay selects by name before any text is drawn.
        loadSharedResources();
        const double scale = getScaleFactor();
        // The constraints are in window pixels while the layout's minimum is in logical ones: at a
        // scale of 2, 720 by 440 becomes 1440 by 880.
        setGeometryConstraints(static_cast<uint>(qe::kMinimumWidth * scale), static_cast<uint>(qe::kMinimumHeight * scale));
        if (scale != 1.0) {
            setSize(static_cast<uint>(qe::kDefaultWidth * scale), static_cast<uint>(qe::kDefaultHeight * scale));
        }
    }

protected:
    // --- the host's side ----------------------------------------------------

    void parameterChanged(uint32_t index, float value) override
    {
        // Only the editor's copy is changed here. Calling setParameterValue would send the host's
        // own change back to it.
        if (index < quorbel::plugins::kSettingCount) {
            // A drag in progress keeps its own values; the host's echo of an
            // earlier one would pull the handle back.
            if (gesture_.active() && gesture_.moved() && bandOfIndex(index) == gesture_.band()) return;
            values_.values[index] = value;
            curveDirty_ = true;
        } else if (index == quorbel::plugins::kBypassParameter) {
            bypassed_ = value >= 0.5f;
        } else if (index == quorbel::plugins::kOutputPeakLeft || index == quorbel::plugins::kOutputPeakRight) {
            // The reading is stamped on arrival, as the host passes no time with it.
            meters_[index == quorbel::plugins::kOutputPeakLeft ? 0 : 1].show(value, secondsNow());
        }
        repaint();
    }

#if DISTRHO_PLUGIN_WANT_PROGRAMS
    // The host sends every parameter's new value after a program loads.
    void programLoaded(uint32_t) override {}
#endif

#if DISTRHO_PLUGIN_WANT_STATE
    void stateChanged(const char*, const char*) override {}
#endif

    // A held peak line comes down after its time even when no new reading
    // arrives (a host sends an output only when it changes).
    void uiIdle() override
    {
        const double now = secondsNow();
        bool changed = false;
        for (qe::ChannelMeter& meter : meters_) {
            if (meter.holdDb() > meter.levelDb()) {
                const double before = meter.holdDb();
                // Showing the present level again leaves the level as it is. It is below the held
                // peak here, so the hold changes only once its time has run out.
                meter.show(meter.levelDb(), now);
                changed = changed || meter.holdDb() != before;
            }
        }
        // An end time of 0 means no popup is waiting to close. When one expires, a single repaint
        // removes it and the reset to 0 stops idle calls from repainting for it again.
        if (changed || (shownUntil_ != 0.0 && now > shownUntil_)) {
            // The time is tested again because a falling peak line can also lead here while the
            // popup still has time to run.
            if (now > shownUntil_) shownUntil_ = 0.0;
            repaint();
        }
    }

    void sampleRateChanged(double) override
    {
        // The rate sets both the coefficients and the plot's right end. It is read afresh through
        // sampleRate() at the next drawing.
        curveDirty_ = true;
        repaint();
    }

    // --- drawing ------------------------------------------------------------

    void onNanoDisplay() override
    {
        const double scale = getScaleFactor();
        const double width = getWidth() / scale;
        const double height = getHeight() / scale;
        // Must come before plotGeometry(), which reads the plot's rectangle out of layout_.
        layout_ = qe::layoutFor(width, height);
        const qe::PlotGeometry plot = plotGeometry();
        // Hovering and meter movement repaint often, so the curve is kept until something it
        // depends on changes. Height and dB range are not among these: the curve is stored in dB
        // and turned into pixels only when drawn.
        if (curveDirty_ || curveWidth_ != layout_.plot.width || curveScale_ != scale || curveNyquist_ != plot.highestHz()) {
            // Two points per device pixel keeps the steepest bells smooth.
            curve_ = qe::editorCurve(values_, sampleRate(), plot, 2.0 * scale);
            curveDirty_ = false;
            curveWidth_ = layout_.plot.width;
            curveScale_ = scale;
            curveNyquist_ = plot.highestHz();
        }
        // From here on all drawing is in logical pixels. It is the opposite of the division in
        // logical(), and the two must use the same factor for clicks to meet what is drawn.
        this->scale(static_cast<float>(scale), static_cast<float>(scale));
        fontFace(NANOVG_DEJAVU_SANS_TTF);

        beginPath();
        // layoutFor does not go below the minimum size, so the ground covers that area even when
        // the window is smaller.
        rect(0, 0, static_cast<float>(std::max(width, qe::kMinimumWidth)), static_cast<float>(std::max(height, qe::kMinimumHeight)));
        fillColor(kBackground);
        fill();

        drawHeader();
        // Needs the curve from above, since the handles look up whether their band runs.
        drawPlot(plot);
        drawMeter();
        for (int band = 1; band <= qe::kBandCount; ++band) drawBandPanel(band);
    }

    // --- the pointer --------------------------------------------------------

    bool onMouse(const MouseEvent& event) override
    {
        const qe::Point p = logical(event.pos.getX(), event.pos.getY());
        if (event.button != kMouseButtonLeft) return false;
        if (!event.press) {
            if (!gesture_.active()) return false;
            // Read before release(), which sets the gesture's band to 0.
            const int band = gesture_.band();
            switch (gesture_.release()) {
            case qe::ReleaseResult::Dragged:
                // Closes the host edits that onMotion opened at the start of the drag.
                endEdits(band);
                break;
            case qe::ReleaseResult::Reset:
                // An Alt or Ctrl press that never became a drag resets the band. onMotion has
                // opened no edit in this case, so resetBand opens and closes its own.
                resetBand(band);
                break;
            case qe::ReleaseResult::Nothing:
                break;
            }
            repaint();
            return true;
        }
        const qe::PlotGeometry plot = plotGeometry();
        // Handles are tried before the controls, using the positions for the current values rather
        // than those last drawn.
        const int band = qe::handleAt(qe::handlePositions(values_, plot), p);
        if (band != 0) {
            touched_ = band;
            const qe::PressResult pressed = gesture_.press(band, p, modifiers(event.mod), event.time, values_, plot);
            // The toggle happens on the second press, not its release. The gesture is active all
            // the same, so the pointer can go on to drag the band.
            if (pressed == qe::PressResult::DoubleClick) toggleEnabled(band);
            repaint();
            return true;
        }
        // A press on empty ground returns false, leaving the event unhandled.
        return pressControl(qe::controlAt(layout_, p));
    }

    bool onMotion(const MotionEvent& event) override
    {
        const qe::Point p = logical(event.pos.getX(), event.pos.getY());
        const qe::PlotGeometry plot = plotGeometry();
        if (gesture_.active()) {
            // Read before move(), which sets the flag. The edit that comes with leaving the
            // threshold thus opens the host's edits once, and later movements only send values
            // into them.
            const bool wasMoving = gesture_.moved();
            if (const auto edit = gesture_.move(p, modifiers(event.mod), values_, plot)) {
                if (!wasMoving) beginEdits(gesture_.band());
                apply(*edit);
            }
            // Movement belongs to the gesture while it is active, even below the threshold, and
            // hovering is not updated until the release.
            return true;
        }
        const int hovered = qe::handleAt(qe::handlePositions(values_, plot), p);
        // Repaints only when the pointer enters or leaves a handle, not on each movement.
        if (hovered != hovered_) {
            hovered_ = hovered;
            repaint();
        }
        return false;
    }

    bool onScroll(const ScrollEvent& event) override
    {
        const qe::Point p = logical(event.pos.getX(), event.pos.getY());
        const int band = qe::handleAt(qe::handlePositions(values_, plotGeometry()), p);
        if (band == 0) return false;
        // Only the direction counts: a delta of 3 is still one step. A purely sideways scroll
        // gives 0, for which wheelEdit returns nothing.
        const double steps = event.delta.getY() > 0.0 ? 1.0 : event.delta.getY() < 0.0 ? -1.0 : 0.0;
        if (const auto edit = qe::wheelEdit(band, steps, (event.mod & kModifierShift) != 0, values_)) {
            // The wheel has no release to wait for, so each step is a complete edit of its own.
            beginEdits(band);
            apply(*edit);
            endEdits(band);
            shownUntil_ = secondsNow() + 1.2;
            hovered_ = band;
            touched_ = band;
        }
        // Over a handle the scroll is taken even if the band has no Q to change.
        return true;
    }

    // The keys act on the band under the pointer, or else the one last
    // touched; every other key is left to the host.
    bool onKeyboard(const KeyboardEvent& event) override
    {
        // A hovered band wins over the last touched one, the same order drawHandles uses to choose
        // its popup, so the popup shows the band the keys change.
        const int band = hovered_ != 0 ? hovered_ : touched_;
        if (!event.press || band == 0) return false;
        if (event.key == '\r') {
            toggleEnabled(band);
            repaint();
            return true;
        }
        qe::StepKey key;
        switch (event.key) {
        case kKeyLeft:
            key = qe::StepKey::Left;
            break;
        case kKeyRight:
            key = qe::StepKey::Right;
            break;
        case kKeyUp:
            key = qe::StepKey::Up;
            break;
        case kKeyDown:
            key = qe::StepKey::Down;
            break;
        case kKeyPageUp:
            key = qe::StepKey::PageUp;
            break;
        case kKeyPageDown:
            key = qe::StepKey::PageDown;
            break;
        default:
            return false;
        }
        // Half the sample rate is the upper limit for the frequency keys, matching the plot's
        // right end.
        if (const auto edit = qe::keyEdit(band, key, (event.mod & kModifierShift) != 0, values_, sampleRate() / 2.0)) {
            beginEdits(band);
            apply(*edit);
            endEdits(band);
            // Keeps the values on view for 1.2 seconds after the key; each further step starts
            // that time again.
            shownUntil_ = secondsNow() + 1.2;
        }
        // A key with a meaning here is taken even when it changes nothing, such as Up on a band
        // whose gain does not act.
        return true;
    }

private:
    qe::EditorValues values_;
    // Starts at the default size so that pointer events before the first drawing already have
    // rectangles to test.
    qe::EditorLayout layout_ = qe::layoutFor(qe::kDefaultWidth, qe::kDefaultHeight);
    quorbel::tool::BandResponses curve_;
    // True at the start, so the first drawing computes the curve.
    bool curveDirty_ = true;
    // The width, scale and Nyquist frequency the stored curve was computed for; a difference from
    // the present ones makes it stale.
    double curveWidth_ = 0.0;
    double curveScale_ = 0.0;
    double curveNyquist_ = 0.0;
    // Should be one of kRangesDb, as the range button looks it up there to find the next.
    double rangeDb_ = 24.0;
    bool bypassed_ = false;
    qe::HandleGesture gesture_;
    int hovered_ = 0;
    int touched_ = 0;
    double shownUntil_ = 0.0;
    std::array<qe::ChannelMeter, 2> meters_;

    double sampleRate() const
    {
        const double rate = getSampleRate();
        // The plot's log axis and the filter design need a positive rate, so 48000 stands in when
        // none is given, which puts the right end at 24000 Hz.
        return rate > 0.0 ? rate : 48000.0;
    }

    // Built anew for each use, so it follows the layout, rate and range without anything to keep
    // in step.
    qe::PlotGeometry plotGeometry() const { return qe::PlotGeometry(layout_.plot, sampleRate() / 2.0, rangeDb_); }

    qe::Point logical(double x, double y) const
    {
        const double scale = getScaleFactor();
        return {x / scale, y / scale};
    }

    static qe::Modifiers modifiers(uint mod)
    {
        return {(mod & kModifierShift) != 0, (mod & (kModifierAlt | kModifierControl)) != 0};
    }

    // The index must be that of a parameter in kParams; parameterChanged calls this only below
    // kSettingCount.
    static int bandOfIndex(uint32_t index) { return quorbel::plugins::bandOf(quorbel::kParams[index]); }

    // --- changes, told to the host as edits ----------------------------------

    // The settings a band's drag touches: frequency, gain and Q.
    static std::array<int, 3> dragIndices(int band)
    {
        return {qe::parameterIndex(band, ControlKind::Frequency), qe::parameterIndex(band, ControlKind::Gain),
                qe::parameterIndex(band, ControlKind::Q)};
    }

    // Opens all three although a drag changes frequency and gain or else Q. endEdits walks the
    // same list, so it need not know which kind of drag it was.
    void beginEdits(int band)
    {
        for (int index : dragIndices(band)) editParameter(static_cast<uint32_t>(index), true);
    }

    void endEdits(int band)
    {
        for (int index : dragIndices(band)) editParameter(static_cast<uint32_t>(index), false);
    }

    // Sends a value without marking the start or end of an edit, which is left to the caller:
    // beginEdits and endEdits around a gesture, or sendEdit for a single change.
    void send(int band, ControlKind kind, float value)
    {
        const int index = qe::parameterIndex(band, kind);
        if (index < 0) return;
        // The copy is updated first, so the handle and the curve follow at once instead of waiting
        // for the host to report the value.
        values_.values[static_cast<std::size_t>(index)] = value;
        setParameterValue(static_cast<uint32_t>(index), value);
        curveDirty_ = true;
    }

    // One change of one setting, as a whole edit.
    void sendEdit(int band, ControlKind kind, float value)
    {
        const int index = qe::parameterIndex(band, kind);
        // Checked before the edit is opened, since send() would return without a value for a
        // control the band does not have.
        if (index < 0) return;
        editParameter(static_cast<uint32_t>(index), true);
        send(band, kind, value);
        editParameter(static_cast<uint32_t>(index), false);
    }

    void apply(const qe::BandEdit& edit)
    {
        // An empty field means the gesture left that setting alone, so nothing is sent for it.
        if (edit.frequencyHz) send(edit.band, ControlKind::Frequency, *edit.frequencyHz);
        if (edit.gainDb) send(edit.band, ControlKind::Gain, *edit.gainDb);
        if (edit.q) send(edit.band, ControlKind::Q, *edit.q);
        repaint();
    }

    void toggleEnabled(int band) { sendEdit(band, ControlKind::Toggle, values_.enabled(band) ? 0.0f : 1.0f); }

    void resetBand(int band)
    {
        qe::EditorValues defaults = qe::EditorValues::defaults();
        for (const quorbel::ParamInfo& param : quorbel::kParams) {
            // Goes through the parameter table instead of a fixed list, so every parameter the
            // table gives the band is reset, including its on/off state if listed there. Each is a
            // separate edit for the host.
            if (quorbel::plugins::bandOf(param) != band) continue;
            sendEdit(band, quorbel::plugins::controlKind(param), defaults.values[param.id]);
        }
    }

    // Returns whether the press hit a control. Everything but None ends in a repaint.
    bool pressControl(const qe::ControlHit& hit)
    {
        switch (hit.type) {
        case qe::ControlType::None:
            return false;
        case qe::ControlType::BandOn:
            toggleEnabled(hit.band);
            break;
        case qe::ControlType::BandChannel:
            sendEdit(hit.band, ControlKind::Channel, values_.side(hit.band) ? 0.0f : 1.0f);
            break;
        case qe::ControlType::BandShape:
            sendEdit(hit.band, ControlKind::FilterType, static_cast<float>(qe::nextShape(values_.typeCode(hit.band))));
            break;
        case qe::ControlType::Range:
            // The range is a matter of view and is not sent to the host. The curve stays valid
            // because only its mapping to pixels changes.
            rangeDb_ = qe::nextRange(rangeDb_);
            break;
        case qe::ControlType::Bypass:
            bypassed_ = !bypassed_;
            // Bypass belongs to no band and is not in values_, so sendEdit cannot carry it and the
            // edit is written out here.
            editParameter(quorbel::plugins::kBypassParameter, true);
            setParameterValue(quorbel::plugins::kBypassParameter, bypassed_ ? 1.0f : 0.0f);
            editParameter(quorbel::plugins::kBypassParameter, false);
            break;
        case qe::ControlType::Clip:
            // One light stands for both channels, so both latches must be cleared for it to go
            // out.
            for (qe::ChannelMeter& meter : meters_) meter.clearClip();
            break;
        }
        repaint();
        return true;
    }

    // --- drawing helpers ----------------------------------------------------

    void label(double x, double y, const std::string& text, float size, const Color& colour, int align)
    {
        fontSize(size);
        fillColor(colour);
        textAlign(align);
        // The parameter hides the drawing method of the same name, hence the explicit this.
        this->text(static_cast<float>(x), static_cast<float>(y), text.c_str(), nullptr);
    }

    void button(const qe::Rect& r, const std::string& text, const Color& edge, const Color& ground, const Color& ink)
    {
        beginPath();
        roundedRect(float(r.x), float(r.y), float(r.width), float(r.height), 4.0f);
        fillColor(ground);
        fill();
        strokeColor(edge);
        strokeWidth(1.0f);
        stroke();
        label(r.x + r.width / 2.0, r.y + r.height / 2.0 + 0.5, text, 12.5f, ink, ALIGN_CENTER | ALIGN_MIDDLE);
    }

    void drawHeader()
    {
        const qe::Rect& h = layout_.header;
        label(h.x + 2.0, h.y + h.height / 2.0, "QUORBEL", 17.0f, kText, ALIGN_LEFT | ALIGN_MIDDLE);
        label(h.x + 96.0, h.y + h.height / 2.0 + 1.0, "mid/side equaliser", 12.5f, kMuted, ALIGN_LEFT | ALIGN_MIDDLE);
        // Which curve is which, in the header, where no curve runs under it.
        legendEntry(h.x + 250.0, h.y + h.height / 2.0, "mid", kMid);
        legendEntry(h.x + 300.0, h.y + h.height / 2.0, "side", kSide);
        // The two escaped bytes are the plus-minus sign in UTF-8, and a range of 24 reads "±24
        // dB". The cast loses nothing, as the ranges are whole numbers.
        button(layout_.rangeButton, "\xC2\xB1" + std::to_string(static_cast<int>(rangeDb_)) + " dB", kEdge, kPanel, kText);
        if (bypassed_) {
            button(layout_.bypassButton, "Bypassed", kSide, Color(74, 52, 26), kSide);
        } else {
            button(layout_.bypassButton, "Bypass", kEdge, kPanel, kText);
        }
    }

    void drawPlot(const qe::PlotGeometry& plot)
    {
        const qe::Rect& a = layout_.plot;
        beginPath();
        rect(float(a.x), float(a.y), float(a.width), float(a.height));
        fillColor(kPlotGround);
        fill();

        // Frequency lines, their labels at least 34 pixels apart.
        double lastLabel = -1e9;
        for (double hz : kGridHz) {
            // A line exactly at the Nyquist frequency would fall on the plot's right edge, so it
            // is left out too.
            if (hz >= plot.highestHz()) break;
            const double x = plot.xOfHz(hz);
            line(x, a.y, x, a.bottom(), kGrid, 1.0f);
            // The line is already drawn, so crowding costs only the label. lastLabel moves on only
            // when a label is drawn, which keeps the spacing measured between visible ones.
            if (x - lastLabel < 34.0) continue;
            lastLabel = x;
            label(x, a.bottom() + 5.0, qe::gridHzText(hz), 12.0f, kMuted, ALIGN_CENTER | ALIGN_TOP);
        }
        // Gain lines at least 28 pixels apart.
        double step = 24.0;
        for (double s : {3.0, 6.0, 12.0, 24.0}) {
            // Takes the smallest step that fits. With a range of 24 and a plot 352 high, 3 dB is
            // 22 pixels and too tight, while 6 dB is 44 and is used. If none fits, the step stays
            // at 24.
            if (s / (2.0 * rangeDb_) * a.height >= 28.0) {
                step = s;
                break;
            }
        }
        // Counts up from the bottom in whole dB, so the comparison with 0.0 below is exact. The
        // small margin keeps the top line from being lost.
        for (double db = -rangeDb_; db <= rangeDb_ + 1e-9; db += step) {
            const double y = plot.yOfDb(db);
            line(a.x, y, a.right(), y, db == 0.0 ? kZeroLine : kGrid, db == 0.0 ? 1.5f : 1.0f);
            const std::string text = (db > 0.0 ? "+" : "") + std::to_string(static_cast<int>(db));
            label(a.x - 6.0, y, text, 12.0f, kMuted, ALIGN_RIGHT | ALIGN_MIDDLE);
        }

        save();
        // Curve points may lie up to 50 pixels above or below the plot, and the scissor cuts them
        // off at its edge.
        scissor(float(a.x), float(a.y), float(a.width), float(a.height));
        // Each running band's own curve, filled towards 0 dB in its colour.
        for (int band = 1; band <= qe::kBandCount; ++band) {
            const std::size_t b = static_cast<std::size_t>(band - 1);
            if (!curve_.bands[b].runs) continue;
            const Color colour = kBandColours[b];
            curvePath(plot, curve_.bandDb[b], true);
            fillColor(withAlpha(colour, 0.10f));
            fill();
            // The outline is a second, open path: stroking the closed one would also draw along
            // the 0 dB line.
            curvePath(plot, curve_.bandDb[b], false);
            strokeColor(withAlpha(colour, 0.55f));
            strokeWidth(1.0f);
            stroke();
        }
        curvePath(plot, curve_.sideDb, false);
        strokeColor(kSide);
        strokeWidth(2.25f);
        stroke();
        // Mid is drawn after side, so it lies on top where the two curves coincide.
        curvePath(plot, curve_.midDb, false);
        strokeColor(kMid);
        strokeWidth(2.25f);
        stroke();
        // Lifts the scissor before the handles are drawn, so one at the plot's edge is not cut in
        // half.
        restore();

        drawHandles(plot);
    }

    void legendEntry(double x, double y, const char* name, const Color& colour)
    {
        line(x, y, x + 14.0, y, colour, 2.25f);
        label(x + 18.0, y, name, 12.0f, kText, ALIGN_LEFT | ALIGN_MIDDLE);
    }

    void line(double x0, double y0, double x1, double y1, const Color& colour, float width)
    {
        beginPath();
        moveTo(float(x0), float(y0));
        lineTo(float(x1), float(y1));
        strokeColor(colour);
        strokeWidth(width);
        stroke();
    }

    // The curve through its computed points; `closed` runs it back along the
    // 0 dB line for a fill.
    void curvePath(const qe::PlotGeometry& plot, const std::vector<double>& db, bool closed)
    {
        const qe::Rect& a = plot.area();
        beginPath();
        const std::size_t n = curve_.frequencyHz.size();
        for (std::size_t i = 0; i < n && i < db.size(); ++i) {
            const double x = plot.xOfHz(curve_.frequencyHz[i]);
            // A notch's -inf and anything far outside stays drawable.
            const double value = std::isfinite(db[i]) ? db[i] : -1000.0;
            // The limits keep coordinates moderate while a curve still runs out of view. With a
            // range of 24 and a plot from y 46 to 398, -1000 dB would lie near y 7555 and is held
            // at 448.
            const double y = std::clamp(plot.yOfDb(value), a.y - 50.0, a.bottom() + 50.0);
            if (i == 0) {
                if (closed) {
                    // Starts the fill on the 0 dB line under the first point; the end of the
                    // method brings it back there under the last.
                    moveTo(float(x), float(plot.yOfDb(0.0)));
                    lineTo(float(x), float(y));
                } else {
                    moveTo(float(x), float(y));
                }
            } else {
                lineTo(float(x), float(y));
            }
        }
        if (closed && n > 0) {
            lineTo(float(plot.xOfHz(curve_.frequencyHz[n - 1])), float(plot.yOfDb(0.0)));
            closePath();
        }
    }

    void drawHandles(const qe::PlotGeometry& plot)
    {
        const auto positions = qe::handlePositions(values_, plot);
        const bool showing = secondsNow() < shownUntil_;
        for (int band = 1; band <= qe::kBandCount; ++band) {
            const std::size_t b = static_cast<std::size_t>(band - 1);
            const qe::Point p = positions[b];
            const bool on = values_.enabled(band);
            // The band is on, but the computed response says it does not run. Its ring is then
            // drawn in the problem colour instead of the mid or side colour.
            const bool passing = on && !curve_.bands[b].runs;
            const bool grabbed = gesture_.active() && gesture_.band() == band;
            const Color colour = kBandColours[b];
            const float radius = float(qe::kHandleRadius) + (grabbed || hovered_ == band ? 1.5f : 0.0f);
            beginPath();
            circle(float(p.x), float(p.y), radius);
            fillColor(on ? colour : kPanel);
            fill();
            // The ring says which signal the band works on.
            strokeColor(passing ? kProblem : values_.side(band) ? kSide : kMid);
            strokeWidth(on ? 2.5f : 1.5f);
            stroke();
            label(p.x, p.y + 0.5, std::to_string(band), 12.5f, on ? Color(16, 18, 22) : colour, ALIGN_CENTER | ALIGN_MIDDLE);
        }
        // The grabbed band comes first, then the hovered one, then the last touched while its time
        // after a wheel or key step lasts.
        const int shown = gesture_.active() ? gesture_.band() : hovered_ != 0 ? hovered_ : showing ? touched_ : 0;
        if (shown != 0) drawPopup(shown, positions[static_cast<std::size_t>(shown - 1)]);
    }

    std::string bandValues(int band) const
    {
        std::string text = qe::hzText(values_.value(band, ControlKind::Frequency));
        // Gain and Q are left out where they have no effect on the band, so the text holds one to
        // three values.
        if (values_.gainActs(band)) text += "   " + qe::dbText(values_.value(band, ControlKind::Gain));
        if (values_.qActs(band)) text += "   " + qe::qText(values_.value(band, ControlKind::Q));
        return text;
    }

    void drawPopup(int band, qe::Point at)
    {
        const std::string first = std::to_string(band) + "  " + bandKindName(band, values_.typeCode(band)) + " \xC2\xB7 " +
                                  (values_.side(band) ? "side" : "mid");
        const std::string second = bandValues(band);
        // textBounds measures with the current font size, so this must match the 12.5 the two
        // labels are drawn with.
        fontSize(12.5f);
        Rectangle<float> bounds;
        const float w1 = textBounds(0, 0, first.c_str(), nullptr, bounds);
        const float w2 = textBounds(0, 0, second.c_str(), nullptr, bounds);
        // The 16 is the 8 pixel margin of the text on both sides.
        const double width = std::max(w1, w2) + 16.0;
        const double height = 40.0;
        const qe::Rect& a = layout_.plot;
        double x = at.x + 18.0;
        // Moves to the handle's left when the right side lacks room: with the plot ending at 778,
        // a handle at 700 and a width of 150, 868 is too far and x becomes 532.
        if (x + width > a.right()) x = at.x - 18.0 - width;
        // Normally sits 10 pixels above the handle; near the top it is pushed down to stay inside
        // the plot.
        const double y = std::clamp(at.y - height - 10.0, a.y + 2.0, a.bottom() - height - 2.0);
        beginPath();
        roundedRect(float(x), float(y), float(width), float(height), 4.0f);
        fillColor(Color(11, 13, 16, 0.94f));
        fill();
        strokeColor(kBandColours[static_cast<std::size_t>(band - 1)]);
        strokeWidth(1.0f);
        stroke();
        label(x + 8.0, y + 13.0, first, 12.5f, kText, ALIGN_LEFT | ALIGN_MIDDLE);
        label(x + 8.0, y + 29.0, second, 12.5f, kText, ALIGN_LEFT | ALIGN_MIDDLE);
    }

    void drawBandPanel(int band)
    {
        const std::size_t b = static_cast<std::size_t>(band - 1);
        const qe::BandPanel& panel = layout_.bands[b];
        const Color colour = kBandColours[b];
        const bool on = values_.enabled(band);
        const qe::Rect& f = panel.frame;
        beginPath();
        roundedRect(float(f.x), float(f.y), float(f.width), float(f.height), 6.0f);
        fillColor(kPanel);
        fill();
        strokeColor(kEdge);
        strokeWidth(1.0f);
        stroke();
        beginPath();
        roundedRect(float(f.x), float(f.y), float(f.width), 3.0f, 1.5f);
        fillColor(on ? colour : kEdge);
        fill();

        // The number in the band's colour, then what it is.
        beginPath();
        circle(float(panel.title.x + 10.0), float(panel.title.y + 11.0), 9.0f);
        fillColor(on ? colour : kEdge);
        fill();
        label(panel.title.x + 10.0, panel.title.y + 11.5, std::to_string(band), 12.0f, on ? Color(16, 18, 22) : kMuted,
              ALIGN_CENTER | ALIGN_MIDDLE);
        label(panel.title.x + 25.0, panel.title.y + 11.5, "Band " + std::to_string(band), 13.0f, on ? kText : kMuted,
              ALIGN_LEFT | ALIGN_MIDDLE);

        if (on) {
            button(panel.onButton, "On", kAccent, Color(36, 71, 46), kText);
        } else {
            button(panel.onButton, "Off", kEdge, kBackground, kMuted);
        }
        const bool side = values_.side(band);
        const Color signal = side ? kSide : kMid;
        button(panel.channelButton, side ? "Side" : "Mid", signal, kBackground, signal);
        if (qe::hasShape(band)) {
            // The button shows the current shape, and pressing it moves to the next.
            button(panel.shapeButton, qe::shapeName(values_.typeCode(band)), kEdge, kBackground, kText);
        } else {
            const qe::Rect& c = panel.channelButton;
            label(c.right() + 10.0, c.y + c.height / 2.0 + 0.5, "Bell", 12.5f, kMuted, ALIGN_LEFT | ALIGN_MIDDLE);
        }

        const bool passing = on && !curve_.bands[b].runs;
        const qe::Rect& v = panel.values;
        // The reason the band does not run takes the place of its values, so a band that is on
        // without effect explains itself.
        if (passing) {
            label(v.x, v.y + v.height / 2.0, "passes through: " + curve_.bands[b].reason, 11.5f, kProblem,
                  ALIGN_LEFT | ALIGN_MIDDLE);
        } else {
            label(v.x, v.y + v.height / 2.0, bandValues(band), 12.5f, on ? kText : kMuted, ALIGN_LEFT | ALIGN_MIDDLE);
        }
    }

    void drawMeter()
    {
        const qe::Rect& m = layout_.meter;
        beginPath();
        roundedRect(float(m.x), float(m.y), float(m.width), float(m.height), 6.0f);
        fillColor(kPanel);
        fill();
        strokeColor(kEdge);
        strokeWidth(1.0f);
        stroke();

        // Either channel's latch lights it, and it stays lit when the level has fallen again.
        const bool clipped = meters_[0].clipped() || meters_[1].clipped();
        const qe::Rect& c = layout_.clipLight;
        button(c, "CLIP", clipped ? kProblem : kEdge, clipped ? Color(120, 30, 30) : kBackground, clipped ? kText : kMuted);

        const char* names[2] = {"L", "R"};
        for (std::size_t i = 0; i < 2; ++i) {
            const qe::Rect& bar = layout_.meterBars[i];
            beginPath();
            rect(float(bar.x), float(bar.y), float(bar.width), float(bar.height));
            fillColor(kPlotGround);
            fill();
            // The scale's lines across the empty track.
            for (int tick : qe::kMeterTicksDb) {
                const double y = bar.bottom() - qe::meterFraction(tick) * bar.height;
                line(bar.x, y, bar.right(), y, tick == 0 ? kZeroLine : kGrid, 1.0f);
            }
            // The bar in the colours of the scale's zones it reaches.
            const double level = meters_[i].levelDb();
            const double zones[][2] = {{qe::kMeterBottomDb, -18.0}, {-18.0, -6.0}, {-6.0, 0.0}, {0.0, qe::kMeterTopDb}};
            for (const auto& zone : zones) {
                // The zones rise, so the first one not reached ends the bar. At -10 dB the first
                // zone is filled whole, the second from -18 to -10, and the third is not begun.
                if (level <= zone[0]) break;
                const double top = std::min(level, zone[1]);
                const double y0 = bar.bottom() - qe::meterFraction(zone[0]) * bar.height;
                const double y1 = bar.bottom() - qe::meterFraction(top) * bar.height;
                beginPath();
                rect(float(bar.x), float(y1), float(bar.width), float(y0 - y1));
                // The middle of the zone picks the colour because a boundary value belongs to the
                // zone below: -18 itself is not yet Loud, but -12 is.
                fillColor(zoneColour((zone[0] + zone[1]) / 2.0));
                fill();
            }
            const double hold = meters_[i].holdDb();
            // A hold at the scale's bottom means no signal to mark, so no line is drawn.
            if (hold > qe::kMeterBottomDb) {
                const double y = bar.bottom() - qe::meterFraction(hold) * bar.height;
                line(bar.x, y, bar.right(), y, kText, 2.0f);
            }
            label(bar.x + bar.width / 2.0, bar.bottom() + 10.0, names[i], 11.5f, kMuted, ALIGN_CENTER | ALIGN_MIDDLE);
        }
        const qe::Rect& s = layout_.meterScale;
        for (int tick : qe::kMeterTicksDb) {
            const double y = s.bottom() - qe::meterFraction(tick) * s.height;
            label(s.right(), y, std::to_string(tick), 11.0f, tick == 0 ? kText : kMuted, ALIGN_RIGHT | ALIGN_MIDDLE);
        }
        // The number is the higher of the two held peaks, not the moving level, which keeps it
        // readable.
        const double peak = std::max(meters_[0].holdDb(), meters_[1].holdDb());
        label(m.x + m.width / 2.0, m.bottom() - 12.0, qe::meterText(peak, qe::kMeterBottomDb), 11.5f,
              peak > 0.0 ? kProblem : kText, ALIGN_CENTER | ALIGN_MIDDLE);
    }

    DISTRHO_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QuorbelEditor)
};

// DPF calls this to open the editor and takes ownership of the returned object.
UI* createUI() { return new QuorbelEditor(); }

END_NAMESPACE_DISTRHO
