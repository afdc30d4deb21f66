// The editor's model apart from any window: the plot's mappings, the band
// values and what the effect makes of them, where the handles sit and which
// one a press takes, the gestures, the meter, the layout and the numbers.
// Expected values are worked out here from the axes' definitions, the
// parameter table and the parameter object's own SetParam.

#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "SoundEnginePlugin/QuorbelFXParams.h"
#include "plugins/editor/BandHandles.h"
#include "plugins/editor/EditorBands.h"
#include "plugins/editor/EditorLayout.h"
#include "plugins/editor/HandleGesture.h"
#include "plugins/editor/OutputMeter.h"
#include "plugins/editor/PlotGeometry.h"
#include "plugins/editor/ValueText.h"

namespace quorbel::plugins::editor {
namespace {

// A plot 700 pixels wide from 10 Hz to 24 kHz (48 kHz), 480 pixels tall for ±24 dB: 10 pixels a dB.
const Rect kArea{50.0, 40.0, 700.0, 480.0};
// On this plot the zero line lies at y = 40 + 240 = 280, and an octave takes 700 log10(2) /
// log10(2400), about 62.3 pixels.
PlotGeometry plot48k() { return PlotGeometry(kArea, 24000.0, 24.0); }

// Pixels per octave on that plot.
double octavePixels() { return kArea.width * std::log10(2.0) / std::log10(2400.0); }

// --- the plot ----------------------------------------------------------------

TEST(PlotGeometry, PlacesTheAxesEndsAndMiddles)
{
    // The frequency axis is logarithmic, so the middle pixel, 50 + 350 = 400, is the geometric
    // mean of the ends, about 490 Hz. y grows downwards: +6 dB is 60 pixels above the zero line,
    // at 220. Both directions are checked, since a drag turns pixels into values and drawing turns
    // them back.
    const PlotGeometry plot = plot48k();
    struct Case {
        double hz, x;
    } columns[] = {{10.0, 50.0}, {24000.0, 750.0}, {std::sqrt(10.0 * 24000.0), 400.0}, {20.0, 50.0 + octavePixels()}};
    for (const Case& c : columns) {
        EXPECT_NEAR(plot.xOfHz(c.hz), c.x, 1e-9) << c.hz << " Hz";
        EXPECT_NEAR(plot.hzAtX(c.x), c.hz, c.hz * 1e-12) << c.hz << " Hz";
    }
    struct Row {
        double db, y;
    } rows[] = {{24.0, 40.0}, {-24.0, 520.0}, {0.0, 280.0}, {6.0, 220.0}, {-12.5, 405.0}};
    for (const Row& r : rows) {
        EXPECT_NEAR(plot.yOfDb(r.db), r.y, 1e-9) << r.db << " dB";
        EXPECT_NEAR(plot.dbAtY(r.y), r.db, 1e-12) << r.db << " dB";
    }
}

// --- the values -----------------------------------------------------------------

TEST(EditorValues, FindsEachBandsSettingsByTheirIds)
{
    // Bands 1 and 4 have a filter type and take six IDs, bands 2 and 3 take five, so the IDs
    // follow no fixed stride: the bands start at 0, 6, 11 and 16. A setting that a band lacks,
    // such as band 2's type, gives -1.
    struct Case {
        int band;
        ControlKind kind;
        int id;
    } cases[] = {
        {1, ControlKind::Toggle, 0},     {1, ControlKind::FilterType, 4}, {1, ControlKind::Q, 5},
        {2, ControlKind::Gain, 8},       {2, ControlKind::FilterType, -1}, {3, ControlKind::Frequency, 14},
        {4, ControlKind::Channel, 17},   {4, ControlKind::FilterType, 20}, {4, ControlKind::Q, 21},
    };
    for (const Case& c : cases) EXPECT_EQ(parameterIndex(c.band, c.kind), c.id) << "band " << c.band;
}

TEST(EditorValues, TheEffectHoldsWhatItsParameterObjectMakesOfTheRoundedValues)
{
    // A host's lane sends fractions; the plug-in rounds the channel and type
    // before SetParam, and the parameter object converts the rest.
    EditorValues values = EditorValues::defaults();
    // 0.4 rounds to 0, 0.6 to 1 and 2.6 to 3, and those are the values sent to the reference
    // below. The toggle's NaN, the gain and the frequency go through as they are.
    values.set(1, ControlKind::Channel, 0.4f);
    values.set(1, ControlKind::FilterType, 2.6f);
    values.set(2, ControlKind::Channel, 0.6f);
    values.set(2, ControlKind::Toggle, std::nanf(""));
    values.set(3, ControlKind::Gain, -7.25f);
    values.set(4, ControlKind::FilterType, 6.0f);
    values.set(4, ControlKind::Frequency, 87.5f);

    // Two ways to the same settings are compared: SetParam, one ID at a time, and Init from the
    // editor's whole block. The IDs in the list follow parameterIndex: 6 is band 2's toggle, 13
    // band 3's gain and 19 band 4's frequency.
    QuorbelFXParams reference;
    reference.Init(nullptr, nullptr, 0);
    const float sent[][2] = {{1, 0.0f}, {4, 3.0f}, {7, 1.0f}, {6, std::nanf("")}, {13, -7.25f}, {20, 6.0f}, {19, 87.5f}};
    for (const auto& s : sent) reference.SetParam(static_cast<AkPluginParamID>(s[0]), &s[1], sizeof(float));
    QuorbelFXParams fromEditor;
    const tool::ParamBlock block = values.effectBlock();
    ASSERT_EQ(fromEditor.Init(nullptr, block.data(), static_cast<AkUInt32>(block.size())), AK_Success);
    for (std::size_t id = 0; id < kParamCount; ++id) {
        // Compared byte by byte over the width the parameter's type has in the block, so that
        // neighbouring settings and padding do not enter.
        EXPECT_EQ(std::memcmp(settingBytes(fromEditor.settings, id), settingBytes(reference.settings, id),
                              widthInBlock(kParams[id].type)),
                  0)
            << kParams[id].name;
    }

    // The editor's own reading must agree: 0.4 is mid, 0.6 is side, and a NaN toggle is off.
    EXPECT_FALSE(values.side(1));
    EXPECT_TRUE(values.side(2));
    EXPECT_FALSE(values.enabled(2));
    EXPECT_EQ(values.typeCode(1), 3);
}

TEST(EditorValues, GainActsOnBellsAndShelvesNotOnPasses)
{
    struct Case {
        float type;
        bool gainActs;
        const char* name;
    } cases[] = {{0.0f, false, "Low pass"}, {1.0f, true, "High shelf"}, {2.0f, false, "High pass"},
                 {3.0f, true, "Low shelf"}, {7.0f, true, "High shelf"}, {-1.0f, true, "High shelf"}};
    // Codes 0 to 3 are the known shapes. Codes outside them, here 7 and -1, are treated as a high
    // shelf, gain included.
    for (const Case& c : cases) {
        EditorValues values = EditorValues::defaults();
        values.set(4, ControlKind::FilterType, c.type);
        EXPECT_EQ(values.gainActs(4), c.gainActs) << "type " << c.type;
        EXPECT_STREQ(shapeName(values.typeCode(4)), c.name) << "type " << c.type;
    }
    const EditorValues values = EditorValues::defaults();
    EXPECT_TRUE(values.gainActs(2));
    EXPECT_TRUE(values.qActs(2));
    EXPECT_FALSE(values.qActs(1));
}

TEST(EditorValues, TheShapeButtonVisitsEveryShapeOnceAndAnyOtherCodeLeavesTheHighShelf)
{
    // Four steps must pass through four different codes and come back to the start at 2. Code 7
    // counts as the high shelf, code 1, so the button must leave both for the same next shape.
    int type = 2;
    bool seen[4] = {};
    for (int step = 0; step < 4; ++step) {
        seen[type] = true;
        type = nextShape(type);
    }
    EXPECT_EQ(type, 2);
    for (bool s : seen) EXPECT_TRUE(s);
    EXPECT_EQ(nextShape(7), nextShape(1));
}

TEST(EditorValues, ResetPutsOneBandBackAndLeavesTheOthers)
{
    EditorValues values = EditorValues::defaults();
    values.set(2, ControlKind::Gain, 9.0f);
    values.set(2, ControlKind::Q, 4.0f);
    values.set(3, ControlKind::Gain, -3.0f);
    values.resetBand(2);
    EXPECT_EQ(values.value(2, ControlKind::Gain), kParams[8].defaultValue);
    EXPECT_EQ(values.value(2, ControlKind::Q), kParams[10].defaultValue);
    EXPECT_EQ(values.value(3, ControlKind::Gain), -3.0f);
}

// --- the handles ------------------------------------------------------------------

TEST(BandHandles, StandAtFrequencyAndGainOrOnTheZeroLineInsideThePlot)
{
    const PlotGeometry plot = plot48k();
    EditorValues values = EditorValues::defaults();
    values.set(2, ControlKind::Frequency, 20.0f);
    values.set(2, ControlKind::Gain, 6.0f);
    values.set(1, ControlKind::FilterType, 0.0f);  // a low pass: its gain does not act
    values.set(1, ControlKind::Gain, 12.0f);
    values.set(1, ControlKind::Frequency, 40.0f);
    values.set(3, ControlKind::Gain, 40.0f);       // above the plot
    values.set(3, ControlKind::Frequency, 5.0f);   // left of it
    values.set(4, ControlKind::Frequency, std::nanf(""));
    // Entry 0 is band 1. At 20 Hz, band 2 stands one octave from the 10 Hz edge, and 6 dB puts it
    // 60 pixels above the zero line. Band 1, a pass at 40 Hz, stands two octaves in and on the
    // zero line in spite of its 12 dB. Band 3 is held to the top left corner, and band 4's NaN
    // frequency to the left edge, so that its handle can still be drawn and grabbed.
    const auto at = handlePositions(values, plot);
    EXPECT_NEAR(at[1].x, 50.0 + octavePixels(), 1e-9);
    EXPECT_NEAR(at[1].y, 220.0, 1e-9);
    EXPECT_NEAR(at[0].x, 50.0 + 2.0 * octavePixels(), 1e-9);
    EXPECT_NEAR(at[0].y, 280.0, 1e-9);
    EXPECT_EQ(at[2].x, kArea.x);
    EXPECT_EQ(at[2].y, kArea.y);
    EXPECT_EQ(at[3].x, kArea.x);
}

TEST(BandHandles, APressTakesTheNearestHandleWithinReach)
{
    // A press at x = 113 lies 13 pixels from band 1 and 7 from band 2, so the nearer one wins. A
    // distance equal to the reach still counts, half a pixel more does not, and 0 means no handle.
    // On a tie the higher band wins.
    const std::array<Point, kBandCount> handles{{{100, 100}, {120, 100}, {300, 300}, {300, 300}}};
    struct Case {
        Point press;
        int band;
    } cases[] = {
        {{104, 100}, 1}, {{113, 100}, 2}, {{100, 100 + kHandleReach}, 1}, {{100, 100 + kHandleReach + 0.5}, 0},
        {{300, 305}, 4},  // two on one spot: the one drawn on top
        {{500, 500}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(handleAt(handles, c.press), c.band) << c.press.x << "," << c.press.y;
}

// --- the gestures ------------------------------------------------------------------

struct Drag {
    // Plays the editor's part around a gesture: press starts it on the band's handle, and by feeds
    // an edit back into values, so that the next move sees its result. Offsets are from the press
    // point, not from the last move: by(0, -50) and then by(0, -90) leave the pointer 90 pixels
    // up, not 140.
    PlotGeometry plot = plot48k();
    EditorValues values = EditorValues::defaults();
    HandleGesture gesture;
    Point start;

    void press(int band, Modifiers modifiers = {}, unsigned timeMs = 1000)
    {
        start = handlePosition(values, band, plot);
        gesture.press(band, start, modifiers, timeMs, values, plot);
    }
    std::optional<BandEdit> by(double dx, double dy, Modifiers modifiers = {})
    {
        auto edit = gesture.move({start.x + dx, start.y + dy}, modifiers, values, plot);
        if (edit) {
            if (edit->frequencyHz) values.set(edit->band, ControlKind::Frequency, *edit->frequencyHz);
            if (edit->gainDb) values.set(edit->band, ControlKind::Gain, *edit->gainDb);
            if (edit->q) values.set(edit->band, ControlKind::Q, *edit->q);
        }
        return edit;
    }
};

TEST(HandleGesture, ADragMovesFrequencyAlongTheLogAxisAndGainAlongTheDbAxis)
{
    struct Case {
        double dx, dy, hz, db;
    } cases[] = {
        {octavePixels(), -60.0, 2000.0, 6.0},           // an octave right, 6 dB up
        {-2.0 * octavePixels(), 125.0, 250.0, -12.5},   // two octaves left, 12.5 dB down
        {octavePixels() * std::log2(1.5), 0.0, 1500.0, 0.0},
    };
    for (const Case& c : cases) {
        // A new gesture for each case, as the band would otherwise start where the last case left
        // it. Band 2 starts at 1000 Hz and 0 dB. The results are compared exactly, which works
        // because a drag rounds to whole hertz and tenths of a dB here, hiding the error of the
        // logarithms.
        Drag drag;
        drag.press(2);
        const auto edit = drag.by(c.dx, c.dy);
        ASSERT_TRUE(edit);
        EXPECT_EQ(*edit->frequencyHz, static_cast<float>(c.hz)) << c.dx << "," << c.dy;
        EXPECT_EQ(*edit->gainDb, static_cast<float>(c.db)) << c.dx << "," << c.dy;
        EXPECT_FALSE(edit->q);
    }
}

TEST(HandleGesture, NothingMovesUntilThePointerLeavesTheThreshold)
{
    Drag drag;
    drag.press(3);
    // 0.6 of the threshold on both axes is 0.85 of it in distance, still inside.
    EXPECT_FALSE(drag.by(kDragThreshold * 0.6, kDragThreshold * 0.6));
    EXPECT_FALSE(drag.gesture.moved());
    EXPECT_TRUE(drag.by(kDragThreshold + 1.0, 0.0));
    // Once moving, coming back inside the threshold still moves the band.
    EXPECT_TRUE(drag.by(0.0, 1.0));
}

TEST(HandleGesture, FineDragMovesATenthFromWhereShiftTookOver)
{
    Drag drag;
    drag.press(2);
    // At 10 pixels a dB, 50 pixels up are 5 dB. Modifiers in the calls below are written Shift
    // first, then Alt.
    drag.by(0.0, -50.0);  // +5 dB
    EXPECT_EQ(drag.values.value(2, ControlKind::Gain), 5.0f);
    // Shift pressed here: the handle stays where it was ...
    const auto same = drag.by(0.0, -50.0, {true, false});
    ASSERT_TRUE(same);
    EXPECT_EQ(*same->gainDb, 5.0f);
    // ... and 40 more pixels up give a tenth: 0.4 dB, to a hundredth.
    const auto fine = drag.by(0.0, -90.0, {true, false});
    EXPECT_EQ(*fine->gainDb, 5.4f);
    // A fine drag keeps a digit more of the frequency too.
    const auto right = drag.by(octavePixels() * 10.0 * std::log2(1.0123), -90.0, {true, false});
    EXPECT_EQ(*right->frequencyHz, 1012.3f);
}

TEST(HandleGesture, AltDragDoublesQEverySixtyPixelsUpAndPassesHaveNone)
{
    struct Case {
        double dy;
        Modifiers modifiers;
        float q;
    } cases[] = {
        {-kPixelsPerQOctave, {false, true}, 2.0f},
        {2.0 * kPixelsPerQOctave, {false, true}, 0.25f},
        {-kPixelsPerQOctave, {true, true}, 1.07f},  // 2^0.1
        {-20.0 * kPixelsPerQOctave, {false, true}, 10.0f},  // held to the parameter's range
    };
    for (const Case& c : cases) {
        // Q is 1 at the press, so one kPixelsPerQOctave up gives 2, two down give 1/4, and with
        // Shift a tenth of an octave gives 1.0718, rounded to 1.07. Twenty octaves up stop at 10.
        Drag drag;
        drag.press(3, {false, true});
        const auto edit = drag.by(0.0, c.dy, c.modifiers);
        ASSERT_TRUE(edit);
        EXPECT_EQ(*edit->q, c.q) << c.dy;
        EXPECT_FALSE(edit->frequencyHz);
    }
    Drag pass;
    pass.press(1, {false, true});
    EXPECT_FALSE(pass.by(0.0, -kPixelsPerQOctave, {false, true}));
}

TEST(HandleGesture, DragsStopAtTheParameterRangesAndPassesKeepTheirGain)
{
    Drag drag;
    drag.press(2);
    // 5000 pixels run far off the plot. Frequency stops at the parameter's 22040 Hz, below the
    // plot's 24000, and the move back the other way shows that the overshoot leaves nothing
    // behind, since offsets count from the press.
    const auto edit = drag.by(5000.0, -5000.0);
    EXPECT_EQ(*edit->frequencyHz, 22040.0f);
    EXPECT_EQ(*edit->gainDb, 24.0f);
    const auto low = drag.by(-5000.0, 5000.0);
    EXPECT_EQ(*low->frequencyHz, 10.0f);
    EXPECT_EQ(*low->gainDb, -24.0f);

    Drag pass;
    pass.values.set(1, ControlKind::FilterType, 2.0f);  // high pass
    pass.press(1);
    const auto moved = pass.by(-octavePixels(), -100.0);
    // Band 1 starts at 5000 Hz, so an octave left is 2500. The 100 pixels up are dropped: a pass
    // has no gain to change.
    EXPECT_EQ(*moved->frequencyHz, 2500.0f);
    EXPECT_FALSE(moved->gainDb);
}

TEST(HandleGesture, AnAltClickResetsAndAClickOrADragDoesNot)
{
    Drag click;
    click.press(2, {false, true});
    // The reset is decided on release, because an Alt press may still turn into a Q drag. The last
    // release below shows that a gesture ends once; a second release has nothing to report.
    EXPECT_EQ(click.gesture.release(), ReleaseResult::Reset);
    Drag plain;
    plain.press(2);
    EXPECT_EQ(plain.gesture.release(), ReleaseResult::Nothing);
    Drag dragged;
    dragged.press(2, {false, true});
    dragged.by(0.0, -30.0, {false, true});
    EXPECT_EQ(dragged.gesture.release(), ReleaseResult::Dragged);
    EXPECT_EQ(dragged.gesture.release(), ReleaseResult::Nothing);
}

TEST(HandleGesture, TwoQuickClicksOnOneHandleAreADoubleClick)
{
    struct Case {
        int secondBand;
        unsigned gapMs;
        bool dragFirst;
        PressResult result;
    } cases[] = {
        {2, 200, false, PressResult::DoubleClick}, {2, kDoubleClickMs, false, PressResult::DoubleClick},
        {2, kDoubleClickMs + 1, false, PressResult::Grabbed}, {3, 200, false, PressResult::Grabbed},
        {2, 200, true, PressResult::Grabbed},
    };
    for (const Case& c : cases) {
        Drag drag;
        drag.press(2, {}, 1000);
        if (c.dragFirst) drag.by(20.0, 0.0);
        drag.gesture.release();
        const Point p = handlePosition(drag.values, c.secondBand, drag.plot);
        // The gap is counted from press to press; kDoubleClickMs itself is still quick enough and
        // one millisecond more is not.
        EXPECT_EQ(drag.gesture.press(c.secondBand, p, {}, 1000 + c.gapMs, drag.values, drag.plot), c.result)
            << "band " << c.secondBand << ", " << c.gapMs << " ms";
    }
}

TEST(HandleGesture, TheWheelStepsQByAnEighthOfAnOctaveOrAFortieth)
{
    EditorValues values = EditorValues::defaults();
    values.set(2, ControlKind::Q, 2.0f);
    struct Case {
        double steps;
        bool fine;
        double q;
    } cases[] = {{1.0, false, 2.0 * std::pow(2.0, 1.0 / 8.0)}, {-1.0, false, 2.0 / std::pow(2.0, 1.0 / 8.0)},
                 {1.0, true, 2.0 * std::pow(2.0, 1.0 / 40.0)}, {3.0, false, 2.0 * std::pow(2.0, 3.0 / 8.0)}};
    for (const Case& c : cases) {
        const auto edit = wheelEdit(2, c.steps, c.fine, values);
        ASSERT_TRUE(edit);
        // Q is rounded to 0.01, so it may lie 0.005 off the exact power, and the small extra
        // covers float. One step up from 2 gives 2.181, rounded to 2.18.
        EXPECT_NEAR(*edit->q, c.q, 0.005 + 1e-6) << c.steps << (c.fine ? " fine" : "");
    }
    // No edit comes back where there is nothing to do: band 4's default type has no Q, and zero
    // steps move nothing. At the lower limit of 0.1 a step down does give an edit, holding the
    // same 0.1.
    EXPECT_FALSE(wheelEdit(4, 1.0, false, values));
    EXPECT_FALSE(wheelEdit(2, 0.0, false, values));
    values.set(2, ControlKind::Q, 0.1f);
    EXPECT_EQ(*wheelEdit(2, -1.0, false, values)->q, 0.1f);
}

TEST(HandleGesture, KeysStepFrequencyByATwelfthOfAnOctaveGainByHalfADecibelAndQAsTheWheel)
{
    EditorValues values = EditorValues::defaults();
    values.set(2, ControlKind::Gain, 3.0f);
    values.set(2, ControlKind::Q, 2.0f);
    struct Case {
        StepKey key;
        bool fine;
        double hz, db, q;  // NAN: left alone
    } cases[] = {
        {StepKey::Right, false, 1000.0 * std::pow(2.0, 1.0 / 12.0), NAN, NAN},
        {StepKey::Left, false, 1000.0 / std::pow(2.0, 1.0 / 12.0), NAN, NAN},
        {StepKey::Right, true, 1000.0 * std::pow(2.0, 1.0 / 120.0), NAN, NAN},
        {StepKey::Up, false, NAN, 3.5, NAN},
        {StepKey::Down, true, NAN, 2.95, NAN},
        {StepKey::PageUp, false, NAN, NAN, 2.0 * std::pow(2.0, 1.0 / 8.0)},
        {StepKey::PageDown, true, NAN, NAN, 2.0 / std::pow(2.0, 1.0 / 40.0)},
    };
    for (const Case& c : cases) {
        // The edits are not written back, so the cases share one start: 1000 Hz, 3 dB and Q 2.
        // Right gives 1059.46, rounded to 1059; fine steps are a tenth as long, so a fine Down
        // goes to 2.95.
        const auto edit = keyEdit(2, c.key, c.fine, values, 24000.0);
        ASSERT_TRUE(edit);
        EXPECT_EQ(edit->frequencyHz.has_value(), !std::isnan(c.hz));
        EXPECT_EQ(edit->gainDb.has_value(), !std::isnan(c.db));
        EXPECT_EQ(edit->q.has_value(), !std::isnan(c.q));
        // Rounded as a drag rounds: 1 Hz (0.1 fine) above 100 Hz, 0.1 dB (0.01 fine), Q 0.01.
        if (edit->frequencyHz) {
            EXPECT_NEAR(*edit->frequencyHz, c.hz, c.fine ? 0.05 : 0.5);
        }
        if (edit->gainDb) {
            EXPECT_NEAR(*edit->gainDb, c.db, 1e-6);
        }
        if (edit->q) {
            EXPECT_NEAR(*edit->q, c.q, 0.005 + 1e-6);
        }
    }
    // A pass has no gain to step, and no key leaves the parameter's range.
    EXPECT_FALSE(keyEdit(1, StepKey::Up, false, [] {
        EditorValues v = EditorValues::defaults();
        v.set(1, ControlKind::FilterType, 0.0f);
        return v;
    }(), 24000.0));
    // A twelfth of an octave above 22000 is about 23308 Hz, so the step is cut to the end of the
    // range; likewise 23.8 + 0.5 stops at 24.
    values.set(3, ControlKind::Frequency, 22000.0f);
    EXPECT_EQ(*keyEdit(3, StepKey::Right, false, values, 24000.0)->frequencyHz, 22040.0f);
    values.set(3, ControlKind::Gain, 23.8f);
    EXPECT_EQ(*keyEdit(3, StepKey::Up, false, values, 24000.0)->gainDb, 24.0f);
}

// --- the meter -------------------------------------------------------------------

TEST(OutputMeter, TheScaleRunsFromItsBottomToItsTopWithZonesAtMinus18Minus6And0)
{
    // The scale spans 66 dB, from -60 to 6, so -27 dB is 33 / 66 = 0.5, and levels outside are
    // held to the ends. A zone includes its upper limit: -18 is still Safe, -6 still Loud and 0
    // still Hot.
    struct Case {
        double db, fraction;
        MeterZone zone;
    } cases[] = {
        {-96.0, 0.0, MeterZone::Safe}, {-60.0, 0.0, MeterZone::Safe}, {-27.0, 0.5, MeterZone::Safe},
        {-18.0, 42.0 / 66.0, MeterZone::Safe}, {-17.9, 42.1 / 66.0, MeterZone::Loud}, {-6.0, 54.0 / 66.0, MeterZone::Loud},
        {-0.1, 59.9 / 66.0, MeterZone::Hot}, {0.0, 60.0 / 66.0, MeterZone::Hot}, {0.01, 60.01 / 66.0, MeterZone::Over},
        {6.0, 1.0, MeterZone::Over}, {24.0, 1.0, MeterZone::Over},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(meterFraction(c.db), c.fraction, 1e-12) << c.db;
        EXPECT_EQ(meterZone(c.db), c.zone) << c.db;
    }
    EXPECT_EQ(meterFraction(std::nan("")), 0.0);
}

TEST(OutputMeter, ThePeakLineHoldsForItsTimeAndTheClipLatchesUntilCleared)
{
    ChannelMeter meter;
    // The arguments are a level in dB and a time in seconds. The caller supplies the time, so the
    // test needs no waiting. The level follows at once, while the hold keeps the -3 from second
    // 10.
    meter.show(-3.0, 10.0);
    meter.show(-20.0, 10.5);
    EXPECT_EQ(meter.levelDb(), -20.0);
    EXPECT_EQ(meter.holdDb(), -3.0);
    meter.show(-30.0, 10.0 + kPeakHoldSeconds);
    // The hold time itself still counts; just past it the line drops to the level shown then, -30,
    // not to the -20 in between.
    EXPECT_EQ(meter.holdDb(), -3.0);
    meter.show(-30.0, 10.0 + kPeakHoldSeconds + 0.01);
    EXPECT_EQ(meter.holdDb(), -30.0);

    EXPECT_FALSE(meter.clipped());
    meter.show(0.0, 20.0);
    EXPECT_FALSE(meter.clipped()) << "full scale is not past it";
    meter.show(0.2, 20.1);
    meter.show(-40.0, 30.0);
    EXPECT_TRUE(meter.clipped());
    meter.clearClip();
    EXPECT_FALSE(meter.clipped());
}

// --- the layout -------------------------------------------------------------------

bool overlap(const Rect& a, const Rect& b)
{
    // Strict comparisons, so rectangles that share an edge do not overlap.
    return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

bool inside(const Rect& inner, const Rect& outer)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.right() <= outer.right() && inner.bottom() <= outer.bottom();
}

TEST(EditorLayout, EverythingFitsApartAtEverySizeAndEachControlAnswersAtItsCentre)
{
    // The last size is below the minimum. The layout is then expected to keep the minimum, and
    // window is widened the same way for the checks.
    const double sizes[][2] = {{kMinimumWidth, kMinimumHeight}, {kDefaultWidth, kDefaultHeight}, {1600.0, 900.0},
                               {400.0, 300.0}};
    for (const auto& size : sizes) {
        const EditorLayout layout = layoutFor(size[0], size[1]);
        const Rect window{0.0, 0.0, std::max(size[0], kMinimumWidth), std::max(size[1], kMinimumHeight)};
        std::vector<std::pair<Rect, ControlHit>> controls = {
            {layout.rangeButton, {ControlType::Range, 0}}, {layout.bypassButton, {ControlType::Bypass, 0}},
            {layout.clipLight, {ControlType::Clip, 0}}};
        for (int band = 1; band <= kBandCount; ++band) {
            const BandPanel& panel = layout.bands[static_cast<std::size_t>(band - 1)];
            controls.push_back({panel.onButton, {ControlType::BandOn, band}});
            controls.push_back({panel.channelButton, {ControlType::BandChannel, band}});
            // Bands without a choice of shape have no such button to hit; the check below falls
            // back to the channel button when the shape button's width is 0.
            if (hasShape(band)) controls.push_back({panel.shapeButton, {ControlType::BandShape, band}});
            EXPECT_TRUE(inside(panel.onButton, panel.frame));
            EXPECT_TRUE(inside(panel.shapeButton.width > 0 ? panel.shapeButton : panel.channelButton, panel.frame));
            EXPECT_FALSE(overlap(panel.frame, layout.plot));
            EXPECT_GE(panel.values.height, 14.0) << "room for a line of values";
        }
        EXPECT_FALSE(overlap(layout.plot, layout.meter));
        EXPECT_GT(layout.plot.width, 400.0);
        EXPECT_GT(layout.plot.height, 200.0);
        for (std::size_t i = 0; i < controls.size(); ++i) {
            const Rect& r = controls[i].first;
            EXPECT_TRUE(inside(r, window)) << size[0] << "x" << size[1] << " control " << i;
            EXPECT_GE(r.height, 20.0);
            for (std::size_t j = i + 1; j < controls.size(); ++j) EXPECT_FALSE(overlap(r, controls[j].first)) << i << " " << j;
            const ControlHit hit = controlAt(layout, {r.x + r.width / 2.0, r.y + r.height / 2.0});
            EXPECT_EQ(hit.type, controls[i].second.type) << i;
            EXPECT_EQ(hit.band, controls[i].second.band) << i;
        }
        // The plot itself answers None, as presses there are for the handles.
        EXPECT_EQ(controlAt(layout, {layout.plot.x + 10.0, layout.plot.y + 10.0}).type, ControlType::None);
    }
}

TEST(EditorLayout, TheRangeButtonStepsThroughTwelveTwentyFourAndFortyEight)
{
    EXPECT_EQ(nextRange(12.0), 24.0);
    EXPECT_EQ(nextRange(24.0), 48.0);
    EXPECT_EQ(nextRange(48.0), 12.0);
}

// --- the numbers -------------------------------------------------------------------

TEST(ValueText, NumbersReadWithSteadyDigits)
{
    // The edges between formats matter here. 99.96 rounds up into the range shown without
    // decimals, and 999.6 into kilohertz; -0.04 loses its sign once it rounds to zero; a level at
    // the floor passed in reads -inf. 56.25 and 1.25 are exact ties in binary and go to the even
    // digit.
    struct Case {
        std::string text, expected;
    } cases[] = {
        {hzText(56.25), "56.2 Hz"},   {hzText(99.96), "100 Hz"},     {hzText(120.0), "120 Hz"},
        {hzText(999.6), "1.00 kHz"},  {hzText(1250.0), "1.25 kHz"},  {hzText(12500.0), "12.5 kHz"},
        {hzText(std::nan("")), "nan Hz"},
        {dbText(3.0), "+3.0 dB"},     {dbText(-12.46), "-12.5 dB"},  {dbText(-0.04), "0.0 dB"},
        {dbText(0.0), "0.0 dB"},      {qText(0.707), "Q 0.71"},     {qText(10.0), "Q 10.00"},
        {meterText(-12.34, -96.0), "-12.3"}, {meterText(-96.0, -96.0), "-inf"}, {meterText(1.25, -96.0), "1.2"},
        {gridHzText(20.0), "20"},     {gridHzText(1000.0), "1k"},    {gridHzText(20000.0), "20k"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

}  // namespace
}  // namespace quorbel::plugins::editor
