#pragma once
// How the tool opens files with libsndfile. A failed open leaves its error
// and log in one place for the whole process, so opens take turns, the
// reason read before the turn ends; and libsndfile closes the descriptor of a
// failed open whatever it was asked, so it is given one of its own, which it
// always closes.

#include <mutex>

namespace quorbel::tool {

// Held from the open until its failure has been explained.
std::unique_lock<std::mutex> sndfileOpeningTurn();

// A new descriptor of the same open file for libsndfile to own (and close),
// or -1 with errno set.
int descriptorForSndfile(int descriptor);

}  // namespace quorbel::tool
