// Every window the host opens through the libraries' exports shows each of its texts whole, at the
// host's font, with the sample files.
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QScopedValueRollback>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "host/export_table.h"
#include "tests/host/host_menu_fixture.h"
#include "tests/support/text_fit.h"

namespace {

namespace fs = std::filesystem;
const fs::path kSamples = ZT_SAMPLE_DIR;


// One export called from the host's menu: the files its dialogs are answered with, and the number
// for the host's input box (OpenAnalyTool's tool).
struct Call {
    std::string exportName;
    QStringList answers;
    int number = -1;
};

// What a user does in a new window before reading it (nothing for most).
using FirstUse = std::function<void()>;

// The register control lists registers once a function is chosen: choose the first.
void chooseFirstFunction()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* tree = top->findChild<QTreeWidget*>("1008"); tree && top->isVisible() && tree->topLevelItemCount() > 0)
            tree->setCurrentItem(tree->topLevelItem(0));
}

FirstUse firstUse(const std::string& name)
{
    if (name == "ZTRegDBCtl" || name == "ZTRegDBCtlMLD" || name == "ZTRegDBCtlMLD1")
        return chooseFirstFunction;
    return {};
}

// The windows a user opens, each through the calls that open it; every export of the host's menu
// is called once on its own (with no answers when the table has none).
std::map<std::string, std::vector<Call>> windowTable(const fs::path& samples)
{
    const auto sample = [&](const char* relative) { return QString::fromStdString((samples / relative).string()); };
    const QString functions = sample("functions/sim_functions.txt");
    const QString slider = sample("functions/sim_gain_slider.txt");
    const QString bars = sample("functions/bars/");
    const QString pictal = sample("pictal/");
    std::map<std::string, std::vector<Call>> table;
    for (const host::KnownExport& entry : host::knownExports())
        table[entry.name] = {{entry.name, {}}};
    for (const char* name : {"ZTRegFuncCtl", "ZTRegFuncCtl2", "ZTRegFuncCtl3", "ZTRegFuncCtl4", "ZTRegFuncCtl4a",
                             "ZTRegFuncCtl5", "ZTRegFuncCtl_N", "ZTRegFuncCtlEx", "ZTRegFunc3Ctl3", "ZTRegFunc3Ctl3a",
                             "ZTRegFunc3Ctl4", "ZTRegFunc3Ctl4a", "SetFileListName", "ChekRegTableType"})
        table[name] = {{name, {functions}}};
    for (const char* name : {"ZTRegFunc2Ctl3", "ZTRegFunc2Ctl4", "ZTRegFunc2Ctl4a"})
        table[name] = {{name, {slider}}};
    table["ZTRegFunc4Ctl_N"] = {{"ZTRegFunc4Ctl_N", {bars}}};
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
    // The analysis viewers open from a running viewer.
    const char* tools[] = {"WaveViewer", "VectorViewer", "HistogramViewer", "OpticalAnalysis", "LostBitCheck"};
    for (int tool = 0; tool < 5; ++tool)
        table[tools[tool]] = {{"ZTAllFormatView", {}}, {"OpenAnalyTool", {}, tool}};
    table["OpenAnalyTool"] = table["HistogramViewer"];
    return table;
}

// Texts that may legitimately run past their space, each with why.
bool exempt(const QWidget& widget)
{
    // The host's own notification log grows without bound; its lines scroll, and it is no
    // library's window.
    return widget.objectName() == "notifications";
}

class TextFit : public zt::test::HostMenuTest, public testing::WithParamInterface<std::string> {};

TEST_P(TextFit, EveryTextShowsWhole)
{
    std::vector<zt::test::TextFitFault> faults;
    std::set<QWidget*> seen;
    const auto check = [&](QWidget& top) {
        if (!seen.insert(&top).second)
            return;
        const auto found = zt::test::textFitFaults(top, exempt);
        faults.insert(faults.end(), found.begin(), found.end());
    };

    int number = -1;
    // Modal windows are checked while they run, then closed; the host's number box is answered.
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
        if (const FirstUse use = firstUse(GetParam()))
            use();
        QTest::qWait(100);
        check(*active);
        if (auto* dialog = qobject_cast<QDialog*>(active))
            dialog->reject();
        else
            active->close();
    });
    modal.start(50);

    const auto table = windowTable(samples);
    for (const Call& call : table.at(GetParam())) {
        for (const QString& answer : call.answers)
            files.answer(answer);
        number = call.number;
        ASSERT_TRUE(open(call.exportName)) << call.exportName;
        // Windows fill from timers and posted messages.
        QTest::qWait(400);
    }
    modal.stop();
    if (const FirstUse use = firstUse(GetParam())) {
        use();
        QTest::qWait(100);
    }

    check(*window);
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && !existedBefore(top) && !qobject_cast<QMenu*>(top))
            check(*top);
    EXPECT_TRUE(faults.empty()) << zt::test::describe(faults);
}

std::vector<std::string> windowNames()
{
    std::vector<std::string> names;
    for (const auto& [name, calls] : windowTable(kSamples))
        names.push_back(name);
    return names;
}

INSTANTIATE_TEST_SUITE_P(HostMenu, TextFit, testing::ValuesIn(windowNames()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
