// The virtual camera's property page.
#include "vispera/ztdb_prop.h"

#include <string>

#include <QComboBox>
#include <QLayout>
#include <QVBoxLayout>

#include "vispera/vcam_stream.h"

namespace vispera {

CZTDBProp::CZTDBProp(QWidget* parent) : QWidget(parent), combo_(new QComboBox(this))
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(kTitle);
    combo_->setObjectName(QString::number(kComboId));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(combo_);
    layout->addStretch();
    // Qt emits activated only for a user's choice, so filling the combo in initDialog doesn't mark
    // the page dirty.
    connect(combo_, &QComboBox::activated, this, [this] {
        dirty_ = true;
        if (onDirty_)
            onDirty_();
    });
}

CZTDBProp::~CZTDBProp() = default;

// Each base has its own address within the page, so the cast comes before the conversion to void*;
// the caller must cast back to that same interface type.
void* CZTDBProp::QueryInterface(const Guid& iid)
{
    if (iid == IID_IUnknown)
        return static_cast<IVCamUnknown*>(this);
    if (iid == IID_IPropertyPage)
        return static_cast<IVCamPropertyPage*>(this);
    return nullptr;
}

// Keeps plain pointers without owning them. A failed call returns before either member changes, so
// an earlier connection stays.
HRESULT CZTDBProp::Connect(IVCamUnknown* object)
{
    IVCamReg* reg = object ? static_cast<IVCamReg*>(object->QueryInterface(IID_IVCamReg)) : nullptr;
    if (!reg)
        return E_NOINTERFACE;
    // The filter and the pin both answer the property set with the pin.
    pin_ = static_cast<CZTTLVCamStream*>(object->QueryInterface(IID_IKsPropertySet));
    reg_ = reg;
    return S_OK;
}

HRESULT CZTDBProp::Disconnect()
{
    if (!reg_)
        return E_UNEXPECTED;
    reg_ = nullptr;
    pin_ = nullptr;
    return S_OK;
}

HRESULT CZTDBProp::Activate(QWidget* parent)
{
    if (pin_)
        pin_->withdrawSample();
    initDialog();
    if (parent) {
        setParent(parent);
        if (parent->layout())
            parent->layout()->addWidget(this);
        show();
    }
    return S_OK;
}

HRESULT CZTDBProp::Deactivate()
{
    // Detaching keeps the parent's destruction from deleting the page with it.
    if (parentWidget()) {
        hide();
        setParent(nullptr);
    }
    return S_OK;
}

void CZTDBProp::initDialog()
{
    combo_->clear();
    // Zeroed before the read, so that a page without a connection or a read that stores nothing
    // leaves no old count for Apply.
    count_ = 0;
    if (!reg_)
        return;
    reg_->ReadModeReg(kModeRegisterId, 256, &count_, 0xFFFF);
    // Modes count from 1 and combo rows from 0, so row 0 holds mode 1.
    for (int i = 1; i <= count_; ++i) {
        std::string name;
        reg_->GetModeName(static_cast<short>(i), &name);
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
            name.pop_back();
        combo_->addItem(QString::fromStdString(name));
    }
    if (combo_->count() > 0)
        combo_->setCurrentIndex(0);
}

HRESULT CZTDBProp::Apply()
{
    if (!reg_)
        return E_UNEXPECTED;
    const int selection = combo_->currentIndex();
    // Turns the row back into a mode number: with 4 modes, row 2 writes 3. An empty combo has
    // index -1 and writes 0.
    reg_->WriteModeReg(kModeRegisterId, 0x77, std::min(count_, selection + 1), 0xFFFF);
    dirty_ = false;
    return S_OK;
}

}  // namespace vispera
