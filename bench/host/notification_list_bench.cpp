// One preview frame's notices in the host's window: the two notices the viewer sends every frame, each
// folding into one of the log's last lines, then the event loop's turn that lays the list out and draws
// it. Timed with a short log and with a full one: a frame should cost the same however long the host
// has run.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QListView>

#include <benchmark/benchmark.h>

#include "bench/private_instance.h"
#include "host/host_window.h"
#include "host/library_set.h"
#include "host/notification_log.h"
#include "platform/core/messages.h"

namespace {

namespace fs = std::filesystem;

// The host writes each new line to standard output, where the benchmark writes its report.
class QuietStdout {
public:
    QuietStdout()
    {
        std::fflush(stdout);
        saved_ = ::dup(STDOUT_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int saved_;
};

std::string noticeText(const char* name, unsigned wParam, int frame, int count)
{
    char text[128];
    std::snprintf(text, sizeof text, "%s wParam=%u (0x%X) lParam=%d (0x%X) (x%d)", name, wParam, wParam,
                  frame, static_cast<unsigned>(frame), count);
    return text;
}

QString rowText(const QAbstractItemView& view, int row)
{
    return view.model()->index(row, 0).data().toString();
}

void frameNotices(benchmark::State& state, const host::LibrarySet& libraries)
{
    const auto lines = static_cast<std::size_t>(state.range(0));
    std::optional<QuietStdout> quiet(std::in_place);
    host::HostWindow window(libraries);
    window.show();
    const unsigned display = platform::registerWindowMessage("ZT Display");
    QAbstractItemView& view = *window.statusList();
    // Distinct lines of the lengths the host writes, so none folds; the frame's two lines come last.
    const auto start = static_cast<std::size_t>(view.model()->rowCount());
    for (std::size_t i = start; i + 2 < lines; ++i)
        window.addStatus("ReadRBUSMP(0x42, " + std::to_string(0x3000 + i) + ") = "
                         + std::string(i % 40, '7'));
    int frame = 0;
    auto oneFrame = [&] {
        ++frame;
        window.handleMessage(platform::WM_USER, 64, frame);
        window.handleMessage(display, 48, frame);
        QCoreApplication::processEvents();
    };
    oneFrame();
    quiet.reset();
    for (auto _ : state)
        oneFrame();

    const int rows = view.model()->rowCount();
    state.counters["lines"] = rows;
    if (static_cast<std::size_t>(rows) != std::max(lines, start + 2)
        || rowText(view, rows - 2) != QString::fromStdString(noticeText("WM_USER+0", 64, frame, frame))
        || rowText(view, rows - 1) != QString::fromStdString(noticeText("ZT Display", 48, frame, frame)))
        state.SkipWithError("the list does not show the log's lines");
}

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Its own instance, so the window's message socket and ids never meet a running host's.
    const zt::bench::PrivateInstance instance("hostlog-");
    QApplication app(argc, argv);
    const fs::path folder = fs::path(instance.runtime) / "libraries";
    fs::create_directories(folder);
    const host::LibrarySet libraries(folder);
    benchmark::RegisterBenchmark("HostLog/FrameNotices", frameNotices, std::cref(libraries))
        ->Arg(10)
        ->Arg(static_cast<int>(host::NotificationLog::kMaxLines))
        ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
