/*
 * Draws a text bar over itself on one stderr line, with drawn_ recording whether there is a line
 * to erase.
 */
#include "tools/reports/ProgressBar.h"

#include <algorithm>
#include <cstdio>

#include <unistd.h>

namespace quorbel::tool {

namespace {

constexpr auto kQuietTime = std::chrono::seconds(1);
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr int kWidth = 40;

}  // namespace

ProgressBar::ProgressBar(std::string label)
    : label_(std::move(label)), terminal_(isatty(STDERR_FILENO) == 1), start_(Clock::now()), lastDraw_(start_)
{
}

ProgressBar::~ProgressBar() { finish(); }

void ProgressBar::update(std::int64_t done, std::int64_t total)
{
    if (!terminal_ || total <= 0) return;
    const Clock::time_point now = Clock::now();
    // The first drawing waits only for the quiet time; the redraw interval counts from then on.
    if (now - start_ < kQuietTime || (drawn_ && now - lastDraw_ < kRedrawInterval)) return;
    lastDraw_ = now;
    drawn_ = true;
    // Without the clamp, done above total would make kWidth - filled negative, and its cast to
    // size_t enormous.
    const double fraction = std::clamp(static_cast<double>(done) / static_cast<double>(total), 0.0, 1.0);
    const int filled = static_cast<int>(fraction * kWidth);
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(kWidth - filled), '.');
    std::fprintf(stderr, "\r%s [%s] %3d%%", label_.c_str(), bar.c_str(), static_cast<int>(fraction * 100.0));
    std::fflush(stderr);
}

void ProgressBar::finish()
{
    // Makes a repeated call harmless, such as the destructor's after an explicit finish().
    if (!drawn_) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    drawn_ = false;
}

}  // namespace quorbel::tool
