// The fading button popup.
#include "quillet/editui/button_popup.h"

#include <algorithm>

#include <QEvent>
#include <QResizeEvent>
#include <QGuiApplication>

#include "platform/core/ui_hooks.h"
#include "platform/qt/logical_font.h"
#include "quillet/editui/ui_colours.h"
#include "tessel/ui/shaded_button.h"

namespace quillet {

namespace {

// Wayland does not let a client set a window's opacity.
bool platformHasTranslucency()
{
    return !QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
}

// Cuts after the last slash or backslash, so "a/b.txt" gives "b.txt". A path without a separator,
// or with its last one at the very start as in "/x", comes back whole.
std::string fileNameOf(const std::string& path)
{
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos || cut == 0 ? path : path.substr(cut + 1);
}

}  // namespace

// The test comes before the step. From 350 the counter stays at alpha 254 until it falls to 250,
// then fades down to 10; the 18th tick finds 10, below 30, and hides, after 3.6 seconds at 200 ms
// a tick. A stopped counter of -1 asks to hide at once.
FadeCounter::Tick FadeCounter::tick()
{
    if (counter_ < 30) {
        counter_ = -1;
        return {true, 0};
    }
    counter_ -= kStep;
    // The counter was at least 30 before the step, so here it is at least 10 and the mask leaves
    // 10..253 as they are.
    return {false, counter_ >= 254 ? 254 : counter_ & 0xFF};
}

CFadeDialog::CFadeDialog(int templateId, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), MessageWindow(this, false), templateId_(templateId),
      layering_(platformHasTranslucency())
{
    setObjectName(QString::number(templateId));
    if (!layering_)
        platform::messageBox("Layering is not supported in this version of Windows", {}, platform::MB_ICONWARNING);
}

CFadeDialog::~CFadeDialog() = default;

bool CFadeDialog::Create(QWidget* parent)
{
    // The flags are passed again because setParent with a parent alone clears the window flags and
    // would turn the popup into an embedded child. setParent also hides the widget, so Popup has
    // to come afterwards.
    setParent(parent, windowFlags());
    return true;
}

void CFadeDialog::SetNotifyTarget(QWidget* owner, unsigned message, int firstIndex)
{
    // Only the pointer is kept, so the owner must live as long as entries can be chosen.
    owner_ = owner;
    message_ = message;
    firstIndex_ = firstIndex;
}

void CFadeDialog::Popup()
{
    // Qt sends no resize event while the size is unchanged, so one is sent by hand to make
    // resizeEvent place the children.
    QResizeEvent relayout(size(), size());
    QCoreApplication::sendEvent(this, &relayout);
    // Showing may lay the content out again; the fade starts from the shown popup.
    show();
    // A resize during show leaves the counter at 255, so starting it earlier would lose the full
    // 350.
    fade_.start();
    SetAlpha(254);
    setWindowTimer(kFadeTimer, kFadePeriod);
}

void CFadeDialog::HidePopup()
{
    hide();
    killWindowTimer(kFadeTimer);
    fade_.stop();
}

bool CFadeDialog::SetAlpha(int alpha)
{
    if (!layering_)
        return false;
    // Qt takes opacity from 0.0 to 1.0: 254 gives about 0.996, and a negative alpha counts as 0.
    setWindowOpacity(alpha >= 255 ? 1.0 : std::clamp(alpha, 0, 255) / 255.0);
    if (alpha >= 255)
        update();
    return true;
}

void CFadeDialog::notifyChoice(int entry)
{
    // The cast goes sideways from QWidget to MessageWindow. With no owner, or one that is no
    // MessageWindow, nothing is sent, but the popup still hides. With first index 100, entry 2
    // sends 102.
    if (const auto* target = dynamic_cast<platform::MessageWindow*>(owner_))
        platform::sendMessage(target->messageHandle(), message_, static_cast<platform::WParam>(firstIndex_ + entry), 0);
    HidePopup();
}

platform::LParam CFadeDialog::handleMessage(unsigned msg, platform::WParam wParam, platform::LParam)
{
    if (msg == kTouch) {
        // A touch resets only the counter; the window turns opaque again at the next tick, when
        // 330 gives alpha 254.
        fade_.start();
    } else if (msg == platform::WM_TIMER && wParam == kFadeTimer) {
        const FadeCounter::Tick tick = fade_.tick();
        if (tick.hide)
            HidePopup();
        else
            SetAlpha(tick.alpha);
    }
    return 0;
}

CButtonPopup::CButtonPopup(QWidget* parent) : CFadeDialog(kTemplate, parent) {}

CButtonPopup::~CButtonPopup() = default;

void CButtonPopup::CreateButtons(const std::vector<std::string>& paths, int width, int bitmapId)
{
    const QFont font = platform::logicalFont(QStringLiteral("Arial"), 14, 100);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        auto* b = new tessel::CShadedButton(this);
        const int id = kFirstButton + static_cast<int>(i);
        b->setObjectName(QString::number(id));
        b->setText(QString::fromStdString(fileNameOf(paths[i])));
        b->setGeometry(0, 0, width, kButtonHeight);
        b->setFont(font);
        b->SetShading(8, 8, 10, 0, 0x46460A);
        b->SetBitmapResource(bitmapId, 0xFFFFFF, tessel::CIconButton::kDarkerImage, 0xFFFFFF);
        b->SetMouseMoveNotify(messageHandle(), kTouch, 0, 0);
        const int entry = static_cast<int>(i);
        // The entry is captured by value because the loop counter is gone by the time of a click.
        // It is the position in the list, not the button id, which starts at 1026.
        connect(b, &QPushButton::clicked, this, [this, entry] { notifyChoice(entry); });
        b->show();
        buttons_.push_back(b);
    }
    width_ = width;
    height_ = static_cast<int>(paths.size()) * kRowHeight;
}

void CButtonPopup::SetButtonTexts(const std::vector<std::string>& paths)
{
    if (paths.empty())
        return;
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setText(QString::fromStdString(i < paths.size() ? paths[i] : paths.back()));
}

void CButtonPopup::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A resize while the popup is shown cuts the fade short: from 255 the next tick gives 235, and
    // the 13th hides.
    fade_.set(255);
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setGeometry(0, kButtonHeight * static_cast<int>(i), width_, kButtonHeight);
}

void CButtonPopup::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Losing the focus hides the list at once; the fade timer stops itself when it runs out.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible())
        hide();
}

}  // namespace quillet
