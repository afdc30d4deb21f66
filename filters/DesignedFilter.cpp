#include "filters/DesignedFilter.h"

#include <algorithm>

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

// The source's tags are read once, and each own descriptor at most twice
// (its default, then its clamp): building one is a virtual call and nine
// fields, and a band that follows automation adopts at every block.
void DesignedFilter::adoptParamsFrom(const DesignedFilter* source) {
    const int count = std::min(paramCount(), kParamVectorSize);
    ParamVector values{};
    for (int i = 0; i < count; ++i) {
        values[i] = describeParam(i).defaultValue;
    }
    currentParams_ = values;

    if (source != nullptr) {
        const int sourceCount = std::min(source->paramCount(), kParamVectorSize);
        ParamTag sourceTags[kParamVectorSize];
        for (int j = 0; j < sourceCount; ++j) {
            sourceTags[j] = source->describeParam(j).tag;
        }
        for (int i = 0; i < count; ++i) {
            const ParamDescriptor own = describeParam(i);
            for (int j = 0; j < sourceCount; ++j) {
                if (sourceTags[j] == own.tag) {
                    currentParams_[i] = own.clampToRange(source->currentParams_[j]);
                    break;
                }
            }
        }
    }
    applyParams(currentParams_);
}

}  // namespace quorbel::filters
