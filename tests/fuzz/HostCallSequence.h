#pragma once
// Turns any string of bytes into a sequence of host calls on the plug-in,
// found through g_pAKPluginList, with a tracking allocator, and checks what a
// host may rely on after every call. The fuzzer runs it on generated inputs,
// and the replay test on the committed corpus and regression inputs.
//
// The input is a list of commands. Each starts with a byte that picks the
// command (its value modulo the number of commands); the arguments follow,
// little-endian, and bytes past the end of the input read as zero.
//
//   0  SetParam          u16 id, u32 value bits, u8 flags (bit 0: null value pointer)
//   1  SetParamsBlock    u8 size (255: a null pointer with size 76), then that many bytes
//   2  Execute           u8 channels (mod 10), u16 uMaxFrames (mod 1025),
//                        u16 uValidFrames (mod 1100), u8 content, u8 flags (bit 0: null pData);
//                        content mod 4: 0 the bits of a pattern (u8 length, then
//                        that many bytes, repeated), 1 bytes scaled to [-1, 1)
//                        (u8 length, bytes), 2 silence, 3 seeded noise (u32 seed)
//   3  Reset
//   4  TimeSkip          u32 frames
//   5  Clone             clones the parameter object, or ends the clone there is
//   6  Term the effect
//   7  Create the effect u8 flags (bit 0: leave it without Init), u32 sample rate
//   8  Init the effect   u32 sample rate, for one created without Init
//   9  Swap              with no effect alive: end the parameter object, the clone takes its place
//   10 Refuse            u8 k: the allocator refuses the k-th (mod 16) request from now
//   11 Run dry           u8 k: the allocator refuses every request from the k-th on
//   12 Stop refusing
//   13 New parameters    with no effect alive: end the parameter object and
//                        make one from its factory, Init with u8 size (0 the
//                        defaults, 255 a null pointer with size 76), then that many bytes
//
// A parameter object with the defaults and an effect at 48000 Hz are made
// when a command needs them and there are none. At the end every object is
// ended and the allocator must hold nothing.

#include <cstddef>
#include <cstdint>
#include <string>

namespace quorbel::fuzz {

// Empty when every expectation held; otherwise the first that did not.
std::string runHostCalls(const std::uint8_t* data, std::size_t size);

}  // namespace quorbel::fuzz
