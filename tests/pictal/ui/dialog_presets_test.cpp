// The preset files of the lens and colour matrix dialogs through the windows: a file that cannot be read
// whole is named in one box at the open and kept as it is at the close, and a close that changed no
// preset writes nothing.
#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "pictal/cmat_dlg.h"
#include "pictal/lens_ctl_dlg.h"
#include "tests/pictal/model/sensor_fixture.h"
#include "tests/support/owned_files.h"
#include "tests/support/plain_file_access.h"
#include "tests/support/qt_app.h"

namespace {
namespace fs = std::filesystem;

class PresetWindowTest;

struct PresetWindow {
    const char* name;
    const char* file;  // the preset file, in the test's folder
    std::function<std::unique_ptr<QWidget>(PresetWindowTest&)> open;
    int store;  // the button that stores a preset
    int list;   // the combo box that lists the presets
    int fixed;  // entries the list holds besides the user's
};

void PrintTo(const PresetWindow& w, std::ostream* os)
{
    *os << w.name;
}

class PresetWindowTest : public zt::test::SensorTest, public ::testing::WithParamInterface<PresetWindow> {
public:
    PresetWindowTest() : SensorTest([] { zt::test::qtApp(); }), previous_(fs::current_path())
    {
        // The colour matrix dialog writes its work files into the current folder.
        fs::current_path(folder);
    }
    ~PresetWindowTest() override { fs::current_path(previous_); }

    using SensorTest::folder;
    using SensorTest::writeFile;

protected:
    fs::path presetFile() const { return folder / GetParam().file; }
    QComboBox* list(QWidget& dlg) const { return dlg.findChild<QComboBox*>(QString::number(GetParam().list)); }
    int stored(QWidget& dlg) const { return list(dlg)->count() - GetParam().fixed; }
    void store(QWidget& dlg, const QString& name) const
    {
        list(dlg)->setEditText(name);
        QTest::mouseClick(dlg.findChild<QPushButton*>(QString::number(GetParam().store)), Qt::LeftButton);
    }
    // A preset file the window saved, holding `count` presets of the user's.
    void storeAndClose(int count)
    {
        auto dlg = GetParam().open(*this);
        for (int i = 0; i < count; ++i)
            store(*dlg, QString("P%1").arg(i));
        dlg->close();
    }

private:
    fs::path previous_;
};

const PresetWindow kPresetWindows[] = {
    {"Lens", "LENS4120.icf",
     [](PresetWindowTest& t) -> std::unique_ptr<QWidget> {
         return CLensCtlDlg::CreateModeless2(t.writeFile("lens.cfg", "1 5202 ff 0\n2 5203 ff 0\n4 5205 ff 0\n"),
                                             t.folder.string() + "/");
     },
     2030, 2029, 0},
    {"Matrix", "CMat4120.icf",
     [](PresetWindowTest& t) -> std::unique_ptr<QWidget> {
         return CColorMatrixDlg::CreateModeless2(
             t.writeFile("cmat.cfg", "0 5300 ff 0\n1 5301 ff 1\n2 5302 ff 2\n3 5303 ff 3\n4 5304 ff 4\n"
                                     "5 5305 ff 5\n6 5306 ff 6\n7 5307 ff 7\n8 5308 ff 8\n9 5309 ff 0\n"),
             t.folder.string() + "/");
     },
     2028, 2026, 1},
};

TEST_P(PresetWindowTest, AFileCutShortIsNamedOnceAtTheOpenAndKeptAtTheClose)
{
    storeAndClose(3);
    const std::string whole = readFile(presetFile().string());
    writeFile(GetParam().file, whole.substr(0, whole.size() - 1));
    const zt::test::FileFacts facts = zt::test::factsOf(presetFile());
    boxes.clear();

    auto dlg = GetParam().open(*this);
    const std::vector<std::string> shown = boxes.texts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].starts_with("Cannot read the preset file " + presetFile().string() + ".\n")) << shown[0];
    EXPECT_NE(shown[0].find("the file ends early"), std::string::npos) << shown[0];
    EXPECT_EQ(stored(*dlg), 0);

    store(*dlg, "new");
    EXPECT_EQ(stored(*dlg), 1) << "presets still store for the session";
    dlg->close();
    EXPECT_EQ(boxes.texts(), shown) << "no box at the close";
    EXPECT_EQ(readFile(presetFile().string()), whole.substr(0, whole.size() - 1));
    EXPECT_EQ(zt::test::factsOf(presetFile()), facts);
}

TEST_P(PresetWindowTest, ACloseWithoutChangeWritesNothingAndAStoreIsSaved)
{
    storeAndClose(1);
    const std::string saved = readFile(presetFile().string());
    fs::permissions(presetFile(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const zt::test::FileFacts facts = zt::test::factsOf(presetFile());
    boxes.clear();
    {
        const zt::test::PlainFileAccess asTheUser;
        auto dlg = GetParam().open(*this);
        EXPECT_EQ(stored(*dlg), 1);
        dlg->close();
    }
    EXPECT_TRUE(boxes.texts().empty()) << "a user who only looked at a read-only preset file gets no box";
    EXPECT_EQ(zt::test::factsOf(presetFile()), facts);
    EXPECT_EQ(readFile(presetFile().string()), saved);

    fs::permissions(presetFile(), fs::perms::owner_read | fs::perms::owner_write);
    {
        auto dlg = GetParam().open(*this);
        store(*dlg, "second");
        dlg->close();
    }
    EXPECT_TRUE(boxes.texts().empty());
    EXPECT_NE(readFile(presetFile().string()), saved);
    auto again = GetParam().open(*this);
    EXPECT_EQ(stored(*again), 2) << "the stored preset and the one before it";
}

// A preset file a Windows user copied in under another case is the file the window reads, saves and
// names when it cannot save.
TEST_P(PresetWindowTest, AFileUnderAnotherCaseIsTheOneSaved)
{
    storeAndClose(1);
    std::string lower = GetParam().file;
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    const fs::path read = folder / lower;
    fs::rename(presetFile(), read);
    boxes.clear();
    {
        auto dlg = GetParam().open(*this);
        EXPECT_EQ(stored(*dlg), 1);
        store(*dlg, "second");
        dlg->close();
    }
    EXPECT_TRUE(boxes.texts().empty());
    EXPECT_FALSE(fs::exists(presetFile())) << "no second file under the window's own name";
    EXPECT_EQ(stored(*GetParam().open(*this)), 2);

    fs::permissions(read, fs::perms::owner_read);
    {
        const zt::test::PlainFileAccess asTheUser;
        auto dlg = GetParam().open(*this);
        store(*dlg, "third");
        dlg->close();
    }
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Cannot save the file " + read.string() + ".\nPermission denied."});
    EXPECT_FALSE(fs::exists(presetFile()));
}

INSTANTIATE_TEST_SUITE_P(Pictal, PresetWindowTest, ::testing::ValuesIn(kPresetWindows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
