// The dark coloured list boxes: tip list, coloured tip list with its notice, icon list box.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <QImage>
#include <QListWidget>

#include "platform/core/messages.h"

namespace tessel {

class CTipListBox : public QListWidget {
public:
    explicit CTipListBox(QWidget* parent = nullptr);

protected:
    // The colour hook: background brush and text colour of the box.
    void setBoxColours(const QColor& background, const QColor& text);
};

class CColorTipListBox : public CTipListBox {
public:
    // WM_USER with wParam 0x4000, lParam 0: sent to the notify window on every selection change.
    static constexpr unsigned TipListNotify = platform::WM_USER;
    static constexpr platform::WParam kTipListNotifyCode = 0x4000;

    explicit CColorTipListBox(QWidget* parent = nullptr);

    // Colours are COLORREF values.
    void SetColors(std::uint32_t background, std::uint32_t text);
    void SetNotifyWindow(platform::WindowHandle window) { notify_ = window; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    platform::WindowHandle notify_ = 0;
};

class CIconListBox : public QListWidget {
public:
    // WM_USER + 100, wParam = the new index: sent to the owner when the selection moves to another item.
    static constexpr unsigned IconListSelNotify = platform::WM_USER + 100;
    static constexpr int kMaxText = 255;

    struct Record {
        std::string text;
        int image = 0;
        std::uint32_t textColour = 0;
        std::uint32_t backColour = 0;
    };

    explicit CIconListBox(QWidget* parent = nullptr);
    ~CIconListBox() override;

    // Colours are COLORREF values; an image width other than 32 re-creates the image list at that size.
    void SetAppearance(std::uint32_t background, std::uint32_t colour1, std::uint32_t colour2,
                       std::uint32_t colour3, int imageWidth, int imageHeight);
    int AddItem(const std::string& text, int image);
    int AddItemEx(const std::string& text, int image, std::uint32_t textColour, std::uint32_t backColour);
    int DeleteItem(int index);
    void SetItemImage(int index, int image);
    void SetItemText(int index, const std::string& text);
    int AddIcon(int iconId);
    int AddIcon(const QImage& icon);
    void SetDrawEdge(bool on) { drawEdge_ = on; }

    // None outside the list.
    std::optional<Record> record(int index) const;
    int imageCount() const { return static_cast<int>(images_.size()); }
    QSize imageSize() const { return imageSize_; }
    const QImage& image(int index) const { return images_.at(static_cast<std::size_t>(index)); }
    bool drawEdge() const { return drawEdge_; }

private:
    class Delegate;
    void onCurrentRowChanged(int row);

    std::uint32_t colour1_ = 0xFF00FF;
    std::uint32_t colour2_ = 0;
    std::uint32_t colour3_ = 0xFF0000;
    QSize imageSize_{32, 32};
    std::vector<QImage> images_;
    int lastNotified_ = -1;
    bool drawEdge_ = false;
};

}  // namespace tessel

Q_DECLARE_METATYPE(tessel::CIconListBox::Record)
