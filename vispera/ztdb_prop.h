// CZTDBProp: the virtual camera's property page, one combo box of the sensor's modes.
#pragma once

#include <functional>

#include <QWidget>

#include "vispera/com_types.h"

class QComboBox;

namespace vispera {

class CZTTLVCamStream;
class IVCamReg;

class CZTDBProp : public QWidget {
public:
    static constexpr int kDialogId = 201;
    static constexpr int kComboId = 201;
    static constexpr const char* kTitle = "Vispera";  // string 100

    explicit CZTDBProp(QWidget* parent = nullptr);
    ~CZTDBProp() override;

    // Takes the pin's IVCamReg (E_NOINTERFACE when it offers none).
    HRESULT Connect(CZTTLVCamStream* pin);
    HRESULT Disconnect();
    // Withdraws the pin's published sample and fills the combo with the modes.
    HRESULT Activate();
    HRESULT Deactivate() { return S_OK; }
    HRESULT Apply();
    HRESULT IsPageDirty() const { return dirty_ ? S_OK : S_FALSE; }
    // Told when the page becomes dirty.
    void setPageSite(std::function<void()> onDirty) { onDirty_ = std::move(onDirty); }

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
