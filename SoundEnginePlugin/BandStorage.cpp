/*
 * Obtains each band's object from the host's allocator on demand and hands them all back together;
 * a null pointer is the one mark of a missing object, which both methods rely on.
 */
#include "SoundEnginePlugin/BandStorage.h"

#include <type_traits>

#include "SoundEnginePlugin/HostAllocation.h"

namespace quorbel {

// Freed without a destructor.
static_assert(std::is_trivially_destructible_v<ButterworthBand> &&
              std::is_trivially_destructible_v<BandDesign<float>>);

bool BandStorage::obtain(AK::IAkPluginMemAlloc& allocator, int band)
{
    if (kindOf(band) == BandKind::Butterworth) {
        ButterworthBand*& object = butterworth_[at(band)];
        // Asking again keeps an object already held, and after a failure the pointer stays null,
        // so a later call retries.
        if (object == nullptr) object = NewFromHost<ButterworthBand>(allocator, __FILE__, __LINE__);
        return object != nullptr;
    }
    BandDesign<float>*& object = peaking_[at(band)];
    if (object == nullptr) object = NewFromHost<BandDesign<float>>(allocator, __FILE__, __LINE__);
    return object != nullptr;
}

void BandStorage::releaseAll(AK::IAkPluginMemAlloc& allocator)
{
    const auto release = [&allocator](auto*& object) {
        if (object != nullptr) allocator.Free(object);
        // Cleared through the reference, so a second release frees nothing and obtain can allocate
        // anew.
        object = nullptr;
    };
    for (ButterworthBand*& object : butterworth_) release(object);
    for (BandDesign<float>*& object : peaking_) release(object);
}

}  // namespace quorbel
