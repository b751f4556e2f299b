// The process's connection state.
#include "plinth/connection.h"

#include <atomic>
#include <mutex>

#include "brokel/reg_if_client.h"

namespace plinth {

namespace {

// Holds the process-wide pointers to two shared word blocks and to the broker client. The setters
// store each block pointer with release and the getters load it with acquire, so a reader that
// sees a pointer also sees what was written before it was set.
std::atomic<std::int32_t*> viewerStateWords{nullptr};
std::atomic<std::int32_t*> displayWords{nullptr};
std::mutex brokerMutex;
std::shared_ptr<brokel::RegIfClient> brokerClient;

}  // namespace

std::int32_t* viewerState()
{
    return viewerStateWords.load(std::memory_order_acquire);
}

std::int32_t* displayLinkBlock()
{
    return displayWords.load(std::memory_order_acquire);
}

void clearDisplayLinkFlags()
{
    if (std::int32_t* words = displayLinkBlock())
        std::atomic_ref(words[0]).store(0);
}

std::shared_ptr<brokel::RegIfClient> broker()
{
    // The copy taken under the lock keeps the client alive for the caller even if setBroker
    // replaces it meanwhile.
    std::lock_guard lock(brokerMutex);
    return brokerClient;
}

void setViewerState(std::int32_t* words)
{
    viewerStateWords.store(words, std::memory_order_release);
}

void setDisplayLinkBlock(std::int32_t* words)
{
    displayWords.store(words, std::memory_order_release);
}

void setBroker(std::shared_ptr<brokel::RegIfClient> client)
{
    std::lock_guard lock(brokerMutex);
    brokerClient = std::move(client);
}

}  // namespace plinth
