// "Read Register Value" of the function dialogs when the dump cannot be saved: the earlier dump is kept,
// nothing is left beside it, and the box says that the dump in the current folder could not be saved.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include <QPointer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "outside/rbuscore/sim_sensor.h"
#include "tessel/funcdlg/func_ctrl_dlg.h"
#include "tessel/funcdlg/func_ctrl_tree_dlg.h"
#include "tests/pictal/model/sensor_fixture.h"
#include "tests/support/full_disk.h"
#include "tests/support/qt_app.h"
#include "tests/support/wait.h"

namespace {

using namespace tessel::funcdlg;

struct FunctionDialog {
    const char* name;
    // Opens the dialog on the function file with its first function chosen.
    std::function<FuncDlgBase*(const std::string& file)> open;
};

void PrintTo(const FunctionDialog& d, std::ostream* os)
{
    *os << d.name;
}

const FunctionDialog kDialogs[] = {
    {"List",
     [](const std::string& file) -> FuncDlgBase* {
         CFuncCtrlDlg* dlg = CFuncCtrlDlg::CreateModeless(nullptr, file, 1, 0);
         auto* functions = dlg->findChild<QTreeWidget*>("1005");
         functions->setCurrentItem(functions->topLevelItem(0));
         return dlg;
     }},
    {"Tree",
     [](const std::string& file) -> FuncDlgBase* { return CFuncCtrlTreeDlg::CreateModeless(0, file, 1, 0); }},
};

class ReadRegisterValueTest : public zt::test::SensorTest,
                              public ::testing::WithParamInterface<FunctionDialog> {
protected:
    ReadRegisterValueTest() : SensorTest([] { zt::test::qtApp(); })
    {
        // The dump goes into the current folder; an earlier test may have left it in a folder now gone.
        std::error_code noPrevious;
        previous_ = std::filesystem::current_path(noPrevious);
        if (noPrevious)
            previous_.clear();
        std::filesystem::current_path(folder);
        // The editor records what it was given to show, so a test sees which dumps were opened.
        const std::filesystem::path editor = std::filesystem::path(folder) / "editor.sh";
        std::ofstream(editor) << "#!/bin/sh\ncat \"$1\" >> \"$0.log\"\n";
        std::filesystem::permissions(editor, std::filesystem::perms::owner_all);
        setenv("VISUAL", editor.c_str(), 1);
    }
    ~ReadRegisterValueTest() override
    {
        delete dlg.data();
        std::error_code ignored;
        if (!previous_.empty())
            std::filesystem::current_path(previous_, ignored);
    }

    QPointer<FuncDlgBase> dlg;

private:
    std::filesystem::path previous_;
};

TEST_P(ReadRegisterValueTest, ADumpThatCannotBeSavedKeepsTheOldOneAndSaysWhere)
{
    const std::string file = writeFile("d.txt", "@@ A\n42 350a 21\n");
    writeFile("RBUSRead.txt", "the dump read before\n");
    const auto before = zt::test::folderEntries(folder);
    dlg = GetParam().open(file);
    dlg->show();
    setReg(outside::simreg::kGain, 0x33);
    boxes.clear();
    {
        zt::test::FileSizeLimit full(8);
        dlg->onCommand(ID_READ_REGISTER_VALUE);
    }
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Cannot save the file " + path("RBUSRead.txt") +
                                                      ".\nFile too large."});
    EXPECT_EQ(readFile(path("RBUSRead.txt")), "the dump read before\n");
    EXPECT_EQ(zt::test::folderEntries(folder), before) << "no temporary file left";

    boxes.clear();
    dlg->onCommand(ID_READ_REGISTER_VALUE);
    EXPECT_TRUE(boxes.texts().empty());
    const std::string dump = "42 350a 33 ffff ; 21  \n";
    EXPECT_EQ(readFile(path("RBUSRead.txt")), dump);
    // The editor showed this dump only: the one that was not saved was not shown as if it were new.
    const std::string shown = path("editor.sh.log");
    EXPECT_TRUE(zt::test::pumpUntil([&] { return readFile(shown).find(dump) != std::string::npos; }));
    EXPECT_EQ(readFile(shown), dump);
}

INSTANTIATE_TEST_SUITE_P(Tessel, ReadRegisterValueTest, ::testing::ValuesIn(kDialogs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
