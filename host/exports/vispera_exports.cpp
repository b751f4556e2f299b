// The exports of libvispera.so in the host: the class objects open the virtual camera with its
// property page in a property frame, as a capture application does.
#include "host/exports/library_exports.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "host/host_window.h"
#include "vispera/class_factory.h"

namespace host {

namespace {

using GetClassObjectFn = vispera::HRESULT (*)(const vispera::Guid&, const vispera::Guid&, void**);

// A result other than S_OK becomes null, so the caller tests one pointer per class. The cast goes
// straight from void*, which relies on the export handing out an IVCamClassFactory for
// IID_IClassFactory.
vispera::IVCamClassFactory* factoryOf(GetClassObjectFn get, const vispera::Guid& clsid)
{
    void* factory = nullptr;
    return get(clsid, vispera::IID_IClassFactory, &factory) == vispera::S_OK
        ? static_cast<vispera::IVCamClassFactory*>(factory)
        : nullptr;
}

// The filter and its page live as long as the frame is open; closing it gives both back.
bool openPropertyFrame(HostWindow& host, void* address)
{
    // HostWindow::callExport has already turned away a null address. Nothing checks the cast, so
    // GetClassObjectFn must match the export's real signature.
    const auto get = reinterpret_cast<GetClassObjectFn>(address);
    vispera::IVCamClassFactory* filters = factoryOf(get, vispera::CLSID_ZTTLVCamFilter);
    vispera::IVCamClassFactory* pages = factoryOf(get, vispera::CLSID_ZTDBProp);
    vispera::IVCamUnknown* filter = nullptr;
    vispera::IVCamUnknown* page = nullptr;
    // The tests run left to right, so CreateInstance is reached only with both factories present.
    // No page exists yet at this point, so leaving here has none to give back.
    if (!filters || !pages || filters->CreateInstance(vispera::IID_IUnknown, &filter) != vispera::S_OK) {
        host.addStatus("DllGetClassObject: no virtual camera");
        return false;
    }
    auto* pageIf = pages->CreateInstance(vispera::IID_IUnknown, &page) == vispera::S_OK
        ? static_cast<vispera::IVCamPropertyPage*>(page->QueryInterface(vispera::IID_IPropertyPage))
        : nullptr;
    // A missing page or interface is turned into E_NOINTERFACE, so it shares the branch below with
    // a filter that the page refuses, and the status line shows a code in both cases.
    const vispera::HRESULT connected = pageIf ? pageIf->SetObjects(filter) : vispera::E_NOINTERFACE;
    if (connected != vispera::S_OK) {
        pages->DestroyInstance(page);
        filters->DestroyInstance(filter);
        host.addStatus("ZT Ozar Camera Property page: the camera is not ready (" + withHex(connected) + ")");
        return false;
    }

    // Streaming is optional: either result of Run() only adds a status line, and the frame opens
    // regardless.
    if (auto* control = static_cast<vispera::IVCamMediaControl*>(filter->QueryInterface(vispera::IID_IMediaControl)))
        host.addStatus(control->Run() == vispera::S_OK ? "ZT Ozar Camera streams to the loopback device"
                                                       : "ZT Ozar Camera: no \"Loopback Device\" to stream to");

    auto* frame = new QDialog(&host);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setWindowTitle("ZT Ozar Camera Properties");
    auto* layout = new QVBoxLayout(frame);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply);
    QPushButton* apply = buttons->button(QDialogButtonBox::Apply);
    apply->setEnabled(false);
    // The site callback is the page's way to enable Apply. It is set before Activate, so a change
    // reported during activation already reaches the button.
    pageIf->SetPageSite([apply] { apply->setEnabled(true); });
    pageIf->Activate(frame);
    layout->addWidget(buttons);
    QObject::connect(apply, &QPushButton::clicked, frame, [pageIf, apply, &host] {
        host.addStatus("Apply = " + withHex(pageIf->Apply()));
        // The page decides again after the attempt: if it still reports itself dirty, Apply stays
        // enabled for another try.
        apply->setEnabled(pageIf->IsPageDirty() == vispera::S_OK);
    });
    QObject::connect(buttons, &QDialogButtonBox::accepted, frame, [pageIf, frame] {
        // OK on an unchanged page skips Apply and only closes the frame.
        if (pageIf->IsPageDirty() == vispera::S_OK)
            pageIf->Apply();
        frame->close();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, frame, &QDialog::close);
    // Every way of closing the frame ends here, before the frame goes with the page out of it.
    QObject::connect(frame, &QDialog::finished, frame, [pageIf, page, filter, pages, filters] {
        // The page is deactivated and lets go of the filter before either is destroyed, and the
        // filter goes last because the page was using it. The single-shot connection keeps a
        // second finished signal from destroying them again.
        pageIf->Deactivate();
        pageIf->SetObjects(nullptr);
        pages->DestroyInstance(page);
        filters->DestroyInstance(filter);
    }, Qt::SingleShotConnection);
    // show() returns at once, so true means the frame opened, not that the user is done. The
    // handlers outlive this call and therefore hold the interface pointers by value.
    frame->show();
    host.addStatus("ZT Ozar Camera Property page opened");
    return true;
}

}  // namespace

std::vector<KnownExport> visperaExports()
{
    const std::string lib = "libvispera.so";
    // DllGetClassObject needs arguments and an object to show, hence its own function; the other
    // export is called plainly.
    return {
        {lib, "DllGetClassObject", openPropertyFrame},
        {lib, "DllCanUnloadNow", callWithoutArguments("DllCanUnloadNow")},
    };
}

}  // namespace host
