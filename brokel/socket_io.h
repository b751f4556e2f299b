// Whole-buffer socket reads and writes with a time limit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brokel {

enum class IoResult { Done, Closed, Failed };

// Sends every byte (never raising SIGPIPE); false on error or when `timeoutMs` passes.
bool sendAll(int fd, const void* data, std::size_t size, int timeoutMs);
// Receives exactly `size` bytes; Closed when the peer ended the connection first.
IoResult receiveAll(int fd, void* data, std::size_t size, int timeoutMs);

}  // namespace brokel
