// The viewer's smaller windows and files: the start-up command list, the captured image viewer and
// the HTML view.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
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
    std::ofstream(file) << "first -v\n\n   \nsecond \"with space\"\r\nthird " << longArgument
                        << " \"quoted \r\" 1\tend\r\n";
    StartupCommands list(file);
    EXPECT_EQ(list.refusal(), "");
    EXPECT_EQ(readCommands(list),
        (std::vector<Argv>{ { "first", "-v" }, { "second", "with space" },
            { "third", longArgument, "quoted \r", "1", "end" } }));
    EXPECT_EQ(list.failureText(), "");

    StartupCommands missing(env.root() / "missing.iex");
    EXPECT_EQ(missing.refusal(), "");
    EXPECT_TRUE(readCommands(missing).empty());
}

// The refusal of a list that is not text: the first byte that is no text, named.
std::string refusalOf(const fs::path& list, const std::string& what)
{
    return "The start-up command list " + list.string() + " holds " + what
        + ", which no command line holds: none of its commands was started.";
}

// A line is one command whatever its length: a command cut where a read piece ends ran as another
// command (an "rm -f" of a longer name deleted the file of the shorter one). A line longer than a
// command line may be is not started at all, and named after the run; it is never held whole.
TEST(StartupCommands, ALineIsStartedWholeOrNotAtAll)
{
    zt::test::TestEnv env;
    const fs::path dir = env.root() / "keep";
    fs::create_directories(dir);
    // The name of the file to drop begins with the name of a file to keep, which ends where a piece
    // of 255 bytes would end.
    const std::string prefix = "rm -f " + (dir / "").string();
    ASSERT_LT(prefix.size() + 8, 255u);
    const std::string kept = std::string(255 - prefix.size() - 8, 'p') + "precious";
    const fs::path precious = dir / kept, drop = dir / (kept + "-old-copy-to-drop.tmp");
    const std::string rmLine = prefix + drop.filename().string();
    ASSERT_EQ(rmLine.size() + 1, 277u);
    std::ofstream(precious) << "keep me";
    std::ofstream(drop) << "drop me";

    // Probes of what was started: each line touches files of its own. A line of a given length holds
    // one long argument, an environment variable of the program that touches.
    const auto longestLine = [&](const fs::path& made, std::size_t length) {
        const std::string touch = " touch " + made.string();
        std::string line = "env ZT_FILL=";
        line.append(length - line.size() - touch.size(), 'x');
        return line + touch;
    };
    const std::size_t longest = StartupCommands::kLongestLine;
    const fs::path several[] = { dir / "several-1", dir / std::string(200, 's'), dir / "several-3" };
    const fs::path atBound = dir / "at-the-bound", atBoundCrLf = dir / "at-the-bound-crlf",
                   pastBound = dir / "past-the-bound", huge = dir / "huge", last = dir / "last";
    const std::string pastLine = longestLine(pastBound, longest + 1);
    const std::string hugeLine = longestLine(huge, 3 << 20);
    {
        std::ofstream out(env.root() / "democfg.iex", std::ios::binary);
        out << rmLine << "\n";
        out << "touch " << several[0].string() << " " << several[1].string() << " " << several[2].string() << "\n";
        out << longestLine(atBound, longest) << "\n";
        out << longestLine(atBoundCrLf, longest) << "\r\n";
        out << pastLine << "\n";
        out << "\n" << hugeLine << "\r\n";
        out << "touch " << last.string(); // no line end
    }
    StartupCommands list(env.root() / "democfg.iex");
    ASSERT_EQ(list.refusal(), "");
    int started = 0;
    while (list.startNext())
        ++started;
    EXPECT_EQ(started, 5);
    EXPECT_TRUE(zt::test::pumpUntil([&] {
        return !fs::exists(drop) && fs::exists(last) && fs::exists(atBound) && fs::exists(atBoundCrLf)
            && std::all_of(std::begin(several), std::end(several), [](const fs::path& f) { return fs::exists(f); });
    }));
    EXPECT_FALSE(fs::exists(drop));
    EXPECT_EQ(readAll(precious), "keep me");
    for (const fs::path& f : several)
        EXPECT_TRUE(fs::exists(f)) << f;
    EXPECT_TRUE(fs::exists(atBound));
    EXPECT_TRUE(fs::exists(atBoundCrLf));
    EXPECT_FALSE(fs::exists(pastBound));
    EXPECT_FALSE(fs::exists(huge));
    EXPECT_TRUE(fs::exists(last));
    const auto named = [](const std::string& line) { return line.substr(0, 100) + "\u2026"; };
    EXPECT_EQ(list.failureText(),
        "Can not start line 5, longer than a command line (" + std::to_string(longest + 1) + " bytes): '"
            + named(pastLine) + "'\nCan not start line 7, longer than a command line ("
            + std::to_string(3 << 20) + " bytes): '" + named(hugeLine) + "'");
}

// A list is read as text only: one that holds a byte below a blank other than tab and the line ends (a
// NUL byte, a control byte, random data, UTF-16) is refused whole before any command of it is read,
// and what is no regular file is no list, found at once without waiting on a writer or reading
// without end. A UTF-8 byte-order mark is no part of the first command.
TEST(StartupCommands, AListThatIsNotTextIsRefusedWholeAndWhatIsNoFileIsNoList)
{
    zt::test::TestEnv env;
    std::mt19937 random(79);
    std::string noise(4096, '\0');
    for (char& c : noise)
        c = static_cast<char>(random() & 0xFF);
    ASSERT_NE(noise.find('\0'), std::string::npos);
    // A megabyte of random bytes without a NUL: refused as well, not started command by command.
    std::string noNul(1 << 20, '\0');
    for (char& c : noNul)
        c = static_cast<char>(1 + random() % 255);
    const auto firstControl = [](const std::string& bytes) {
        const auto at = std::find_if(bytes.begin(), bytes.end(), [](char c) {
            return static_cast<unsigned char>(c) < 32 && c != '\t' && c != '\r' && c != '\n';
        });
        char what[32];
        if (*at == '\0')
            std::snprintf(what, sizeof what, "a NUL byte");
        else
            std::snprintf(what, sizeof what, "the control byte 0x%02X", static_cast<unsigned>(*at));
        return std::string(what);
    };
    enum class Kind { Bytes, Fifo, ZeroDevice };
    struct Case {
        const char* name;
        Kind kind;
        std::string bytes;
        std::string refused; // what the box names; empty when the list is run
        std::vector<Argv> commands;
        const char* fileName = "democfg.iex";
    };
    const Case cases[] = {
        { "NUL in the last line", Kind::Bytes, std::string("first\nsecond\nthi\0rd\n", 20), "a NUL byte", {} },
        { "random bytes", Kind::Bytes, noise, firstControl(noise), {} },
        { "random bytes without a NUL", Kind::Bytes, noNul, firstControl(noNul), {} },
        { "UTF-16", Kind::Bytes, zt::test::asUtf16("first\r\nsecond\r\n"), "a NUL byte", {} },
        { "NUL, the name in capitals", Kind::Bytes, std::string("first\0\n", 7), "a NUL byte", {}, "DEMOCFG.IEX" },
        { "escape sequence in the last line", Kind::Bytes, "first\nsecond \x1B[31mred\n", "the control byte 0x1B", {} },
        { "form feed", Kind::Bytes, "first\n\fsecond\n", "the control byte 0x0C", {} },
        { "control byte after a byte-order mark", Kind::Bytes, "\xEF\xBB\xBF\x01", "the control byte 0x01", {} },
        { "FIFO without a writer", Kind::Fifo, {}, {}, {} },
        { "link to /dev/zero", Kind::ZeroDevice, {}, {}, {} },
        { "empty", Kind::Bytes, {}, {}, {} },
        { "text", Kind::Bytes, "first -a\r\n\n\"second one\" b\n", {}, { { "first", "-a" }, { "second one", "b" } } },
        { "tabs, DEL and a Latin-1 name", Kind::Bytes, "first\t-a\x7F\ntouch caf\xE9\n", {},
            { { "first", "-a\x7F" }, { "touch", "caf\xE9" } } },
        { "UTF-8 byte-order mark", Kind::Bytes, "\xEF\xBB\xBF" "first -a\nsecond\n", {}, { { "first", "-a" }, { "second" } } },
        { "byte-order mark alone", Kind::Bytes, "\xEF\xBB\xBF", {}, {} },
        { "byte-order mark in a later line", Kind::Bytes, "first\n\xEF\xBB\xBFsecond\n", {},
            { { "first" }, { "\xEF\xBB\xBFsecond" } } },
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
        EXPECT_EQ(list.refusal(), c.refused.empty() ? "" : refusalOf(file, c.refused));
        EXPECT_EQ(readCommands(list), c.commands);
        EXPECT_FALSE(list.startNext());
        EXPECT_EQ(list.failureText(), "");
    }
}

// The list is what the file held when it was checked: what is written to it after is not run, nor is a
// line that was cut or written on since (it may be a part of another), and a list cut short ends.
TEST(StartupCommands, AListChangedAfterItWasCheckedRunsOnlyWhatWasChecked)
{
    zt::test::TestEnv env;
    const fs::path file = env.root() / "democfg.iex";
    struct Case {
        const char* name;
        std::string before;
        std::function<void()> change;
        std::vector<Argv> commands;
    };
    const auto append = [&](const std::string& bytes) {
        return [&file, bytes] { std::ofstream(file, std::ios::binary | std::ios::app) << bytes; };
    };
    const auto overwrite = [&](std::uintmax_t at, char byte) {
        return [&file, at, byte] {
            std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
            f.seekp(static_cast<std::streamoff>(at));
            f.put(byte);
        };
    };
    const Case cases[] = {
        { "a line appended", "first\nsecond\n", append("third\n"), { { "first" }, { "second" } } },
        { "the last line written on", "first\nrm -f keep", append("-old-copy.tmp\n"), { { "first" } } },
        { "the last line ended", "first\nsecond", append("\r\n"), { { "first" }, { "second" } } },
        { "cut inside a line", "first\nsecond line\nthird\n",
            [&] { fs::resize_file(file, 10); }, { { "first" } } },
        { "cut to nothing", "first\nsecond\n", [&] { fs::resize_file(file, 0); }, {} },
        { "a control byte written in", "first\nsecond\nthird\n", overwrite(8, '\x1B'), { { "first" } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.before;
        StartupCommands list(file);
        ASSERT_EQ(list.refusal(), "");
        c.change();
        EXPECT_EQ(readCommands(list), c.commands);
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
