// Drawing one 1080p frame into the preview view, fitted into a 960x540 client area and at 100 %,
// paired in alternating rounds with the engine's frame callback for the same YUYV frame: the preview
// keeps up with the sensor while a draw costs no more than a frame's intake.
#include <memory>
#include <string>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include "bench/lumera/engine_case.h"
#include "bench/paired_rounds.h"
#include "lumera/nd_view.h"
#include "lumera/viewer_state.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

struct Preview {
    zt::bench::Case engine;
    std::unique_ptr<lumera::CNDView> view;
    bool ready = false;

    Preview()
    {
        if (!engine.start(0, 0, kWidth, kHeight))
            return;
        view = std::make_unique<lumera::CNDView>();
        view->setEngine(&engine.engine);
        view->OpenDrawing(kWidth, kHeight);
        ready = true;
    }

    // zoom 0 is fit; the client area is what the window would show.
    void draw(int zoom, QImage& client)
    {
        engine.engine.state().set(lumera::vs::kZoomPercent, zoom);
        view->SetDisplaySize(client.width(), client.height());
        QPainter painter(&client);
        view->render(painter, client.size(), 0, 0);
    }
};

// Made at the first round, after the application object, and dropped before it.
std::unique_ptr<Preview> current;

Preview& preview()
{
    if (!current)
        current = std::make_unique<Preview>();
    return *current;
}

} // namespace

int main(int argc, char** argv)
{
    const zt::bench::PrivateInstance instance("preview-", {lumera::vcamSettingsName(0)});
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    struct Zoom {
        const char* name;
        int percent, clientW, clientH;
    };
    static const Zoom zooms[] = {{"DrawFit", 0, 960, 540}, {"Draw100", 100, kWidth, kHeight}};
    for (const Zoom& z : zooms) {
        auto client = std::make_shared<QImage>(z.clientW, z.clientH, QImage::Format_RGB32);
        zt::bench::PairedRounds::instance().add(
            "preview", z.name, "YuyvCallback", "1920x1080",
            [&z, client] { preview().draw(z.percent, *client); }, [] { preview().engine.deliver(); },
            [] { return preview().ready; });
    }
    const int result = zt::bench::runBenchmarks(argc, argv);
    current.reset();
    return result;
}
