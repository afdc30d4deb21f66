#include "filters/DesignedFilter.h"

namespace quorbel::filters {

DesignedFilter::~DesignedFilter() = default;

void DesignedFilter::assignParams(const ParamVector& params) {
    currentParams_ = params;
    applyParams(params);
}

int DesignedFilter::indexOfTag(ParamTag tag) const {
    for (int i = paramCount() - 1; i >= 0; --i) {
        if (describeParam(i).tag == tag) {
            return i;
        }
    }
    return -1;
}

void DesignedFilter::adoptParamsFrom(const DesignedFilter* source) {
    ParamVector values{};
    for (int i = 0; i < paramCount() && i < kParamVectorSize; ++i) {
        values[i] = describeParam(i).defaultValue;
    }
    currentParams_ = values;

    if (source != nullptr) {
        for (int i = 0; i < paramCount() && i < kParamVectorSize; ++i) {
            const ParamDescriptor own = describeParam(i);
            for (int j = 0; j < source->paramCount() && j < kParamVectorSize; ++j) {
                if (source->describeParam(j).tag == own.tag) {
                    currentParams_[i] = own.clampToRange(source->currentParams_[j]);
                    break;
                }
            }
        }
    }
    applyParams(currentParams_);
}

}  // namespace quorbel::filters
