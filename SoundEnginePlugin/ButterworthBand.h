#pragma once
// One Butterworth band of the effect, the object it keeps in host storage:
// where it designs, the filter library's two design cores,
// one for the low and high pass, one for the shelves, and the design they
// last gave. Kept from design to design, a core's prototype keeps its roots
// (and the angle of its first pair, which the order alone fixes), so that a
// change of the cutoff alone takes no trigonometry: the effect's band keeps
// one as its object. A fresh designer gives the same bits; the cores refer
// into their own storage, so a designer is built in place and never copied.

#include "SoundEnginePlugin/BandDesign.h"
#include "SoundEnginePlugin/BandSettings.h"
#include "filters/ButterworthPrototype.h"
#include "filters/ButterworthShelfPrototype.h"
#include "filters/DesignCore.h"
#include "filters/ParamDescriptor.h"

namespace quorbel {

struct ButterworthBand {
    ButterworthBand();

    // The band's design from its settings (see designButterworthBand), kept
    // as the last one.
    const BandDesign<double>& design(const BandSettings& settings, double sampleRate);

    filters::DesignCore<filters::ButterworthPrototype> pass;
    filters::DesignCore<filters::ButterworthShelfPrototype> shelf;
    BandDesign<double> last{};
    // What each parameter's descriptor clamps it to, found once: the same
    // clamp as the descriptor's own, without its calls at every design.
    filters::ClampBounds rateBounds;
    filters::ClampBounds orderBounds;
    filters::ClampBounds cutoffBounds;
    filters::ClampBounds gainBounds;
};

}  // namespace quorbel
