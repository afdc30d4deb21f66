#pragma once
// A client of the studio's server and the steps that move it on.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/studio-server/Answer.h"

namespace quorbel::tool::studio {

using Clock = std::chrono::steady_clock;

// One client from accept to close. Nothing waits on it: each turn of the
// loop does what its socket allows at once, and every phase has a deadline.
struct Connection {
    enum class Phase { Head, Answer, Close };
    int socket = -1;
    Phase phase = Phase::Head;
    Clock::time_point deadline;  // for the whole phase
    Clock::time_point stalled;   // in Answer: the client must have taken a byte by then
    std::string bytes;           // the head so far; then the answer's head (and error page) to send
    std::size_t sent = 0;        // of `bytes`, in Answer
    int file = -1;               // then a file's bytes from `offset`, `left` of them
    off_t offset = 0;
    off_t left = 0;
    std::size_t drained = 0;     // in Close: what the client still sent, read and dropped
};

// Moves a connection on to sending `answer`.
void beginAnswer(Connection& c, const Answer& answer, Clock::time_point now);

// Sends what the socket takes now, at most a slice of a file. Returns false
// when the connection is to be dropped: the client went, or took too long.
bool sendAnswer(Connection& c, Clock::time_point now);

// Reads and drops what the client still sends, until it closes, the moment
// passes or too much came.
bool drain(Connection& c, std::uint32_t events, Clock::time_point now);

// An answer cut off (past its deadline, or the client gone) ends with a
// reset: a plain close would leave what the client has not read with the
// kernel, which would go on sending it to the slow reader.
void closeConnection(Connection& c);

}  // namespace quorbel::tool::studio
