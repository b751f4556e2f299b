// The all-format header of register files: reading the format, checking and appending a header
// through the wizard, the format names and the triple sender.
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "lumera/capture/header_wizard_dlg.h"
#include "lumera/capture/register_file_header.h"
#include "outside/rbuscore/sim_sensor.h"
#include "platform/core/file_replace.h"
#include "plinth/plinth.h"
#include "tests/support/full_disk.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"

namespace lumera {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps \r\n and NUL bytes as they lie on disk, so callers can compare byte for byte.
// A file that cannot be opened reads as an empty string.
std::string readText(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

class RegisterHeader : public ::testing::Test {
protected:
    void SetUp() override
    {
        zt::test::qtApp();
        // Made here and not with the fixture, so the recorder comes into being after qtApp() has
        // been called.
        boxes = std::make_unique<zt::test::MessageBoxRecorder>();
    }
    std::string file(const std::string& name, const std::string& text)
    {
        const fs::path p = env.root() / name;
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path is returned. An existing file is truncated, which lets the loops reuse one name
        // for case after case.
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    zt::test::TestEnv env;
    std::unique_ptr<zt::test::MessageBoxRecorder> boxes;
};

// Ten lines, 42 3010 1 to 42 3019 1, of 11 bytes each with their \r\n: 110 bytes in all. The
// full-disk test counts on every line having the same length.
std::string tenRegisterLines()
{
    std::string s;
    for (int i = 0; i < 10; ++i)
        s += "42 30" + std::to_string(10 + i) + " 1\r\n";
    return s;
}

TEST_F(RegisterHeader, ReadingTheFormat)
{
    struct Case {
        const char* what;
        std::string text;
        // The line count sits above the low byte and the format in it: ten lines of format 0 give
        // 2560. 120 in the low byte means that no format was found.
        int result;
    };
    // Format digits are hexadecimal, so 77 reads as 119. A line counts only when 42 or 98 stands
    // at its very start: the indented 42 leaves the count at 0, and a # 98 line sets the format
    // without being counted. The NUL case passes its length because a plain literal would end at
    // the NUL.
    const Case cases[] = {
        { "640 x 480 YUV", tenRegisterLines() + "\n; Created by Tools \n# 99 640 480\n# 98 0 0\n", (10 << 8) | 0 },
        { "JPEG without size", "42 12 80\n# 98 6 6\n", (1 << 8) | 6 },
        { "no header", "42 12 80\n; comment\n", (1 << 8) | 120 },
        { "chapters are no format here", "@@ 0 first\n42 12 80\n", (1 << 8) | 120 },
        { "bare 98 line counts", "98 77 77\n", (1 << 8) | 0x77 },
        { "lines of other kinds skipped", "  42 1 1\nzz 1 1\n\n", 120 },
        { "a NUL byte ends no line", std::string("42 12 80 \0junk\n# 98 3 3\n", 24), (1 << 8) | 3 },
        { "an overlong line's rest is passed over", "42 1 1 " + std::string(300, 'x') + "\n98 5 5\n", (2 << 8) | 5 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadRegisterFileInfo(file("r.txt", c.text)), c.result) << c.what;
    // A two-character name gives -1, apart from the -2 of a file that cannot be read.
    EXPECT_EQ(ReadRegisterFileInfo("ab"), -1);
    EXPECT_EQ(ReadRegisterFileInfo((env.root() / "none.txt").string()), -2);
    EXPECT_EQ(ReadRegisterFileInfo(env.root().string()), -2) << "a folder is no register file";
    // The reader reports through its result alone; boxes are left to CheckRegisterFileHeader.
    EXPECT_TRUE(boxes->texts().empty());
}

TEST_F(RegisterHeader, CheckingAppendsTheWizardsHeader)
{
    struct Case {
        const char* what;
        HeaderChoice choice;
        const char* appended;
        int format;
    };
    // "Send only" writes no # 99 line, so its 320 x 240 is dropped, and its format 119 is written
    // in hexadecimal as 77.
    const Case cases[] = {
        { "JPEG 320 x 240", { 320, 240, 6 }, "\n; Created by Tools \n# 99 320 240\n# 98 6 6\n", 6 },
        { "send only", { 320, 240, 119 }, "\n; Created by Tools \n# 98 77 77\n", 119 },
        { "RGB565 1600 x 1200", { 1600, 1200, 2 }, "\n; Created by Tools \n# 99 1600 1200\n# 98 2 2\n", 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew in each round, since the round before appended a header to it.
        const std::string path = file("c.txt", "42 12 80\n42 13 1\n");
        boxes->setAnswer(platform::IDYES);
        EXPECT_EQ(CheckRegisterFileHeader(path, [&] { return std::optional(c.choice); }), (2 << 8) | c.format);
        EXPECT_EQ(readText(path), std::string("42 12 80\n42 13 1\n") + c.appended);
        // Read back, the header gives the same format.
        EXPECT_EQ(ReadRegisterFileInfo(path) & 0xFF, c.format);
    }
    EXPECT_EQ(boxes->boxes().back().text,
        "There is no header information!!\n Do you want to create header info in your Register file?");

    // No, or a cancelled wizard: the file stays as it was.
    const std::string path = file("n.txt", "42 12 80\n");
    boxes->setAnswer(platform::IDNO);
    // This wizard would return a choice, so an unchanged file shows that the answer No is what
    // stopped the append.
    EXPECT_EQ(CheckRegisterFileHeader(path, [] { return std::optional(HeaderChoice{ 1, 1, 1 }); }), -1);
    boxes->setAnswer(platform::IDYES);
    EXPECT_EQ(CheckRegisterFileHeader(path, [] { return std::optional<HeaderChoice>(); }), -1);
    EXPECT_EQ(readText(path), "42 12 80\n");

    // A function file needs no header.
    boxes->clear();
    // ReadRegisterFileInfo gives 120 for this same text, while the check recognises the @@ line
    // and gives 80. The empty callback shows that no wizard is needed on this path.
    EXPECT_EQ(CheckRegisterFileHeader(file("f.txt", "@@ 0 first\n42 12 80\n"), {}), (1 << 8) | 80);
    EXPECT_TRUE(boxes->texts().empty());
    const std::string missing = (env.root() / "missing.txt").string();
    // The check turns the reader's -2 for a missing file into -1 and names the file in a box.
    EXPECT_EQ(CheckRegisterFileHeader(missing, {}), -1);
    EXPECT_EQ(boxes->texts().back(), "Can't find '" + missing + "' file");
}

// The header is saved with the file whole: on a full disk the register file stays byte for byte and a
// box says why; a name typed in another case gets the header in the file it found.
TEST_F(RegisterHeader, AHeaderThatMeetsAFullDiskLeavesTheFileAsItWas)
{
    const fs::path folder = env.root() / "regs";
    fs::create_directories(folder);
    const fs::path path = folder / "sensor.txt";
    // The loop stops at 37 blocks, 4070 bytes. The header adds 43, making 4113, so under the limit
    // of 4096 the old text fits and the new one does not.
    std::string text;
    while (text.size() < 4000)
        text += tenRegisterLines();
    std::ofstream(path, std::ios::binary) << text;
    boxes->setAnswer(platform::IDYES);
    const auto wizard = [] { return std::optional(HeaderChoice{ 640, 480, 0 }); };
    int result = 0;
    {
        // The limit lasts only for this block; the file was written before it, and the second save
        // below runs without it.
        const zt::test::FileSizeLimit full(4096);
        result = CheckRegisterFileHeader(path.string(), wizard);
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(readText(path), text);
    EXPECT_EQ(boxes->texts().back(), platform::saveFailedText(path.string(), EFBIG));
    EXPECT_EQ(zt::test::folderEntries(folder), std::set<std::string>{ "sensor.txt" });

    // 4070 / 110 * 10 gives 370 lines. The wizard chooses format 0, so the expected result is the
    // shifted count with an empty low byte.
    const int lines = static_cast<int>(text.size() / tenRegisterLines().size()) * 10;
    EXPECT_EQ(CheckRegisterFileHeader((folder / "SENSOR.TXT").string(), wizard), lines << 8);
    EXPECT_EQ(readText(path), text + "\n; Created by Tools \n# 99 640 480\n# 98 0 0\n");
    EXPECT_EQ(zt::test::folderEntries(folder), std::set<std::string>{ "sensor.txt" });
}

TEST_F(RegisterHeader, FormatNames)
{
    const std::pair<int, const char*> names[] = { { 0, "YUV" }, { 1, "RGBRAW" }, { 2, "RGB565" }, { 3, "RGB422" },
        { 4, "RGB555" }, { 5, "RGB444" }, { 6, "JPEG" }, { 80, "Func" }, { 119, "Send" }, { 7, "None" },
        { -1, "None" }, { 120, "None" } };
    for (const auto& [code, name] : names)
        EXPECT_EQ(FormatName(code), name) << code;
}

TEST_F(RegisterHeader, WizardResults)
{
    struct Case {
        const char* what;
        std::function<void(HeaderWizardDlg&)> act;
        int width, height, format;
    };
    // Widgets are found by their control id, which is their object name. The casts that follow are
    // unchecked, so an id that no longer exists crashes the test instead of failing it.
    const auto find = [](HeaderWizardDlg& d, int id) { return d.findChild<QWidget*>(QString::number(id)); };
    const auto click = [&](HeaderWizardDlg& d, int id) { static_cast<QAbstractButton*>(find(d, id))->click(); };
    const Case cases[] = {
        { "untouched: the selected preset, not the edits", [&](HeaderWizardDlg& d) { click(d, 1); }, 320, 240, 0 },
        { "specific size and Jpeg", [&](HeaderWizardDlg& d) {
             click(d, 1142);
             click(d, 1150);
             // Only the width is typed; the expected 480 is what the dialog's own height field
             // already holds.
             static_cast<QLineEdit*>(find(d, 1073))->setText("1000");
             click(d, 1);
         }, 1000, 480, 6 },
        { "preset chosen from the list, RGB565", [&](HeaderWizardDlg& d) {
             auto* combo = static_cast<QComboBox*>(find(d, 1148));
             combo->setCurrentIndex(0);
             // Qt emits activated only for a user's choice, not for setCurrentIndex, so the test
             // has to emit it itself.
             emit combo->activated(0);
             click(d, 1084);
             click(d, 1);
         }, 2048, 1536, 2 },
        { "register send only", [&](HeaderWizardDlg& d) { click(d, 1079); }, 320, 240, 119 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeaderWizardDlg d;
        EXPECT_EQ(static_cast<QComboBox*>(find(d, 1148))->count(), 13);
        EXPECT_EQ(static_cast<QComboBox*>(find(d, 1148))->currentText(), "320 x 240");
        c.act(d);
        // The dialog is never run here: accepting it sets the result without an event loop. The
        // send-only button 1079 accepts by itself, with no click on button 1.
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.choice().width, c.width);
        EXPECT_EQ(d.choice().height, c.height);
        EXPECT_EQ(d.choice().format, c.format);
    }
    // The modal wizard through the check: Cancel appends nothing.
    const std::string path = file("w.txt", "42 12 80\n");
    boxes->setAnswer(platform::IDYES);
    // ask() blocks in the dialog's own event loop, so the Cancel click is queued beforehand and
    // fires once that loop runs.
    QTimer::singleShot(0, [] {
        if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dlg->findChild<QPushButton*>("2")->click();
    });
    EXPECT_EQ(CheckRegisterFileHeader(path, [] { return HeaderWizardDlg::ask(nullptr); }), -1);
    EXPECT_EQ(readText(path), "42 12 80\n");
}

TEST_F(RegisterHeader, TriplesReachTheSensor)
{
    // Values are hexadecimal, so 30 arrives as 0x30. Text after the third field is ignored, and
    // lines that are no full triple are passed over without making the send fail.
    const std::string path = file("t.txt", "42 350a 30\n; gain above\n42 3500 1 extra\nnot a line\n42\n");
    ASSERT_TRUE(SendRegisterTriples(path));
    EXPECT_EQ(ReadRBUSMP(outside::SimSensor::SensorId, outside::simreg::kGain, 0xFFFF), 0x30);
    EXPECT_EQ(ReadRBUSMP(outside::SimSensor::SensorId, outside::simreg::kExposureHigh, 0xFFFF), 1);
    const std::string missing = (env.root() / "none.txt").string();
    EXPECT_FALSE(SendRegisterTriples(missing));
    EXPECT_EQ(boxes->texts().back(), "Can't find " + missing + " file");
}

} // namespace
} // namespace lumera
