// Installs the Qt side of the platform layer: message box, pump, queue waker, broadcast socket.
#include "platform/qt/qt_platform.h"

#include <algorithm>

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QThread>
#include <QWindow>

#include "platform/core/clock.h"
#include "platform/core/messages.h"
#include "platform/core/ui_hooks.h"
#include "platform/qt/dialog_keys.h"
#include "platform/qt/screen_fit.h"
#include "platform/qt/window_frame.h"

namespace platform {

namespace {

bool installed = false;

void wakeUiThread()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] { dispatchPendingMessages(); }, Qt::QueuedConnection);
}

QMessageBox::StandardButtons buttonsFor(unsigned type)
{
    switch (type & 0xF) {
    case MB_OKCANCEL: return QMessageBox::Ok | QMessageBox::Cancel;
    case MB_YESNO: return QMessageBox::Yes | QMessageBox::No;
    case MB_YESNOCANCEL: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    default: return QMessageBox::Ok;
    }
}

QMessageBox::Icon iconFor(unsigned type)
{
    switch (type & 0xF0) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

int answerFor(int button)
{
    switch (button) {
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Cancel: return IDCANCEL;
    default: return IDOK;
    }
}

// The window a box belongs to, as the original platform gives a box the program's main window (or its
// last active popup): the window the user works in, unless a dialog runs modally and the active window
// is none of its own (a window the program opened beside it and the window system activated), when it
// is the modal dialog.
QWidget* boxOwner()
{
    QWidget* active = QApplication::activeWindow();
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || active == modal)
        return active;
    const QWindow* modalWindow = modal->windowHandle();
    const QWindow* activeWindow = active ? active->windowHandle() : nullptr;
    if (modalWindow && activeWindow && modalWindow->isAncestorOf(activeWindow, QWindow::IncludeTransients))
        return active;
    return modal;
}

constexpr QChar BreakOpportunity(0x200B);

// A box that lies within the screen it shows on. Qt sizes a box to its whole text, which a long one (a
// deep folder, a list of reasons) makes taller than the screen, its buttons off it: there the text
// scrolls between the icon and the buttons, which stay in view.
class ScreenMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        // Sizes the box to its text and centres it on its owner.
        QMessageBox::showEvent(event);
        if (!textScrolls())
            natural_ = size();
        // The decoration a window manager gives may differ from the one expected.
        whenFramed(*this, "platform.boxFit", [this] { keepWithinScreen(); });
        keepWithinScreen();
    }

    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::LayoutRequest || !isVisible())
            return QMessageBox::event(event);
        // Qt sizes the box to its whole text again, which it cannot do for a text that scrolls.
        const bool result = textScrolls() ? QDialog::event(event) : QMessageBox::event(event);
        if (!textScrolls())
            natural_ = size();
        keepWithinScreen();
        return result;
    }

    void changeEvent(QEvent* event) override
    {
        QMessageBox::changeEvent(event);
        const QEvent::Type type = event->type();
        if (!isVisible() ||
            (type != QEvent::StyleChange && type != QEvent::FontChange && type != QEvent::ApplicationFontChange))
            return;
        // Sized to its text again for the new font or style.
        if (!textScrolls())
            natural_ = size();
        keepWithinScreen();
    }

private:
    bool textScrolls() const { return scroll_ != nullptr; }

    // The text moves into a scroll area in the label's place.
    void scrollText()
    {
        auto* label = findChild<QLabel*>("qt_msgbox_label");
        if (!label || !layout())
            return;
        auto* scroll = new QScrollArea(this);
        scroll->setObjectName("messageScroll");
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        delete layout()->replaceWidget(label, scroll);
        scroll->setWidget(label);
        label->setAutoFillBackground(false);
        scroll->show();
        scroll_ = scroll;
    }

    void keepWithinScreen()
    {
        const QRect area = screenAreaFor(expectedFrame(*this));
        if (!area.isEmpty()) {
            const QSize room = area.size().shrunkBy(expectedDecoration(*this));
            int width = std::min(natural_.width(), room.width());
            int height = natural_.height();
            if (width < natural_.width() && layout() && layout()->hasHeightForWidth())
                height = layout()->totalHeightForWidth(width);
            if (height > room.height() && !textScrolls())
                scrollText();
            if (textScrolls()) {
                // A text that scrolls keeps the lines it had beside the bar, as far as the screen has room,
                // and shows as much of itself as the screen's height does.
                if (auto* label = qobject_cast<QLabel*>(scroll_->widget()))
                    label->setWordWrap(true);
                width = std::min(natural_.width() + scroll_->verticalScrollBar()->sizeHint().width(), room.width());
                height = room.height();
            }
            if (QSize(width, height) != size())
                setFixedSize(width, height);
        }
        fitToScreen(*this);
    }

    QSize natural_;
    QScrollArea* scroll_ = nullptr;
};

int showBox(const QString& text, const QString& caption, unsigned type)
{
    const QPointer<QWidget> owner = boxOwner();
    ScreenMessageBox box(iconFor(type), caption.isEmpty() ? QApplication::applicationName() : caption,
                         breakableText(text), buttonsFor(type), owner);
    const int result = box.exec();
    // The keys go back to the window the box belongs to: without a window manager no window takes them
    // when the box goes, and a manager hands them to whatever it finds.
    if (owner && owner->isVisible() && !owner->isActiveWindow())
        owner->activateWindow();
    // Closing the box with Escape or its close button gives Cancel where there is one.
    return answerFor(result);
}

int qtMessageBox(const std::string& text, const std::string& caption, unsigned type)
{
    QCoreApplication* app = QCoreApplication::instance();
    const QString qText = QString::fromStdString(text);
    const QString qCaption = QString::fromStdString(caption);
    if (!app || QThread::currentThread() == app->thread())
        return showBox(qText, qCaption, type);
    // From another thread: a box that only informs is shown without waiting for it, so a worker
    // that the UI thread is about to join cannot hang on it; a question waits for its answer.
    if ((type & 0xF) == MB_OK) {
        QMetaObject::invokeMethod(app, [=] { showBox(qText, qCaption, type); }, Qt::QueuedConnection);
        return IDOK;
    }
    int answer = IDCANCEL;
    QMetaObject::invokeMethod(app, [&] { answer = showBox(qText, qCaption, type); },
                              Qt::BlockingQueuedConnection);
    return answer;
}

void qtPump()
{
    QCoreApplication::processEvents();
    dispatchPendingMessages();
    sleepMs(1);
}

void uninstall()
{
    setQueueWaker(nullptr);
    setMessageBoxHook(nullptr);
    setPumpHook(nullptr);
    installed = false;
}

}  // namespace

QString breakableText(const QString& text)
{
    // A run this long would set the box's width; its parts wrap at this length.
    constexpr qsizetype LongRun = 40;
    constexpr qsizetype Part = 20;
    QString out;
    out.reserve(text.size() + text.size() / Part + 8);
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i].isSpace()) {
            out += text[i++];
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && !text[end].isSpace())
            ++end;
        if (end - i <= LongRun) {
            out += QStringView(text).mid(i, end - i);
            i = end;
            continue;
        }
        qsizetype sinceBreak = 0;
        for (; i < end; ++i) {
            out += text[i];
            ++sinceBreak;
            if (i + 1 < end && (text[i] == '/' || sinceBreak >= Part)) {
                out += BreakOpportunity;
                sinceBreak = 0;
            }
        }
    }
    return out;
}

void installQtPlatform()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (installed || !app || QThread::currentThread() != app->thread())
        return;
    installed = true;
    setMessageBoxHook(qtMessageBox);
    setPumpHook(qtPump);
    setQueueWaker(wakeUiThread);
    installDialogKeys();
    const int socket = broadcastSocket();
    if (socket >= 0) {
        auto* notifier = new QSocketNotifier(socket, QSocketNotifier::Read, app);
        QObject::connect(notifier, &QSocketNotifier::activated, app, [] { dispatchPendingMessages(); });
    }
    qAddPostRoutine(uninstall);
}

}  // namespace platform
