// The host as a user starts it to open the libraries' windows from its menu.
#include "tests/host/host_menu_fixture.h"

#include <fstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTest>
#include <QTimer>

#include "host/export_table.h"
#include "host/host_font.h"
#include "host/library_set.h"
#include "platform/core/instance.h"
#include "tests/support/qt_app.h"
#include "tests/support/wait.h"

namespace zt::test {

namespace fs = std::filesystem;

namespace {

const char* const kManyBars = "eighteen_bars";
const char* const kLargePanel = "sim_sensor_tuning_large.zts";

// Content larger than a desktop screen, beside the samples: a folder of 18 bars, and the tuning panel
// made wider and higher than the screen with a button at its far corner.
void addLargeSamples(const fs::path& samples)
{
    const fs::path bars = samples / "functions" / kManyBars;
    fs::create_directories(bars);
    const char* kinds[] = {"exposure.cfg", "gain.cfg", "pattern.cfg"};
    for (int i = 1; i <= 18; ++i) {
        const std::string name = (i < 10 ? "bar0" : "bar") + std::to_string(i) + ".cfg";
        fs::copy_file(samples / "functions" / "bars" / kinds[i % 3], bars / name);
    }
    std::ifstream in(samples / "panels" / "sim_sensor_tuning.zts");
    std::ofstream out(samples / "panels" / kLargePanel);
    bool placed = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Win", 0) == 0) {
            line = "Win = 50 50 2400 1500";
            placed = true;
        }
        out << line << "\n";
    }
    out << "\n[BUT]\nName = Far corner\nLoc = 2200 1400 150 24\n";
    EXPECT_TRUE(placed) << "the tuning panel has a \"Win\" line";
}

// Made before the recorders: the application's set-up installs the real message box.
fs::path startHost(const TestEnv& env, QSize screen)
{
    qtApp(screen);
    host::applyHostFont();
    // The dialogs write beside the files they are given: they get a copy of the samples.
    const fs::path samples = env.root() / "samples";
    fs::copy(ZT_SAMPLE_DIR, samples, fs::copy_options::recursive);
    addLargeSamples(samples);
    // The register control finds its databases in the current folder, as when the host runs there,
    // and the viewer its start-up files, which tell it the sensor's start-up size.
    fs::copy(samples / "ZTDB", env.root() / "ZTDB", fs::copy_options::recursive);
    fs::copy(samples / "viewer", env.root(), fs::copy_options::recursive);
    return samples;
}

bool livePreviewShown()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == "CDisplayWnd" && top->isVisible())
            return true;
    return false;
}

}  // namespace

std::map<std::string, std::vector<MenuCall>> windowTable(const fs::path& samples)
{
    const auto sample = [&](const char* relative) { return QString::fromStdString((samples / relative).string()); };
    const QString functions = sample("functions/sim_functions.txt");
    const QString slider = sample("functions/sim_gain_slider.txt");
    const QString bars = sample("functions/bars/");
    const QString pictal = sample("pictal/");
    std::map<std::string, std::vector<MenuCall>> table;
    for (const host::KnownExport& entry : host::knownExports())
        table[entry.name] = {{entry.name, {}}};
    for (const char* name : {"ZTRegFuncCtl", "ZTRegFuncCtl2", "ZTRegFuncCtl3", "ZTRegFuncCtl4", "ZTRegFuncCtl4a",
                             "ZTRegFuncCtl5", "ZTRegFuncCtl_N", "ZTRegFuncCtlEx", "ZTRegFunc3Ctl3", "ZTRegFunc3Ctl3a",
                             "ZTRegFunc3Ctl4", "ZTRegFunc3Ctl4a", "SetFileListName", "ChekRegTableType"})
        table[name] = {{name, {functions}}};
    for (const char* name : {"ZTRegFunc2Ctl3", "ZTRegFunc2Ctl4", "ZTRegFunc2Ctl4a"})
        table[name] = {{name, {slider}}};
    table["ZTRegFunc4Ctl_N"] = {{"ZTRegFunc4Ctl_N", {bars}}};
    table["ZTRegFunc4Ctl_N_many"] = {{"ZTRegFunc4Ctl_N", {sample("functions/") + kManyBars + "/"}}};
    table["ZT5230AntiShake"] = {{"ZT5230AntiShake", {pictal}}};
    table["ZT4120AWBCtl"] = {{"ZT4120AWBCtl", {sample("pictal/SimAWB.cfg")}}};
    table["ZT4120GamCtl"] = {{"ZT4120GamCtl", {sample("pictal/SimGamma.cfg")}}};
    table["ZT4120GamCtl2"] = {{"ZT4120GamCtl2", {sample("pictal/SimGamma.cfg"), pictal}}};
    table["ZT4120LENSCtl"] = {{"ZT4120LENSCtl", {sample("pictal/SimLens.cfg"), pictal}}};
    table["ZT4120MTXCtl"] = {{"ZT4120MTXCtl", {sample("pictal/SimCMat.cfg"), pictal}}};
    table["ZT4120RegChkCtl"] = {{"ZT4120RegChkCtl", {sample("pictal/SimRegCheck.txt")}}};
    table["ZT4120WndCtl2"] = {{"ZT4120WndCtl2", {sample("pictal/SimWindow.cfg")}}};
    for (const char* name : {"ZTDSTessel", "ZTDSTesselEx"})
        table[name] = {{name, {sample("scripts/sim_sensor.ztt")}}};
    table["OpenTabrin"] = {{"OpenTabrin", {sample("panels/sim_sensor_tuning.zts")}}};
    table["OpenTabrin_view"] = {{"OpenTabrin", {sample("panels/sim_sensor_view.zts")}}};
    table["OpenTabrin_large"] = {{"OpenTabrin", {sample("panels/") + kLargePanel}}};
    // The analysis viewers open from a running viewer.
    const char* tools[] = {"WaveViewer", "VectorViewer", "HistogramViewer", "OpticalAnalysis", "LostBitCheck"};
    for (int tool = 0; tool < 5; ++tool)
        table[tools[tool]] = {{"ZTAllFormatView", {}}, {"OpenAnalyTool", {}, tool}};
    table["OpenAnalyTool"] = table["HistogramViewer"];
    return table;
}

std::vector<std::string> windowNames(const std::filesystem::path& samples)
{
    std::vector<std::string> names;
    for (const auto& [name, calls] : windowTable(samples))
        names.push_back(name);
    return names;
}

HostMenuTest::HostMenuTest(QSize screen) : samples(startHost(env, screen)), previousFolder_(fs::current_path())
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
    closeOpened();
    window.reset();
    fs::current_path(previousFolder_);
}

void HostMenuTest::closeOpened()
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
    viewerOpened_ = false;
    QTest::qWait(100);
}

bool HostMenuTest::open(const std::string& exportName)
{
    const bool viewer = exportName == "ZTAllFormatView";
    viewerOpened_ |= viewer;
    if (!window->callExport(exportName))
        return false;
    // The viewer shows its live preview with the first frame it draws, and sizes it then: what opens
    // next opens beside a running preview.
    if (viewer && !pumpUntil(livePreviewShown)) {
        ADD_FAILURE() << "the viewer shows no live preview";
        return false;
    }
    return true;
}

bool HostMenuTest::openWindow(const std::string& name, const std::function<void(QWidget& modal)>& whileModal)
{
    int number = -1;
    QTimer modal;
    bool handling = false;
    QObject::connect(&modal, &QTimer::timeout, [&] {
        QWidget* active = QApplication::activeModalWidget();
        if (!active || handling)
            return;
        const QScopedValueRollback busy(handling, true);
        if (auto* input = qobject_cast<QInputDialog*>(active)) {
            input->setIntValue(number);
            input->accept();
            return;
        }
        QTest::qWait(200);
        whileModal(*active);
        if (auto* dialog = qobject_cast<QDialog*>(active))
            dialog->reject();
        else
            active->close();
    });
    modal.start(50);

    const auto table = windowTable(samples);
    for (const MenuCall& call : table.at(name)) {
        for (const QString& answer : call.answers)
            files.answer(answer);
        number = call.number;
        if (!open(call.exportName)) {
            ADD_FAILURE() << call.exportName << " was not called";
            return false;
        }
        // Windows fill from timers and posted messages.
        QTest::qWait(400);
    }
    return true;
}

}  // namespace zt::test
