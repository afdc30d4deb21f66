#pragma once
// The four Butterworth designs: low pass, high pass, low shelf and high
// shelf, each wrapping one design core. Parameters by index: 0 sample rate,
// 1 order, 2 cutoff, 3 gain (shelves). Processing is added by PlainFilter.

#include <string>
#include <vector>

#include "filters/ButterworthPrototype.h"
#include "filters/ButterworthShelfPrototype.h"
#include "filters/DesignCore.h"
#include "filters/DesignedFilter.h"

namespace quorbel::filters {

// What the four designs share: the core, the root listing and the response.
template <class Prototype>
class ButterworthDesign : public DesignedFilter {
public:
    using Core = DesignCore<Prototype>;

    // Copies of the digital layout's records in use; empty before the first apply.
    std::vector<RootPair> listRootPairs() const override {
        const RootLayout& digital = core_.digital;
        return std::vector<RootPair>(digital.pairs, digital.pairs + digital.pairCount());
    }

    Complex responseAt(double normalisedFrequency) const override { return core_.chain.response(normalisedFrequency); }

    const Core& core() const { return core_; }

protected:
    Core core_;
};

class ButterworthLowPassDesign : public ButterworthDesign<ButterworthPrototype> {
public:
    static constexpr int kParamCount = 3;

    // setupLowPass with order p[1] truncated, rate p[0], cutoff p[2].
    static void designCore(Core& core, const ParamVector& params);

    FilterShape shape() const override { return FilterShape::LowPass; }
    std::string displayName() const override;
    int paramCount() const override { return kParamCount; }
    ParamDescriptor describeParam(int index) const override;
    void applyParams(const ParamVector& params) override { designCore(core_, params); }
};

class ButterworthHighPassDesign : public ButterworthDesign<ButterworthPrototype> {
public:
    static constexpr int kParamCount = 3;

    // setupHighPass with order p[1] truncated, rate p[0], cutoff p[2].
    static void designCore(Core& core, const ParamVector& params);

    FilterShape shape() const override { return FilterShape::HighPass; }
    std::string displayName() const override;
    int paramCount() const override { return kParamCount; }
    ParamDescriptor describeParam(int index) const override;
    void applyParams(const ParamVector& params) override { designCore(core_, params); }
};

class ButterworthLowShelfDesign : public ButterworthDesign<ButterworthShelfPrototype> {
public:
    static constexpr int kParamCount = 4;

    // setupLowShelf with order p[1] truncated, rate p[0], cutoff p[2], gain p[3].
    static void designCore(Core& core, const ParamVector& params);

    FilterShape shape() const override { return FilterShape::LowShelf; }
    std::string displayName() const override;
    int paramCount() const override { return kParamCount; }
    ParamDescriptor describeParam(int index) const override;
    void applyParams(const ParamVector& params) override { designCore(core_, params); }
};

class ButterworthHighShelfDesign : public ButterworthDesign<ButterworthShelfPrototype> {
public:
    static constexpr int kParamCount = 4;

    // setupHighShelf with order p[1] truncated, rate p[0], cutoff p[2], gain p[3].
    static void designCore(Core& core, const ParamVector& params);

    FilterShape shape() const override { return FilterShape::HighShelf; }
    std::string displayName() const override;
    int paramCount() const override { return kParamCount; }
    ParamDescriptor describeParam(int index) const override;
    void applyParams(const ParamVector& params) override { designCore(core_, params); }
};

}  // namespace quorbel::filters
