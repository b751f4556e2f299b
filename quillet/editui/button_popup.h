// CFadeDialog and CButtonPopup: the fading popup list of shaded buttons (the recent files).
#pragma once

#include <string>
#include <vector>

#include <QWidget>

#include "platform/qt/message_window.h"

namespace tessel {
class CShadedButton;
}

namespace quillet {

// The fade of a shown popup: 350 when shown or touched, 20 less every 200 ms tick.
class FadeCounter {
public:
    static constexpr int kShown = 350;
    static constexpr int kStep = 20;

    struct Tick {
        bool hide;
        int alpha;  // 0..254
    };

    void start() { counter_ = kShown; }
    void stop() { counter_ = -1; }
    void set(int value) { counter_ = value; }
    int value() const { return counter_; }
    // Below 30 the popup hides; otherwise the counter falls and the opacity follows it.
    Tick tick();

private:
    int counter_ = -1;
};

class CFadeDialog : public QWidget, public platform::MessageWindow {
public:
    static constexpr unsigned kTouch = platform::WM_USER + 1;
    static constexpr unsigned kFadeTimer = 1;
    static constexpr unsigned kFadePeriod = 200;

    // Finds the platform's window translucency; without it says so and works opaque.
    CFadeDialog(int templateId, QWidget* parent);
    ~CFadeDialog() override;

    bool Create(QWidget* parent);
    void SetNotifyTarget(QWidget* owner, unsigned message, int firstIndex);
    void Popup();
    void HidePopup();
    // false without translucency; 255 is fully opaque.
    bool SetAlpha(int alpha);

    int fadeCounter() const { return fade_.value(); }
    bool layering() const { return layering_; }

    platform::LParam handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam) override;

protected:
    // An entry was chosen: the owner gets the message with first index + entry.
    void notifyChoice(int entry);
    FadeCounter fade_;

private:
    int templateId_;
    QWidget* owner_ = nullptr;
    unsigned message_ = 0;
    int firstIndex_ = 0;
    bool layering_;
};

class CButtonPopup : public CFadeDialog {
public:
    static constexpr int kTemplate = 12006;
    static constexpr int kFirstButton = 1026;
    static constexpr int kRowHeight = 33;
    static constexpr int kButtonHeight = 32;

    explicit CButtonPopup(QWidget* parent);
    ~CButtonPopup() override;

    void CreateButtons(const std::vector<std::string>& paths, int width, int bitmapId);
    // Captions become the full paths; buttons past the list's end take its last path, and an empty
    // list changes nothing.
    void SetButtonTexts(const std::vector<std::string>& paths);

    int popupHeight() const { return height_; }
    int buttonCount() const { return static_cast<int>(buttons_.size()); }
    tessel::CShadedButton* button(int index) const { return buttons_.at(static_cast<std::size_t>(index)); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::vector<tessel::CShadedButton*> buttons_;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace quillet
