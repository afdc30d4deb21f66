#pragma once
// The one interface through which the rest of the system creates, sets,
// runs and inspects filter objects.

#include <string>
#include <vector>

#include "filters/Complex.h"
#include "filters/FilterShape.h"
#include "filters/ParamDescriptor.h"
#include "filters/ParamTag.h"
#include "filters/ParamVector.h"
#include "filters/RootPair.h"

namespace quorbel::filters {

// Every filter object holds all its storage inline: one allocation from any
// allocator holds it whole. The virtual operations keep this slot order.
class DesignedFilter {
public:
    DesignedFilter() = default;
    DesignedFilter(const DesignedFilter&) = delete;
    DesignedFilter& operator=(const DesignedFilter&) = delete;
    virtual ~DesignedFilter();

    virtual FilterShape shape() const = 0;
    virtual std::string displayName() const = 0;
    virtual int paramCount() const = 0;
    virtual ParamDescriptor describeParam(int index) const = 0;
    virtual std::vector<RootPair> listRootPairs() const = 0;
    // Response at a frequency in cycles per sample (Hz / sample rate).
    virtual Complex responseAt(double normalisedFrequency) const = 0;
    virtual int channelCount() const = 0;
    // Zeroes the delay values of every channel; bias, parameters and design stay.
    virtual void clearState() = 0;
    // In place over channels[c][0 .. count-1] for every channel.
    virtual void filterBlock(int count, double* const* channels) = 0;
    virtual void filterBlock(int count, float* const* channels) = 0;
    // Designs from the vector; neither clamps nor stores it.
    virtual void applyParams(const ParamVector& params) = 0;

    const ParamVector& currentParams() const { return currentParams_; }

    // Stores the vector as it is, then applies it.
    void assignParams(const ParamVector& params);

    // Stores the vector as it is without applying it: for a filter that only
    // holds parameters for another to adopt. Its design stays as the last
    // apply left it.
    void holdParams(const ParamVector& params) { currentParams_ = params; }

    // Index of the parameter carrying the tag, searched from the last one
    // down; -1 when none does.
    int indexOfTag(ParamTag tag) const;

    // Every parameter from the source's parameter with the same tag, clamped
    // by this filter's descriptor; defaults where the source lacks the tag
    // (or for all, with no source); 0 past the parameter count. Then applies.
    void adoptParamsFrom(const DesignedFilter* source);

private:
    ParamVector currentParams_{};
};

}  // namespace quorbel::filters
