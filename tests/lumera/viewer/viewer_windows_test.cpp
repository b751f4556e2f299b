// The viewer's smaller windows and files: the start-up command list, the captured image viewer and
// the HTML view.
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>
#include <QTest>

#include "lumera/captured_image_dlg.h"
#include "lumera/html_img_view.h"
#include "lumera/startup_commands.h"
#include "platform/core/file_replace.h"
#include "tests/support/file_bytes.h"
#include "tests/support/file_dialog_recorder.h"
#include "tests/support/full_disk.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"
#include "tests/support/wait.h"

namespace lumera {
namespace {

namespace fs = std::filesystem;
using Argv = std::vector<std::string>;

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(StartupCommands, SplitsLinesIntoArgumentVectorsWithoutAShell)
{
    struct Case {
        std::string line;
        Argv argv;
    };
    const Case cases[] = {
        {"viewer.exe -a 1", {"viewer.exe", "-a", "1"}},
        {"  \"C:/Program Files/tool\"   \"two words\"\t x", {"C:/Program Files/tool", "two words", "x"}},
        {"prog \"\" end", {"prog", "", "end"}},
        {"prog;rm -rf / $(id) `id`", {"prog;rm", "-rf", "/", "$(id)", "`id`"}},
        {"a\"b c\"d", {"ab cd"}},
        {"   \r\n", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitCommandLine(c.line), c.argv) << c.line;
}

std::vector<Argv> readCommands(StartupCommands& list)
{
    std::vector<Argv> commands;
    for (Argv argv; list.next(argv);)
        commands.push_back(argv);
    return commands;
}

TEST(StartupCommands, ReadsEveryCommandOfTheFileInOrder)
{
    zt::test::TestEnv env;
    const fs::path file = env.root() / "democfg.iex";
    const std::string longArgument(300, 'x');
    std::ofstream(file) << "first -v\n\n   \nsecond \"with space\"\r\nthird " << longArgument << "\n";
    StartupCommands list(file);
    EXPECT_EQ(list.refusal(), "");
    const auto commands = readCommands(list);
    ASSERT_GE(commands.size(), 3u);
    EXPECT_EQ(commands[0], (Argv{"first", "-v"}));
    EXPECT_EQ(commands[1], (Argv{"second", "with space"}));
    EXPECT_EQ(commands[2].front(), "third");
    // A line longer than a read piece goes on as further commands, never as one long argument.
    std::string rest;
    for (std::size_t i = 2; i < commands.size(); ++i)
        for (const std::string& arg : commands[i])
            rest += arg;
    EXPECT_EQ(rest, "third" + longArgument);
    for (const Argv& argv : commands)
        for (const std::string& arg : argv)
            EXPECT_LE(arg.size(), 255u);

    StartupCommands missing(env.root() / "missing.iex");
    EXPECT_EQ(missing.refusal(), "");
    EXPECT_TRUE(readCommands(missing).empty());
}

// A list is read as text only: one that holds a NUL byte is refused whole before any command of it is
// read, and what is no regular file is no list, found at once without waiting on a writer or reading
// without end.
TEST(StartupCommands, AListThatIsNotTextIsRefusedWholeAndWhatIsNoFileIsNoList)
{
    zt::test::TestEnv env;
    std::mt19937 random(79);
    std::string noise(4096, '\0');
    for (char& c : noise)
        c = static_cast<char>(random() & 0xFF);
    ASSERT_NE(noise.find('\0'), std::string::npos);
    enum class Kind { Bytes, Fifo, ZeroDevice };
    struct Case {
        const char* name;
        Kind kind;
        std::string bytes;
        bool refused;
        std::vector<Argv> commands;
        const char* fileName = "democfg.iex";
    };
    const Case cases[] = {
        {"NUL in the last line", Kind::Bytes, std::string("first\nsecond\nthi\0rd\n", 20), true, {}},
        {"random bytes", Kind::Bytes, noise, true, {}},
        {"UTF-16", Kind::Bytes, zt::test::asUtf16("first\r\nsecond\r\n"), true, {}},
        {"NUL, the name in capitals", Kind::Bytes, std::string("first\0\n", 7), true, {}, "DEMOCFG.IEX"},
        {"FIFO without a writer", Kind::Fifo, {}, false, {}},
        {"link to /dev/zero", Kind::ZeroDevice, {}, false, {}},
        {"empty", Kind::Bytes, {}, false, {}},
        {"text", Kind::Bytes, "first -a\r\n\n\"second one\" b\n", false, {{"first", "-a"}, {"second one", "b"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(env.root() / "democfg.iex");
        fs::remove(env.root() / "DEMOCFG.IEX");
        const fs::path file = env.root() / c.fileName;
        if (c.kind == Kind::Fifo)
            ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        else if (c.kind == Kind::ZeroDevice)
            fs::create_symlink("/dev/zero", file);
        else
            std::ofstream(file, std::ios::binary) << c.bytes;

        StartupCommands list(env.root() / "democfg.iex");
        if (c.refused) {
            EXPECT_NE(list.refusal().find(file.string()), std::string::npos) << list.refusal();
            EXPECT_NE(list.refusal().find("NUL byte"), std::string::npos) << list.refusal();
        } else {
            EXPECT_EQ(list.refusal(), "");
        }
        EXPECT_EQ(readCommands(list), c.commands);
        EXPECT_FALSE(list.startNext());
        EXPECT_EQ(list.failureText(), "");
    }
}

// The commands that could not be started are named in one text after the run, a long list of them cut
// short; the ones that could are started.
TEST(StartupCommands, NamesTheCommandsThatCouldNotBeStarted)
{
    zt::test::TestEnv env;
    const fs::path file = env.root() / "democfg.iex";
    const fs::path made = env.root() / "made by a command";
    std::ofstream(file) << "zt-no-such-first -x\ntouch \"" << made.string() << "\"\nzt-no-such-second\n";
    StartupCommands list(file);
    int commands = 0;
    while (list.startNext())
        ++commands;
    EXPECT_EQ(commands, 3);
    EXPECT_EQ(list.failureText(), "Can not start 'zt-no-such-first'\nCan not start 'zt-no-such-second'");
    EXPECT_TRUE(zt::test::pumpUntil([&] { return fs::exists(made); }));

    std::ofstream many(file);
    for (int i = 1; i <= 12; ++i)
        many << "zt-no-such-" << i << "\n";
    many.close();
    StartupCommands failing(file);
    while (failing.startNext()) {
    }
    std::string named;
    for (int i = 1; i <= 10; ++i)
        named += "Can not start 'zt-no-such-" + std::to_string(i) + "'\n";
    EXPECT_EQ(failing.failureText(), named + "and 2 more");
}

TEST(CapturedImageViewer, ShowsTheFileAndSavesAByteCopy)
{
    zt::test::TestEnv env;
    zt::test::qtApp();
    zt::test::FileDialogRecorder dialogs;
    const fs::path image = env.root() / "cap0001.bmp";
    QImage picture(33, 17, QImage::Format_RGB888);
    picture.fill(QColor(10, 200, 30));
    ASSERT_TRUE(picture.save(QString::fromStdString(image.string()), "BMP"));

    CCapturedImageDlg dialog;
    dialog.ShowImage(image.string());
    dialog.show();
    EXPECT_EQ(dialog.picture()->image().size(), QSize(33, 17));
    // The picture fills the window below the button row.
    dialog.resize(300, 200);
    EXPECT_EQ(dialog.picture()->geometry(), QRect(0, 24, 300, 176));

    const fs::path copy = env.root() / "saved.bmp";
    dialogs.answer(QString::fromStdString(copy.string()));
    QPushButton* saveAs = dialog.findChild<QPushButton*>("1079");
    ASSERT_NE(saveAs, nullptr);
    QTest::mouseClick(saveAs, Qt::LeftButton);
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.requests()[0].mode, platform::FileDialogMode::Save);
    EXPECT_EQ(readAll(copy), readAll(image));

    // Cancelled: nothing is written.
    const auto files = [&] { return std::distance(fs::directory_iterator(env.root()), fs::directory_iterator()); };
    const auto before = files();
    dialogs.cancel();
    QTest::mouseClick(saveAs, Qt::LeftButton);
    EXPECT_EQ(dialogs.requests().size(), 2u);
    EXPECT_EQ(files(), before);

    // Closing hides the viewer; it is shown again with the next capture.
    dialog.close();
    EXPECT_FALSE(dialog.isVisible());

    // A file that is not an image shows nothing rather than the old picture.
    const fs::path text = env.root() / "not-an-image.bmp";
    std::ofstream(text) << "BM but nothing else";
    dialog.ShowImage(text.string());
    EXPECT_TRUE(dialog.picture()->image().isNull());
}

// Save As over a file that is there, on a full disk: the file stays byte for byte and a box says why.
TEST(CapturedImageViewer, ACopyThatMeetsAFullDiskKeepsTheFileItWasToReplace)
{
    zt::test::TestEnv env;
    zt::test::qtApp();
    zt::test::FileDialogRecorder dialogs;
    zt::test::MessageBoxRecorder boxes;
    const fs::path image = env.root() / "cap0001.bmp";
    QImage picture(64, 48, QImage::Format_RGB888);
    picture.fill(QColor(10, 200, 30));
    ASSERT_TRUE(picture.save(QString::fromStdString(image.string()), "BMP"));
    const fs::path folder = env.root() / "saves";
    fs::create_directories(folder);
    const fs::path target = folder / "kept.bmp";
    std::ofstream(target, std::ios::binary) << "the picture of yesterday";

    CCapturedImageDlg dialog;
    dialog.ShowImage(image.string());
    QPushButton* saveAs = dialog.findChild<QPushButton*>("1079");
    ASSERT_NE(saveAs, nullptr);
    dialogs.answer(QString::fromStdString(target.string()));
    {
        const zt::test::FileSizeLimit full(4096);
        QTest::mouseClick(saveAs, Qt::LeftButton);
    }
    EXPECT_EQ(readAll(target), "the picture of yesterday");
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{ platform::saveFailedText(target.string(), EFBIG) });
    EXPECT_EQ(zt::test::folderEntries(folder), std::set<std::string>{ "kept.bmp" });

    // With room it is replaced by the copy.
    dialogs.answer(QString::fromStdString(target.string()));
    QTest::mouseClick(saveAs, Qt::LeftButton);
    EXPECT_EQ(readAll(target), readAll(image));
    EXPECT_EQ(boxes.texts().size(), 1u);
}

TEST(HtmlView, ShowsPagesTextFilesAndPictures)
{
    zt::test::TestEnv env;
    zt::test::qtApp();
    CHtmlImgHost host(nullptr);
    const fs::path page = env.root() / "report.html";
    std::ofstream(page) << "<html><body><h1>Colour matrix</h1><p>gain 1.25</p></body></html>";
    host.Navigate(page.string());
    EXPECT_TRUE(host.isVisible());
    EXPECT_TRUE(host.view()->toPlainText().contains("gain 1.25"));

    const fs::path tmp = env.root() / "cmat.tmp";
    std::ofstream(tmp) << "<p>matrix 0.5</p>";
    host.Navigate(tmp.string());
    EXPECT_TRUE(host.view()->toPlainText().contains("matrix 0.5"));

    const fs::path image = env.root() / "shot.png";
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(QString::fromStdString(image.string())));
    host.Navigate(image.string());
    EXPECT_FALSE(host.view()->toPlainText().contains("matrix 0.5"));
    const QVariant loaded =
        host.view()->loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(QString::fromStdString(image.string())));
    EXPECT_TRUE(loaded.isValid());

    host.resize(200, 120);
    EXPECT_EQ(host.view()->geometry(), QRect(0, 0, 200, 120));
}

} // namespace
} // namespace lumera
