// Every save of the image-control dialogs on a full disk: the old file is kept, nothing is left beside
// it, and a box says that the save failed and why.
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "ImageProc/ImgProc/jpeg_codec.h"
#include "ImageProc/ImgProc/jpeg_ijl.h"
#include "pictal/anti_shake_dlg.h"
#include "pictal/awb_ctl_dlg.h"
#include "pictal/cmat_dlg.h"
#include "pictal/gamma_dlg.h"
#include "pictal/lens_ctl_dlg.h"
#include "pictal/model/colour_matrix_model.h"
#include "pictal/window_ctl_dlg.h"
#include "platform/core/file_replace.h"
#include "tests/pictal/model/sensor_fixture.h"
#include "tests/support/file_dialog_recorder.h"
#include "tests/support/full_disk.h"
#include "tests/support/qt_app.h"

namespace {
namespace fs = std::filesystem;

constexpr const char* kSavingLensCfg = "1 5202 ff 0\n2 5203 ff 0\n3 5204 ff 0\n4 5205 ff 0\n5 5206 ff 0\n6 5207 ff 0\n";
constexpr const char* kSavingCmatCfg = "0 5300 ff 0\n1 5301 ff 1\n2 5302 ff 2\n3 5303 ff 3\n4 5304 ff 4\n5 5305 ff 5\n"
                                 "6 5306 ff 6\n7 5307 ff 7\n8 5308 ff 8\n9 5309 ff 0\na 530a 1 0\n";
// These 28 bytes are well over the 8 that the size limit allows, so a save that shortened or
// overwrote the file in place could not leave this text.
constexpr const char* kUsersOldFile = "the file as the user had it\n";

class DialogSaveTest;

// One row of the table. The test calls open, then save under the size limit, and compares the
// message with box; where readsBack is set it saves again without the limit and calls that.
struct DialogSave {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    const char* file;  // the file the save replaces, in the test's folder
    // Opens the dialog ready to save; its file dialog chooses `target`.
    std::function<std::unique_ptr<QWidget>(DialogSaveTest&, const std::string& target)> open;
    // What the user does to save.
    std::function<void(QWidget&)> save;
    // The box of the failed save of `target`.
    std::function<std::string(const std::string& target, int error)> box;
    // Whether a save with room reads back right (none where another test reads it back).
    std::function<bool(DialogSaveTest&, const std::string& target)> readsBack;
};

void PrintTo(const DialogSave& c, std::ostream* os)
{
    *os << c.name;
}

// The open functions get this fixture and use its files, its folder and its file dialog answers,
// so those members are public. It also serves a plain TEST_F, which has no parameter and must not
// call GetParam().
class DialogSaveTest : public zt::test::SensorTest, public ::testing::WithParamInterface<DialogSave> {
public:
    // previous_ is set in the initialiser list, before the body moves the process to the test
    // folder, so it holds the folder to go back to.
    DialogSaveTest() : SensorTest([] { zt::test::qtApp(); }), previous_(fs::current_path())
    {
        // The colour matrix dialog writes its work files into the current folder.
        fs::current_path(folder);
    }
    // The body runs before the base class is destroyed, so the process has left the test folder by
    // then and the next test starts from the old one.
    ~DialogSaveTest() override { fs::current_path(previous_); }

    using SensorTest::folder;
    using SensorTest::readFile;
    using SensorTest::writeFile;
    zt::test::FileDialogRecorder files;
    std::string jpeg;  // the frame the anti-shake dialog shows

    // Controls are found by their number as object name. The ASSERT leaves only this function: a
    // missing button fails the test, but the caller goes on.
    static void click(QWidget& dlg, int id)
    {
        auto* button = dlg.findChild<QPushButton*>(QString::number(id));
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // An anti-shake frame file of one record holding a small JPEG, shown in the dialog.
    std::unique_ptr<QWidget> antiShake()
    {
        std::vector<std::uint8_t> rgb(16 * 8 * 3, 90), out(64 * 1024);
        const int n = imgproc::EncodeRgb24ToJpegMemory(out.data(), out.size(), rgb.data(), 16, 8, 1, 90);
        EXPECT_GT(n, 0);
        jpeg.assign(reinterpret_cast<const char*>(out.data()), std::size_t(std::max(n, 0)));
        std::string record;
        // The record's header is six 32-bit words, 24 bytes, low byte first; the last is the
        // JPEG's length. A length of 0x0280 goes out as 80 02 00 00.
        for (std::uint32_t h : {0u, 1u, 0u, 0u, 0u, std::uint32_t(jpeg.size())})
            for (int i = 0; i < 4; ++i)
                record.push_back(char((h >> (8 * i)) & 0xFF));
        writeFile("Anti.bin", record + jpeg);
        auto dlg = CAntiShakeDlg::CreateModeless2("", folder.string());
        EXPECT_EQ(dlg->ShowFrame(0), int(jpeg.size()));
        return dlg;
    }

private:
    fs::path previous_;
};

std::string saveFailedBox(const std::string& target, int error)
{
    return platform::saveFailedText(target, error);
}

std::unique_ptr<QWidget> openLensDialog(DialogSaveTest& t, const std::string& target)
{
    // Queued before the click that asks for a file. The configuration is written here too, so it
    // is already in the folder when the test lists it and does not count as a leftover.
    t.files.answer(QString::fromStdString(target));
    return CLensCtlDlg::CreateModeless2(t.writeFile("lens.cfg", kSavingLensCfg), t.folder.string() + "/");
}

std::unique_ptr<QWidget> openMatrixDialog(DialogSaveTest& t, const std::string& target)
{
    t.files.answer(QString::fromStdString(target));
    return CColorMatrixDlg::CreateModeless2(t.writeFile("cmat.cfg", kSavingCmatCfg), t.folder.string() + "/");
}

std::string sampleConfig(const std::string& name)
{
    return std::string(ZT_SOURCE_DIR) + "/data/pictal/" + name;
}

std::unique_ptr<QWidget> openGammaDialog(DialogSaveTest& t, const std::string& target)
{
    t.files.answer(QString::fromStdString(target));
    return CGammaDlg::CreateModeless2(sampleConfig("SimGamma.cfg"), t.folder.string() + "/");
}

std::unique_ptr<QWidget> openAwbDialog(DialogSaveTest& t, const std::string& target)
{
    t.files.answer(QString::fromStdString(target));
    return CAwbCtlDlg::CreateModeless(sampleConfig("SimAWB.cfg"));
}

std::unique_ptr<QWidget> openWindowDialog(DialogSaveTest& t, const std::string& target)
{
    t.files.answer(QString::fromStdString(target));
    return CWindowCtlDlg::CreateModeless2(sampleConfig("SimWindow.cfg"), "");
}

// A preset stored with the dialog's Store button `id`, then the close, which saves the presets.
std::function<void(QWidget&)> storeAndClose(int id)
{
    return [id](QWidget& dlg) {
        DialogSaveTest::click(dlg, id);
        dlg.close();
    };
}

const DialogSave kSaves[] = {
    {"AntiShakeSaveAs", "still.jpg",
     [](DialogSaveTest& t, const std::string& target) {
         t.files.answer(QString::fromStdString(target));
         return t.antiShake();
     },
     [](QWidget& dlg) { DialogSaveTest::click(dlg, 2101); }, saveFailedBox,
     [](DialogSaveTest& t, const std::string& target) {
         // The saved file must be the frame's JPEG byte for byte, and its header must give the 16
         // by 8 size that antiShake() encoded.
         const std::string saved = t.readFile(target);
         int w = 0, h = 0;
         return saved == t.jpeg &&
                imgproc::GetJpegImageSize(nullptr, reinterpret_cast<const std::uint8_t*>(saved.data()), w, h,
                                          int(saved.size())) &&
                w == 16 && h == 8;
     }},
    {"AntiShakeHandOver", "ImgSave.ogg",
     [](DialogSaveTest& t, const std::string&) -> std::unique_ptr<QWidget> {
         // No answer is queued and no frame file is written: this save takes no path from the
         // user, and the target serves only the checks.
         return CAntiShakeDlg::CreateModeless2("", t.folder.string());
     },
     [](QWidget& dlg) { DialogSaveTest::click(dlg, 2089); },
     [](const std::string& target, int error) {
         return "Can not create '" + target + "' file\n" + platform::fileErrorText(error) + ".";
     },
     nullptr},
    {"LensSaveToFile", "lens.dat", openLensDialog, [](QWidget& dlg) { DialogSaveTest::click(dlg, 1160); }, saveFailedBox,
     nullptr},
    {"LensPresetsAtClose", "LENS4120.icf", openLensDialog, storeAndClose(2030), saveFailedBox, nullptr},
    {"MatrixSaveToFile", "matrix.dat", openMatrixDialog, [](QWidget& dlg) { DialogSaveTest::click(dlg, 1114); },
     saveFailedBox, nullptr},
    {"MatrixPresetsAtClose", "CMat4120.icf", openMatrixDialog, storeAndClose(2028), saveFailedBox, nullptr},
    {"MatrixCorrectionSave", "crossmat.dat",
     [](DialogSaveTest& t, const std::string& target) {
         auto dlg = openMatrixDialog(t, target);
         // 1.25 has an exact binary form, so readsBack can compare the first coefficient with ==
         // after the trip through the file.
         dlg->findChild<QLineEdit*>("1074")->setText("1.25");
         return dlg;
     },
     [](QWidget& dlg) { DialogSaveTest::click(dlg, 1267); }, saveFailedBox,
     [](DialogSaveTest&, const std::string& target) {
         const auto m = pictal::ReadCorrectionFile(target);
         return m && (*m)[0] == 1.25;
     }},
    {"MatrixCorrectionCal", "cmat.tmp", openMatrixDialog, [](QWidget& dlg) { DialogSaveTest::click(dlg, 1139); },
     [](const std::string&, int error) { return saveFailedBox("cmat.tmp", error); },
     [](DialogSaveTest&, const std::string& target) { return pictal::ReadCorrectionFile(target).has_value(); }},
    {"GammaSaveToFile", "gamma.txt", openGammaDialog, [](QWidget& dlg) { DialogSaveTest::click(dlg, 2072); },
     saveFailedBox, nullptr},
    {"GammaGraphSave", "gamma.bmp", openGammaDialog, [](QWidget& dlg) { DialogSaveTest::click(dlg, 2074); },
     saveFailedBox, nullptr},
    {"AwbSaveToFile", "awb.txt", openAwbDialog, [](QWidget& dlg) { DialogSaveTest::click(dlg, 1130); },
     saveFailedBox, nullptr},
    {"AwbGraphSave", "awb.bmp", openAwbDialog, [](QWidget& dlg) { DialogSaveTest::click(dlg, 2074); }, saveFailedBox,
     nullptr},
    {"WindowSaveToFile", "window.txt", openWindowDialog, [](QWidget& dlg) { DialogSaveTest::click(dlg, 2080); },
     saveFailedBox, nullptr},
};

TEST_P(DialogSaveTest, AFullDiskKeepsTheOldFileAndABoxSaysWhy)
{
    const DialogSave& c = GetParam();
    const std::string target = (folder / c.file).string();
    // Opened before the old file exists, so a dialog that loads presets when it opens does not
    // meet this text as a preset file.
    std::unique_ptr<QWidget> dlg = c.open(*this, target);
    writeFile(c.file, kUsersOldFile);
    // Taken after the setup, so it includes the configuration and the old file. A leftover and a
    // vanished file both show as a difference later.
    const auto before = zt::test::folderEntries(folder);
    boxes.clear();
    {
        // Stands in for the full disk: no file may grow past 8 bytes, and a write beyond that
        // fails with EFBIG, the error the box must explain. The limit ends with the block, before
        // the files are read and saved again.
        zt::test::FileSizeLimit full(8);
        c.save(*dlg);
    }
    // The whole list is compared, so a second box fails the test as well as a wrong or absent one.
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{c.box(target, EFBIG)});
    EXPECT_EQ(readFile(target), kUsersOldFile);
    EXPECT_EQ(zt::test::folderEntries(folder), before) << "no temporary file left";

    if (!c.readsBack)
        return;
    // A second try on the same dialog, now with room: the failed save must not have spoiled it.
    // The path is queued again for saves that ask for one.
    files.answer(QString::fromStdString(target));
    boxes.clear();
    c.save(*dlg);
    EXPECT_TRUE(boxes.texts().empty());
    EXPECT_TRUE(c.readsBack(*this, target));
}

INSTANTIATE_TEST_SUITE_P(Pictal, DialogSaveTest, ::testing::ValuesIn(kSaves),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogSaveTest, ACorrectionSaveIntoAMissingFolderSaysItCannotFindIt)
{
    const std::string target = (folder / "gone" / "warm.txt").string();
    auto dlg = openMatrixDialog(*this, target);
    click(*dlg, 1267);
    // The box names crossmat.dat, not the warm.txt that was chosen.
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Can not find 'crossmat.dat' file\nNo such file or directory."});
    EXPECT_FALSE(fs::exists(folder / "gone"));
}

}  // namespace
