// CLineNumberStatic: the line-number gutter beside the script text, with the module's marked line.
#pragma once

#include <vector>

#include <QFont>
#include <QRect>
#include <QWidget>

namespace quillet {

class ColorEditWnd;

class CLineNumberStatic : public QWidget {
public:
    static constexpr int kId = 1001;
    static constexpr std::uint32_t kBackground = 0x6E461E;  // COLORREF
    static constexpr int kDefaultRowHeight = 16;
    static constexpr int kRightMargin = 4;

    // Resets the module's marked line.
    explicit CLineNumberStatic(QWidget* parent = nullptr);

    void setEditor(const ColorEditWnd* editor) { editor_ = editor; }
    void SetLineRange(int first, int last);
    // 1-based; shared by every gutter and the document editor; -1 for none.
    static void SetMarkedLine(int line);
    static int markedLine();

    int firstLine() const { return first_; }
    int lastLine() const { return last_; }

    struct Row {
        int number;  // 1-based
        QRect rect;  // where the number is drawn, right-aligned
        bool marked;
    };
    // The rows a paint draws: only those that fit whole.
    std::vector<Row> rows();
    int rowHeight();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const ColorEditWnd* editor_ = nullptr;
    int first_ = 0;
    int last_ = 0;
    int cachedRowHeight_ = -1;
    QFont font_;
};

}  // namespace quillet
