// The virtual camera source filter.
#include "vispera/vcam_filter.h"

namespace vispera {

namespace {

// Grants every request in full: the sink copies each sample out before the next one.
class PlainAllocator final : public MemAllocator {
public:
    // Keeps a reference, so the caller's buffer must outlive the allocator and receives the memory
    // directly.
    explicit PlainAllocator(std::vector<std::uint8_t>& buffer) : buffer_(buffer) {}
    HRESULT SetProperties(const AllocatorProperties& request, AllocatorProperties* actual) override
    {
        // A negative size would turn into a huge one in the cast below.
        if (request.cbBuffer < 0)
            return E_INVALIDARG;
        try {
            buffer_.assign(std::size_t(request.cbBuffer), 0);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        *actual = request;
        // One buffer is reported whatever count was asked for, since there is only one vector.
        actual->cBuffers = 1;
        return S_OK;
    }

private:
    std::vector<std::uint8_t>& buffer_;
};

}  // namespace

CZTTLVCamFilter::CZTTLVCamFilter(VCamServices services)
{
    std::lock_guard lock(lock_);
    pin_ = std::make_unique<CZTTLVCamStream>(std::move(services), lock_);
}

CZTTLVCamFilter::~CZTTLVCamFilter()
{
    // Joins the streaming thread while the pin it uses still exists; destroying a joinable
    // std::thread would end the process.
    Stop();
}

void* CZTTLVCamFilter::QueryInterface(const Guid& iid)
{
    if (iid == IID_IKsPropertySet || iid == IID_IVCamReg)
        return pin_->QueryInterface(iid);
    // The cast to the exact interface matters, because the pointer leaves as void* and the caller
    // can only cast it back to that type.
    if (iid == IID_IUnknown || iid == IID_IBaseFilter)
        return static_cast<IVCamUnknown*>(this);
    if (iid == IID_IMediaControl)
        return static_cast<IVCamMediaControl*>(this);
    return nullptr;
}

HRESULT CZTTLVCamFilter::connect(std::vector<std::uint8_t>& buffer)
{
    MediaType type;
    // The order counts: the pin's current format is set as its media type first, and only then is
    // the buffer size decided.
    HRESULT hr = pin_->GetFormat(&type);
    if (hr == S_OK)
        hr = pin_->SetMediaType(type);
    if (hr == S_OK) {
        PlainAllocator allocator(buffer);
        hr = pin_->DecideBufferSize(allocator);
    }
    return hr;
}

HRESULT CZTTLVCamFilter::Run(FrameSink& sink)
{
    if (running())
        return S_FALSE;
    if (!pin_->ready())
        return E_FAIL;
    // Cleared before the thread starts, or the flag left by an earlier Stop would end the loop at
    // once.
    stop_ = false;
    // The sink is captured by reference and must stay alive until Stop has joined the thread.
    thread_ = std::thread([this, &sink] { stream(sink); });
    return S_OK;
}

void CZTTLVCamFilter::stream(FrameSink& sink)
{
    std::vector<std::uint8_t> buffer;
    // Run has already returned S_OK by now, so a failure here just ends the thread.
    if (connect(buffer) != S_OK || pin_->OnThreadCreate() != S_OK)
        return;
    pin_->setConnected(true);
    while (!stop_.load()) {
        const BitmapInfoHeader& h = pin_->currentType().format.bmiHeader;
        // When the frame size no longer matches the agreed type, the format is settled again and
        // the buffer resized before the next fill.
        if (h.biWidth != pin_->frameWidth() || h.biHeight != pin_->frameHeight()) {
            if (connect(buffer) != S_OK)
                break;
        }
        // Built anew in each round, since reconnecting may have moved the buffer's memory.
        MediaSample sample{buffer.data(), buffer.size()};
        if (pin_->FillBuffer(&sample) != S_OK)
            break;
        // The result is not used: a sample the sink refuses does not end the stream.
        sink.deliver(sample, pin_->currentType());
    }
    pin_->setConnected(false);
}

HRESULT CZTTLVCamFilter::Run()
{
    if (running())
        return S_FALSE;
    // Kept in a member because the thread goes on using the sink after this call returns.
    output_ = configuredLoopbackSink();
    return output_ ? Run(*output_) : E_FAIL;
}

HRESULT CZTTLVCamFilter::Stop()
{
    // The loop looks at the flag only between samples, so the join waits for a fill or delivery in
    // progress. Without a running thread there is nothing to join and the call still returns S_OK.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    return S_OK;
}

}  // namespace vispera
