// The host as a user starts it to open the libraries' windows from its menu.
#include "tests/host/host_menu_fixture.h"

#include <vector>

#include <QApplication>
#include <QPointer>
#include <QTest>

#include "host/host_font.h"
#include "host/library_set.h"
#include "platform/core/instance.h"
#include "tests/support/qt_app.h"

namespace zt::test {

namespace fs = std::filesystem;

namespace {

// Made before the recorders: the application's set-up installs the real message box.
fs::path startHost(const TestEnv& env)
{
    qtApp();
    host::applyHostFont();
    // The dialogs write beside the files they are given: they get a copy of the samples.
    const fs::path samples = env.root() / "samples";
    fs::copy(ZT_SAMPLE_DIR, samples, fs::copy_options::recursive);
    // The register control finds its databases in the current folder, as when the host runs there.
    fs::copy(samples / "ZTDB", env.root() / "ZTDB", fs::copy_options::recursive);
    return samples;
}

}  // namespace

HostMenuTest::HostMenuTest() : samples(startHost(env)), previousFolder_(fs::current_path())
{
    fs::current_path(env.root());
    // As in the host, the libraries stay loaded until the process ends: their windows outlive the test.
    static const auto* libraries = new host::LibrarySet(platform::programDir());
    window = std::make_unique<host::HostWindow>(*libraries);
    window->show();
    for (QWidget* top : QApplication::topLevelWidgets())
        before_.insert(top);
}

HostMenuTest::~HostMenuTest()
{
    std::vector<QPointer<QWidget>> opened;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && !existedBefore(top) && top != window.get())
            opened.emplace_back(top);
    // Closing one window may take others with it.
    for (const QPointer<QWidget>& top : opened)
        if (top)
            top->close();
    if (viewerOpened_)
        window->callExport("CloseAllFormat");
    QTest::qWait(100);
    window.reset();
    fs::current_path(previousFolder_);
}

bool HostMenuTest::open(const std::string& exportName)
{
    viewerOpened_ |= exportName == "ZTAllFormatView";
    return window->callExport(exportName);
}

}  // namespace zt::test
