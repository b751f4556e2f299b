// Helpers for tests of deep input.
#include "tests/support/deep_input.h"

#include <pthread.h>

#include <gtest/gtest.h>

namespace zt::test {

// Runs a callable on the caller's stack or on a thread with a stack of the given size, and builds
// long texts by repetition. The thread is joined before the return, so f can be passed by address.
void onStack(std::size_t stack, const std::function<void()>& f)
{
    if (stack == 0) {
        f();
        return;
    }
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, stack), 0);
    pthread_t thread;
    // pthread_create takes a plain function pointer, so the lambda captures nothing and gets f
    // through its argument.
    const auto call = [](void* p) -> void* {
        (*static_cast<const std::function<void()>*>(p))();
        return nullptr;
    };
    const int created = pthread_create(&thread, &attributes, call, const_cast<std::function<void()>*>(&f));
    pthread_attr_destroy(&attributes);
    ASSERT_EQ(created, 0);
    pthread_join(thread, nullptr);
}

std::string repeated(const std::string& piece, int count)
{
    std::string text;
    text.reserve(piece.size() * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

}  // namespace zt::test
