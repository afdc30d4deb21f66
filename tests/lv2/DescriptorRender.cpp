// quorbel_lv2_descriptor_render MODULE: the bundle's binary driven through
// its lv2_descriptor alone, with no lilv and no host feature, so that the
// same program built for Linux and for Windows renders through the .so and
// the .dll. For block lengths 1, 64 and 1024 it renders a seeded stereo
// signal with the showcase-like settings, two of them changed at frame 4096,
// and prints a 64-bit FNV-1a hash of every output bit; the two builds must
// print the same lines.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <lv2/core/lv2.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

using DescriptorFunction = const LV2_Descriptor* (*)(std::uint32_t);

DescriptorFunction loadDescriptor(const char* path)
{
#if defined(_WIN32)
    HMODULE module = LoadLibraryA(path);
    if (module == nullptr) return nullptr;
    return reinterpret_cast<DescriptorFunction>(reinterpret_cast<void*>(GetProcAddress(module, "lv2_descriptor")));
#else
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) return nullptr;
    return reinterpret_cast<DescriptorFunction>(dlsym(module, "lv2_descriptor"));
#endif
}

// The same samples everywhere: integers, then one exact division each.
std::vector<float> seededSignal(std::size_t frames)
{
    std::vector<float> samples(2 * frames);
    std::uint32_t state = 0x1234567u;
    for (float& sample : samples) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        sample = static_cast<float>(static_cast<std::int32_t>(state >> 8) - (1 << 23)) / 16777216.0f;
    }
    return samples;
}

std::uint64_t fnv1a(const std::vector<float>& samples, std::uint64_t hash)
{
    for (const float sample : samples) {
        unsigned char bytes[4];
        std::memcpy(bytes, &sample, sizeof bytes);
        for (const unsigned char b : bytes) {
            hash ^= b;
            hash *= 0x100000001b3ull;
        }
    }
    return hash;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: quorbel_lv2_descriptor_render MODULE\n");
        return 2;
    }
    const DescriptorFunction descriptorOf = loadDescriptor(argv[1]);
    const LV2_Descriptor* descriptor = descriptorOf != nullptr ? descriptorOf(0) : nullptr;
    if (descriptor == nullptr) {
        std::fprintf(stderr, "quorbel_lv2_descriptor_render: %s has no LV2 descriptor\n", argv[1]);
        return 1;
    }
    std::printf("%s\n", descriptor->URI);
    constexpr std::size_t kFrames = 12000;
    const std::vector<float> input = seededSignal(kFrames);
    const LV2_Feature* noFeatures[] = {nullptr};
    for (const std::uint32_t blockFrames : {1u, 64u, 1024u}) {
        LV2_Handle instance = descriptor->instantiate(descriptor, 48000.0, "", noFeatures);
        if (instance == nullptr) {
            std::fprintf(stderr, "quorbel_lv2_descriptor_render: instantiate failed\n");
            return 1;
        }
        // The table's defaults, then a band on each signal doing something.
        float controls[22] = {1, 1, 0, 5000, 1, 1, 1, 1, 0, 1000, 1, 1, 1, 0, 500, 1, 1, 1, 0, 120, 3, 1};
        controls[1] = 0;       // band1Channel: mid
        controls[2] = 4;       // band1GainDb
        controls[8] = -5;      // band2GainDb
        controls[9] = 320;     // band2FrequencyHz
        controls[13] = 6;      // band3GainDb
        controls[20] = 2;      // band4Type: high pass
        for (std::uint32_t port = 0; port < 22; ++port) descriptor->connect_port(instance, port, &controls[port]);
        std::vector<float> left(kFrames), right(kFrames);
        for (std::size_t n = 0; n < kFrames; ++n) {
            left[n] = input[2 * n];
            right[n] = input[2 * n + 1];
        }
        descriptor->activate(instance);
        for (std::size_t start = 0; start < kFrames; start += blockFrames) {
            if (start >= 4096) {
                controls[8] = 9;   // band2GainDb
                controls[4] = 0;   // band1Type: low pass
            }
            const auto count = static_cast<std::uint32_t>(kFrames - start < blockFrames ? kFrames - start : blockFrames);
            descriptor->connect_port(instance, 22, &left[start]);
            descriptor->connect_port(instance, 23, &right[start]);
            descriptor->connect_port(instance, 24, &left[start]);
            descriptor->connect_port(instance, 25, &right[start]);
            descriptor->run(instance, count);
        }
        descriptor->deactivate(instance);
        descriptor->cleanup(instance);
        const std::uint64_t hash = fnv1a(right, fnv1a(left, 0xcbf29ce484222325ull));
        std::printf("%u-frame runs: %016llx\n", blockFrames, static_cast<unsigned long long>(hash));
    }
    return 0;
}
