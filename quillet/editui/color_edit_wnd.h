// ColorEditWnd: the colour edit window, a thin painting widget over ColorEditModel.
#pragma once

#include <memory>
#include <string>

#include <QAbstractScrollArea>
#include <QFont>

#include "platform/qt/message_window.h"
#include "quillet/edit/color_edit_model.h"

class QMenu;

namespace quillet {

class ColorEditWnd : public QAbstractScrollArea, public platform::MessageWindow, private ColorEditHost {
public:
    static constexpr int kContextMenu = 130;

    // Created visible under the owner, which receives ScriptPaneCommand 0x2000; the point size is in
    // tenths of a point.
    ColorEditWnd(QWidget* owner, const QRect& rect, int id, int tabWidth, int pointSize, const QString& face,
                 bool horizontalScrollBar);
    ~ColorEditWnd() override;

    void SetColorizer(CLineColorizer* colorizer) { model_.SetColorizer(colorizer); }
    void AddCharSpacing(int pixels) { model_.AddCharSpacing(pixels); }
    // Colours are COLORREF values.
    void SetSelectionBkColor(std::uint32_t colour);
    void SetBkColor(std::uint32_t colour);
    void SetSelectionTextColor(std::uint32_t colour);
    void SetReadOnly(bool readOnly) { model_.SetReadOnly(readOnly); }
    void EmptyUndoBuffer() { model_.EmptyUndoBuffer(); }
    int GetLineCount() const { return model_.GetLineCount(); }
    int GetFirstVisibleLine() const { return model_.firstLine(); }
    int GetLineHeight() const { return model_.lineHeight(); }
    int controlId() const { return id_; }

    // Replaces the whole text (line feeds split lines, carriage returns are dropped); no undo.
    void LoadText(const std::string& text);
    // The lines joined by CR LF.
    std::string Text() const;

    // A key-down without the character that typing it brings (as a host forwards it).
    void KeyDown(int key, Qt::KeyboardModifiers modifiers);

    const ColorEditModel& model() const { return model_; }
    ColorEditModel& model() { return model_; }
    bool caretShown() const { return caretShown_; }
    // Menu 130 with each item enabled as the window's command state says; the caller runs it.
    std::unique_ptr<QMenu> buildContextMenu();

    platform::LParam handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam) override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int, int) override {}

private:
    // ColorEditHost
    void notifyParent(int code) override;
    void notifyOwner() override;
    void repaintAll() override;
    void repaintLines(int first, int last) override;
    void scrollBarsChanged() override;
    void caretChanged(bool show) override;
    void setClipboardText(const std::string& text) override;
    std::optional<std::string> clipboardText() override;

    void takeMetricsFromFont();
    void onScrollAction(bool vertical, int action);

    QWidget* owner_;
    int id_;
    QFont font_;
    ColorEditModel model_;
    std::uint32_t background_ = 0xFFFFFF;
    std::uint32_t selectionBackground_ = 0x000000;
    std::uint32_t selectionText_ = 0xFFFFFF;
    bool caretShown_ = false;
    bool syncingBars_ = false;
    bool creationShowPending_ = true;
};

}  // namespace quillet
