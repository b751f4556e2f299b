// How a control finds its id, its owner's window handle and loads its images by resource id.
#include "tessel/ui/control_notice.h"

#include <QResource>
#include <QString>
#include <QWidget>

#include "platform/qt/message_window.h"
#include "tessel/ui/ui_build.h"

// The generated images of a static library are linked in only when they are initialised by name.
static void initImageResources()
{
#ifdef ZT_TESSEL_UI_IMAGES
    Q_INIT_RESOURCE(tessel_ui);
#endif
}

namespace tessel {

int controlId(const QWidget* control)
{
    return control ? control->objectName().toInt() : 0;
}

platform::WindowHandle ownerHandle(const QWidget* control)
{
    for (QWidget* w = control ? control->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* window = dynamic_cast<platform::MessageWindow*>(w))
            return window->messageHandle();
    }
    return 0;
}

platform::LParam sendToOwner(const QWidget* control, unsigned msg, platform::WParam wParam,
                             platform::LParam lParam)
{
    const platform::WindowHandle owner = ownerHandle(control);
    return owner ? platform::sendMessage(owner, msg, wParam, lParam) : 0;
}

void postToOwner(const QWidget* control, unsigned msg, platform::WParam wParam, platform::LParam lParam)
{
    if (const platform::WindowHandle owner = ownerHandle(control))
        platform::postMessage(owner, msg, wParam, lParam);
}

QImage resourceImage(int id)
{
    static const bool initialised = (initImageResources(), true);
    (void)initialised;
    return QImage(QStringLiteral(":/%1/%2.png").arg(QLatin1String(kResourceLibrary)).arg(id));
}

}  // namespace tessel
