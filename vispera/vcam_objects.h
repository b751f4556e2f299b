// The object model of the virtual camera as other modules see it: every object answers the
// interfaces it has by identifier, and its page is driven through a page interface.
#pragma once

#include <functional>

#include "vispera/com_types.h"

class QWidget;

namespace vispera {

inline constexpr Guid IID_IBaseFilter{0x56A86895, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr Guid IID_IMediaControl{0x56A868B1, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr Guid IID_IPropertyPage{0xB196B28D, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

class IVCamUnknown {
public:
    virtual ~IVCamUnknown() = default;
    // The interface of that identifier, or nullptr.
    virtual void* QueryInterface(const Guid& iid) = 0;
};

// Streams the camera to the output the settings name (a v4l2loopback node).
class IVCamMediaControl {
public:
    virtual ~IVCamMediaControl() = default;
    // E_FAIL when no output node is named or it is no video output.
    virtual HRESULT Run() = 0;
    virtual HRESULT Stop() = 0;
};

// What a property frame asks of a page.
class IVCamPropertyPage {
public:
    virtual ~IVCamPropertyPage() = default;
    // The object whose settings the page shows (nullptr lets it go).
    virtual HRESULT SetObjects(IVCamUnknown* object) = 0;
    virtual HRESULT SetPageSite(std::function<void()> onDirty) = 0;
    // Shows the page inside `parent`; Deactivate takes it out again.
    virtual HRESULT Activate(QWidget* parent) = 0;
    virtual HRESULT Deactivate() = 0;
    virtual HRESULT Apply() = 0;
    virtual HRESULT IsPageDirty() = 0;
};

}  // namespace vispera
