#pragma once
// A progress bar on stderr for long renders. It stays hidden unless stderr is
// a terminal and the work has taken more than a second, so quick runs, pipes
// and logs see nothing of it.

#include <chrono>
#include <cstdint>
#include <string>

namespace quorbel::tool {

class ProgressBar {
public:
    explicit ProgressBar(std::string label);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // Cheap enough to call once per block: it redraws at most ten times a second.
    void update(std::int64_t done, std::int64_t total);
    // Clears the bar's line if it was drawn.
    void finish();

private:
    using Clock = std::chrono::steady_clock;

    std::string label_;
    bool terminal_ = false;
    bool drawn_ = false;
    Clock::time_point start_;
    Clock::time_point lastDraw_;
};

}  // namespace quorbel::tool
