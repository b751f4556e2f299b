// CZTDBProp: the virtual camera's property page, one combo box of the sensor's modes.
#pragma once

#include <functional>

#include <QWidget>

#include "vispera/vcam_objects.h"

class QComboBox;

namespace vispera {

class CZTTLVCamStream;
class IVCamReg;

class CZTDBProp : public QWidget, public IVCamUnknown, public IVCamPropertyPage {
public:
    static constexpr int kDialogId = 201;
    static constexpr int kComboId = 201;
    static constexpr const char* kTitle = "Vispera";  // string 100

    explicit CZTDBProp(QWidget* parent = nullptr);
    ~CZTDBProp() override;

    void* QueryInterface(const Guid& iid) override;

    // Takes the IVCamReg of the filter or pin (E_NOINTERFACE when it offers none).
    HRESULT Connect(IVCamUnknown* object);
    HRESULT Disconnect();
    // Withdraws the pin's published sample and fills the combo with the modes.
    HRESULT Activate() { return Activate(nullptr); }

    HRESULT SetObjects(IVCamUnknown* object) override { return object ? Connect(object) : Disconnect(); }
    // Told when the page becomes dirty.
    HRESULT SetPageSite(std::function<void()> onDirty) override
    {
        onDirty_ = std::move(onDirty);
        return S_OK;
    }
    HRESULT Activate(QWidget* parent) override;
    HRESULT Deactivate() override;
    HRESULT Apply() override;
    HRESULT IsPageDirty() override { return dirty_ ? S_OK : S_FALSE; }

private:
    void initDialog();

    QComboBox* combo_;
    CZTTLVCamStream* pin_ = nullptr;
    IVCamReg* reg_ = nullptr;
    int count_ = 0;
    bool dirty_ = false;
    std::function<void()> onDirty_;
};

}  // namespace vispera
