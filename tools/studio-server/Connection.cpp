#include "tools/studio-server/Connection.h"

#include <sys/epoll.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace quorbel::tool::studio {

namespace {

constexpr auto kAnswerTime = std::chrono::seconds(30);   // to send a whole answer
constexpr auto kStallTime = std::chrono::seconds(5);     // a client that takes no byte for this long is let go
constexpr off_t kSlice = 1 << 20;                        // of a file to one client before the next has its turn
constexpr std::size_t kMaxDrain = 4 << 20;               // unread bytes taken before a close
constexpr auto kDrainTime = std::chrono::milliseconds(500);

}  // namespace

void beginAnswer(Connection& c, const Answer& answer, Clock::time_point now)
{
    const off_t length = answer.file >= 0 ? answer.length : static_cast<off_t>(answer.body.size());
    c.bytes = headOf(answer, length);
    if (!answer.headOnly && answer.file < 0) c.bytes += answer.body;
    if (answer.file >= 0 && !answer.headOnly) {
        c.file = answer.file;
        c.offset = answer.offset;
        c.left = answer.length;
    } else if (answer.file >= 0) {
        ::close(answer.file);
    }
    c.sent = 0;
    c.phase = Connection::Phase::Answer;
    c.deadline = now + kAnswerTime;
    c.stalled = now + kStallTime;
}

bool sendAnswer(Connection& c, Clock::time_point now)
{
    bool progress = false;
    while (c.sent < c.bytes.size()) {
        const ssize_t put =
            ::send(c.socket, c.bytes.data() + c.sent, c.bytes.size() - c.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (put <= 0) return false;
        c.sent += static_cast<std::size_t>(put);
        progress = true;
    }
    if (c.sent == c.bytes.size()) {
        off_t slice = kSlice;
        while (c.left > 0 && slice > 0) {
            const auto size = static_cast<std::size_t>(std::min(c.left, slice));
            const ssize_t put = ::sendfile(c.socket, c.file, &c.offset, size);
            if (put < 0 && errno == EINTR) continue;
            if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            if (put <= 0) return false;  // an error, or a file that became shorter
            c.left -= put;
            slice -= put;
            progress = true;
        }
    }
    if (progress) c.stalled = now + kStallTime;
    if (c.sent == c.bytes.size() && c.left == 0) {
        // Ended without a reset that could cost the client the answer: the
        // write side shut, what the client still sends (a body it was told
        // not to send) read and dropped for a moment.
        if (c.file >= 0) ::close(c.file);
        c.file = -1;
        std::string().swap(c.bytes);
        ::shutdown(c.socket, SHUT_WR);
        c.phase = Connection::Phase::Close;
        c.deadline = now + kDrainTime;
        return true;
    }
    return now < c.deadline && now < c.stalled;
}

bool drain(Connection& c, std::uint32_t events, Clock::time_point now)
{
    if (now >= c.deadline) return false;
    if ((events & (EPOLLIN | EPOLLHUP | EPOLLERR)) == 0) return true;
    char buffer[16384];
    const ssize_t got = ::recv(c.socket, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got > 0) c.drained += static_cast<std::size_t>(got);
    return !(got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) && c.drained <= kMaxDrain;
}

void closeConnection(Connection& c)
{
    if (c.phase == Connection::Phase::Answer) {
        const linger reset{1, 0};
        ::setsockopt(c.socket, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    if (c.file >= 0) ::close(c.file);
    ::close(c.socket);
    c.file = -1;
    c.socket = -1;
}

}  // namespace quorbel::tool::studio
