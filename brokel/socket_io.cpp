// Whole-buffer socket reads and writes with a time limit.
#include "brokel/socket_io.h"

#include <cerrno>

#include <poll.h>
#include <sys/socket.h>

#include "platform/core/clock.h"

namespace brokel {

namespace {

// Waits until the descriptor is ready for `events` within what is left of the time limit.
bool waitReady(int fd, short events, std::uint32_t start, int timeoutMs)
{
    for (;;) {
        // The rest is worked out anew from the common start on every round, so interrupted waits
        // do not extend the limit: with 3000 ms allowed and 1200 gone, poll gets 1800.
        const int left = timeoutMs - int(platform::tickCount() - start);
        if (left <= 0)
            return false;
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, left);
        // An error or hang-up also makes poll return above 0; the send or recv that follows then
        // reports it.
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

}  // namespace

bool sendAll(int fd, const void* data, std::size_t size, int timeoutMs)
{
    // Taken once, so the limit covers the whole buffer and not each piece.
    const std::uint32_t start = platform::tickCount();
    auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        // MSG_DONTWAIT keeps even a blocking socket from waiting here, leaving all waiting to
        // waitReady() and its limit.
        const ssize_t n = ::send(fd, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            bytes += n;
            size -= std::size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitReady(fd, POLLOUT, start, timeoutMs))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

IoResult receiveAll(int fd, void* data, std::size_t size, int timeoutMs)
{
    const std::uint32_t start = platform::tickCount();
    auto* bytes = static_cast<std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::recv(fd, bytes, size, MSG_DONTWAIT);
        if (n > 0) {
            bytes += n;
            size -= std::size_t(n);
        } else if (n == 0) {
            // size is above 0 here, so 0 from recv means the end of the stream, possibly after
            // part of the buffer was filled.
            return IoResult::Closed;
        } else if (errno == EINTR) {
            continue;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // Bytes already taken are not put back, so after a timeout the stream may stand in the
            // middle of a message.
            if (!waitReady(fd, POLLIN, start, timeoutMs))
                return IoResult::Failed;
        } else {
            return errno == ECONNRESET ? IoResult::Closed : IoResult::Failed;
        }
    }
    return IoResult::Done;
}

}  // namespace brokel
