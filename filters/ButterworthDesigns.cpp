#include "filters/ButterworthDesigns.h"

#include "filters/TruncateToInt32.h"

namespace quorbel::filters {

namespace {

// Index layout shared by all four designs; the shelves add the gain at 3.
ParamDescriptor butterworthDescriptor(int index, int paramCount) {
    switch (index) {
    case 0:
        return sampleRateDescriptor();
    case 1:
        return orderDescriptor();
    case 2:
        return frequencyDescriptor();
    case 3:
        return paramCount > 3 ? gainDescriptor() : emptyDescriptor();
    default:
        return emptyDescriptor();
    }
}

// The order travels as a double and becomes an integer only here. NaN or an
// out-of-range value truncates to the lowest int, which the setup then
// brings into the core's order range.
int orderOf(const ParamVector& params) { return truncateToInt32(params[1]); }

}  // namespace

void ButterworthLowPassDesign::designCore(Core& core, const ParamVector& params) {
    core.setupLowPass(orderOf(params), params[0], params[2]);
}

std::string ButterworthLowPassDesign::displayName() const { return "Butterworth Low Pass"; }

ParamDescriptor ButterworthLowPassDesign::describeParam(int index) const {
    return butterworthDescriptor(index, kParamCount);
}

void ButterworthHighPassDesign::designCore(Core& core, const ParamVector& params) {
    core.setupHighPass(orderOf(params), params[0], params[2]);
}

std::string ButterworthHighPassDesign::displayName() const { return "Butterworth High Pass"; }

ParamDescriptor ButterworthHighPassDesign::describeParam(int index) const {
    return butterworthDescriptor(index, kParamCount);
}

void ButterworthLowShelfDesign::designCore(Core& core, const ParamVector& params) {
    core.setupLowShelf(orderOf(params), params[0], params[2], params[3]);
}

std::string ButterworthLowShelfDesign::displayName() const { return "Butterworth Low Shelf"; }

ParamDescriptor ButterworthLowShelfDesign::describeParam(int index) const {
    return butterworthDescriptor(index, kParamCount);
}

void ButterworthHighShelfDesign::designCore(Core& core, const ParamVector& params) {
    core.setupHighShelf(orderOf(params), params[0], params[2], params[3]);
}

std::string ButterworthHighShelfDesign::displayName() const { return "Butterworth High Shelf"; }

ParamDescriptor ButterworthHighShelfDesign::describeParam(int index) const {
    return butterworthDescriptor(index, kParamCount);
}

}  // namespace quorbel::filters
