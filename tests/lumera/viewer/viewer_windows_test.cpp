// The viewer's smaller windows and files: the start-up command list, the captured image viewer and
// the HTML view.
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>
#include <QTest>

#include "lumera/captured_image_dlg.h"
#include "lumera/html_img_view.h"
#include "lumera/startup_commands.h"
#include "platform/core/file_replace.h"
#include "tests/support/file_dialog_recorder.h"
#include "tests/support/full_disk.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"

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

TEST(StartupCommands, ReadsEveryCommandOfTheFileInOrder)
{
    zt::test::TestEnv env;
    const fs::path file = env.root() / "democfg.iex";
    const std::string longArgument(300, 'x');
    std::ofstream(file) << "first -v\n\n   \nsecond \"with space\"\nthird " << longArgument << "\n";
    const auto commands = ReadStartupCommands(file.string());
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

    EXPECT_TRUE(ReadStartupCommands((env.root() / "missing.iex").string()).empty());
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
