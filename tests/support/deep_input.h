// Helpers for tests of deep input: runs on a stack of a chosen size, and long repeated texts.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace zt::test {

// Runs f on the calling thread (stack 0), as the tools run scripts on the UI thread, which is the
// main thread, or on a thread of its own with a stack of that many bytes.
void onStack(std::size_t stack, const std::function<void()>& f);

// `piece` written `count` times.
std::string repeated(const std::string& piece, int count);

}  // namespace zt::test
