// The peer of the start-up benchmark: a Qt program that shows one window and says so when the window
// is first painted.
#include <cstdio>

#include <QApplication>
#include <QPainter>
#include <QWidget>

namespace {

class Window final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), Qt::darkGray);
        if (!painted_) {
            painted_ = true;
            std::fputs("first frame drawn\n", stdout);
            std::fflush(stdout);
        }
    }

private:
    bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Window window;
    window.resize(640, 480);
    window.show();
    return QApplication::exec();
}
