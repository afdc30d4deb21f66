#pragma once
// Short vectors: two bands side by side, one per lane (the Butterworth bands
// 1 and 4 in a Double2, the bells 2 and 3 in the first two lanes of a
// Float4), and four frames at a time in the mid/side codec. Every operation
// on them is the same IEEE operation on each lane as on a scalar, so a lane
// gives bit for bit what the scalar code gives.
//
// GCC and Clang get their native vector types. Other compilers, or a build
// with QUORBEL_PORTABLE_LANES defined, get LaneVector: the same operations
// written out lane by lane, which a compiler is free to vectorise.

#if (defined(__GNUC__) || defined(__clang__)) && !defined(QUORBEL_PORTABLE_LANES)

namespace quorbel {

using Double2 = double __attribute__((vector_size(2 * sizeof(double))));
using Float4 = float __attribute__((vector_size(4 * sizeof(float))));

}  // namespace quorbel

#else

namespace quorbel {

// An aggregate, so `Double2{a, b}` fills the first lanes and zeroes the rest,
// as it does for the native vector types.
template <typename T, int N>
struct LaneVector {
    T lane[N];

    T& operator[](int i) { return lane[i]; }
    const T& operator[](int i) const { return lane[i]; }

    friend LaneVector operator+(const LaneVector& a, const LaneVector& b)
    {
        LaneVector r;
        for (int i = 0; i < N; ++i) r.lane[i] = a.lane[i] + b.lane[i];
        return r;
    }
    friend LaneVector operator-(const LaneVector& a, const LaneVector& b)
    {
        LaneVector r;
        for (int i = 0; i < N; ++i) r.lane[i] = a.lane[i] - b.lane[i];
        return r;
    }
    friend LaneVector operator*(const LaneVector& a, const LaneVector& b)
    {
        LaneVector r;
        for (int i = 0; i < N; ++i) r.lane[i] = a.lane[i] * b.lane[i];
        return r;
    }
    friend LaneVector operator*(const LaneVector& a, T scale)
    {
        LaneVector r;
        for (int i = 0; i < N; ++i) r.lane[i] = a.lane[i] * scale;
        return r;
    }
    friend LaneVector operator-(const LaneVector& a)
    {
        LaneVector r;
        for (int i = 0; i < N; ++i) r.lane[i] = -a.lane[i];
        return r;
    }
};

using Double2 = LaneVector<double, 2>;
using Float4 = LaneVector<float, 4>;

static_assert(sizeof(Float4) == 4 * sizeof(float), "Float4 is loaded and stored as four packed floats");

}  // namespace quorbel

#endif

namespace quorbel {

// A one in every lane, of the type of the argument.
inline double oneLike(double) { return 1.0; }
inline float oneLike(float) { return 1.0f; }
inline Double2 oneLike(const Double2&) { return Double2{1.0, 1.0}; }
inline Float4 oneLike(const Float4&) { return Float4{1.0f, 1.0f, 1.0f, 1.0f}; }

}  // namespace quorbel
