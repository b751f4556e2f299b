// Each image-control dialog, opened from the host on the shipped sample configuration, changes what
// the simulated sensor sends: the picture follows what the user does in the dialog. The white-balance
// dialog also takes a region out of the viewer's picture and can turn it into the white-pixel mask,
// only while it is open.
#include <array>
#include <filesystem>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "host/host_window.h"
#include "host/library_set.h"
#include "lumera/viewer_state.h"
#include "outside/grabline/sim_sensor_source.h"
#include "outside/rbuscore/sim_sensor.h"
#include "pictal/awb_ctl_dlg.h"
#include "platform/core/instance.h"
#include "platform/qt/message_window.h"
#include "plinth/plinth.h"
#include "tests/pictal/model/sensor_fixture.h"
#include "tests/support/file_dialog_recorder.h"
#include "tests/support/opened_windows.h"
#include "tests/support/qt_app.h"
#include "tests/support/recording_target.h"

namespace {

namespace reg = outside::simreg;
using Rgb = std::array<int, 3>;

constexpr int kFlatGrey = 3;
constexpr int kColourBars = 1;

class SensorPictureTest : public zt::test::SensorTest {
protected:
    SensorPictureTest()
        : SensorTest([] { zt::test::qtApp(); }), previous_(std::filesystem::current_path()),
          libraries_((std::filesystem::current_path(folder), platform::programDir())), host_(libraries_)
    {
    }
    ~SensorPictureTest() override { std::filesystem::current_path(previous_); }

    // Opens an export from the host's menu with the sample configuration (and this test's folder when
    // the export asks for one) and gives its dialog.
    QWidget* open(const char* name, const char* config, bool folderToo)
    {
        zt::test::FileDialogRecorder files;
        files.answer(QString::fromStdString(std::string(ZT_SOURCE_DIR) + "/data/pictal/" + config));
        if (folderToo)
            files.answer(QString::fromStdString(folder.string()));
        return openFromHost(name);
    }
    // Calls the export from the host's menu and gives the window whose handle the host reports.
    QWidget* openFromHost(const char* name)
    {
        EXPECT_TRUE(host_.callExport(name)) << name;
        const QAbstractItemModel& status = *host_.statusList()->model();
        const QString line = status.index(status.rowCount() - 1, 0).data().toString();
        const QString prefix = QString(name) + " = ";
        EXPECT_TRUE(line.startsWith(prefix)) << line.toStdString();
        const auto handle = platform::WindowHandle(line.mid(prefix.size()).section(' ', 0, 0).toLongLong());
        QWidget* window = platform::widgetFromHandle(handle);
        EXPECT_NE(window, nullptr) << name;
        return window;
    }

    template <typename T>
    static T* child(QWidget& dialog, int id)
    {
        T* w = dialog.findChild<T*>(QString::number(id));
        EXPECT_NE(w, nullptr) << id;
        return w;
    }
    static void click(QWidget& dialog, int id) { QTest::mouseClick(child<QPushButton>(dialog, id), Qt::LeftButton); }
    static void clickBox(QAbstractButton* box)
    {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }
    // A numeric edit reports a value stepped with the arrow key to its dialog.
    static void stepTo(QWidget& dialog, int id, int value)
    {
        auto* edit = child<QLineEdit>(dialog, id);
        edit->setText(QString::number(value - 1, 16));
        QTest::keyClick(edit, Qt::Key_Up);
    }
    static void lineUp(QWidget& dialog, int id)
    {
        child<QScrollBar>(dialog, id)->triggerAction(QAbstractSlider::SliderSingleStepSub);
    }

    // What the sensor sends now (before encoding), 640 x 480.
    std::vector<std::uint8_t> picture() { return source_.picture(); }
    static Rgb at(const std::vector<std::uint8_t>& rgb, int x, int y)
    {
        const std::size_t i = (std::size_t(y) * 640 + std::size_t(x)) * 3;
        return {rgb.at(i), rgb.at(i + 1), rgb.at(i + 2)};
    }
    // The middle of colour bar n of eight.
    static Rgb bar(const std::vector<std::uint8_t>& rgb, int n) { return at(rgb, n * 80 + 40, 240); }

private:
    std::filesystem::path previous_;
    host::LibrarySet libraries_;
    grabline::SimSensorSource source_{*outside::SimSensor::instance()};

protected:
    host::HostWindow host_;

private:
    zt::test::OpenedWindowsCloser closer_;
};

TEST_F(SensorPictureTest, WhiteBalanceGainsAndMirrorReachThePicture)
{
    setReg(reg::kPattern, kFlatGrey);
    QWidget* dlg = open("ZT4120AWBCtl", "SimAWB.cfg", false);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(child<QLineEdit>(*dlg, 70320)->text(), "40") << "unity red gain read from the sensor";
    EXPECT_EQ(at(picture(), 320, 240), (Rgb{128, 128, 128}));

    child<QLineEdit>(*dlg, 70320)->setText("80");  // red twice the light
    child<QLineEdit>(*dlg, 70322)->setText("20");  // blue half
    EXPECT_EQ(at(picture(), 320, 240), (Rgb{128, 128, 128})) << "nothing reaches the sensor before the write";
    click(*dlg, 1117);
    const Rgb warm = at(picture(), 320, 240);
    EXPECT_NEAR(warm[0], 175, 8);
    EXPECT_EQ(warm[1], 128);
    EXPECT_NEAR(warm[2], 94, 8);

    setReg(reg::kPattern, kColourBars);
    const Rgb white = at(picture(), 0, 0);
    EXPECT_EQ(white[0], 255);
    EXPECT_EQ(white[1], 255);
    EXPECT_NEAR(white[2], 186, 4) << "half the light of white";
    clickBox(child<QCheckBox>(*dlg, 70256));  // "Mirror"
    click(*dlg, 1117);
    EXPECT_EQ(at(picture(), 0, 0), (Rgb{0, 0, 0})) << "the black bar on the left";
}

TEST_F(SensorPictureTest, AGammaPointMovesTheLevelsItDraws)
{
    setReg(reg::kPattern, kFlatGrey);
    QWidget* dlg = open("ZT4120GamCtl2", "SimGamma.cfg", true);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(child<QLineEdit>(*dlg, 2043)->text(), "81") << "point 7 of the sensor's curve";
    // Flat grey 128 lies between points 6 and 7 (inputs 48 and 56); "each ctl" writes one point.
    clickBox(child<QCheckBox>(*dlg, 2069));
    stepTo(*dlg, 2043, 0xA0);
    const int raised = at(picture(), 320, 240)[1];
    EXPECT_GT(raised, 145);
    EXPECT_LT(raised, 165);
    stepTo(*dlg, 2043, 0x60);
    const int lowered = at(picture(), 320, 240)[1];
    EXPECT_GT(lowered, 95);
    EXPECT_LT(lowered, 115);

    // "Gamma ON" off: the linear levels show, far darker.
    clickBox(child<QCheckBox>(*dlg, 2085));
    EXPECT_LT(at(picture(), 320, 240)[1], 64);
}

TEST_F(SensorPictureTest, AMatrixCoefficientMixesRedIntoLuma)
{
    setReg(reg::kPattern, kColourBars);
    QWidget* dlg = open("ZT4120MTXCtl", "SimCMat.cfg", true);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(child<QLineEdit>(*dlg, 1073)->text(), "26") << "0.3 x 128 from the sensor";
    const auto before = picture();
    EXPECT_EQ(bar(before, 5), (Rgb{255, 0, 0}));
    stepTo(*dlg, 1073, 0x4C);  // twice red's share of luma
    const auto after = picture();
    const Rgb red = bar(after, 5);
    EXPECT_EQ(red[0], 255);
    EXPECT_NEAR(red[1], 76, 8) << "red's added luma lifts green and blue";
    EXPECT_NEAR(red[2], 76, 8);
    EXPECT_EQ(bar(after, 6), bar(before, 6)) << "blue holds no red";

    // "ColorMatrix On" opens unticked: on, then off passes the picture by the matrix.
    clickBox(child<QCheckBox>(*dlg, 1126));
    EXPECT_EQ(picture(), after);
    clickBox(child<QCheckBox>(*dlg, 1126));
    EXPECT_EQ(picture(), before);
}

TEST_F(SensorPictureTest, LensCorrectionBrightensTheCorners)
{
    setReg(reg::kPattern, kFlatGrey);
    QWidget* dlg = open("ZT4120LENSCtl", "SimLens.cfg", true);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(child<QLineEdit>(*dlg, 1235)->text(), "80") << "centred";

    clickBox(child<QRadioButton>(*dlg, 1139));  // "Distance": the distance as grey
    auto shown = picture();
    EXPECT_LT(at(shown, 320, 240)[0], 8);
    EXPECT_GT(at(shown, 0, 0)[0], 240);

    clickBox(child<QRadioButton>(*dlg, 1138));  // "Normal"
    EXPECT_EQ(at(picture(), 0, 0), (Rgb{128, 128, 128})) << "no gain yet";
    child<QLineEdit>(*dlg, 1237)->setText("3f");
    lineUp(*dlg, 2026);  // global gain 0x40: twice the light at the corners
    shown = picture();
    EXPECT_EQ(at(shown, 320, 240)[1], 128);
    EXPECT_NEAR(at(shown, 0, 0)[1], 175, 8);
    EXPECT_GT(at(shown, 0, 240)[1], 135);
    EXPECT_LT(at(shown, 0, 240)[1], at(shown, 0, 0)[1]);
}

TEST_F(SensorPictureTest, TheOutputWindowCutsThePicture)
{
    setReg(reg::kPattern, kColourBars);
    QWidget* dlg = open("ZT4120WndCtl2", "SimWindow.cfg", false);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(child<QLineEdit>(*dlg, 2009)->text(), "1600") << "the whole array";
    EXPECT_EQ(bar(picture(), 7), (Rgb{0, 0, 0}));

    child<QLineEdit>(*dlg, 2009)->setText("800");
    lineUp(*dlg, 2007);  // H start 1: the window [1, 800) is written
    const auto half = picture();
    EXPECT_EQ(bar(half, 0), (Rgb{255, 255, 255}));
    EXPECT_EQ(bar(half, 7), (Rgb{0, 255, 0})) << "the left four bars fill the picture";
    EXPECT_EQ(bar(half, 2), (Rgb{255, 255, 0}));
}

// The viewer opened from the host as well, on a flat grey picture: the only black pixels of its stills
// are the region the engine cuts out for the white-balance dialog.
class AwbRegionTest : public SensorPictureTest {
protected:
    static constexpr int kRadius = 32;  // the dialog's initial region side

    void SetUp() override
    {
        std::filesystem::copy(std::filesystem::path(ZT_SOURCE_DIR) / "data/viewer", folder,
                              std::filesystem::copy_options::recursive);
        setReg(reg::kPattern, kFlatGrey);
        closeWhiteBalanceDialogs();
        notices_ = platform::registerTarget(&recorder_, true);
        viewer_ = openFromHost("ZTAllFormatView");
        ASSERT_FALSE(viewer_.isNull());
        ASSERT_TRUE(framesMoveOn()) << "the preview runs";
    }
    void TearDown() override
    {
        if (viewer_) {
            host_.callExport("CloseAllFormat");
            EXPECT_TRUE(QTest::qWaitFor([&] { return viewer_.isNull(); }, 20000));
        }
        closeWhiteBalanceDialogs();
        platform::unregisterTarget(notices_);
        SensorPictureTest::TearDown();
    }

    // An open white-balance dialog asks for its region again when another one closes: those that
    // other tests of this process left open are closed, as a user would close them.
    static void closeWhiteBalanceDialogs()
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && dynamic_cast<CAwbCtlDlg*>(top))
                top->close();
    }
    static int word(int n) { return ReadRBUSMP(VirtualRegisterReadId, n, 0xFFFF); }
    // Two more frames through the viewer: the next still shows what the engine does now.
    static bool framesMoveOn()
    {
        const int from = word(lumera::vs::kProcessedFrames);
        return QTest::qWaitFor([&] { return word(lumera::vs::kProcessedFrames) >= from + 2; }, 20000);
    }
    // Waits for the next "ZT Display" notice of the code to reach this process, whose viewer takes
    // it in the same delivery.
    bool noticeArrives(platform::WParam code)
    {
        return QTest::qWaitFor([&] {
            const auto received = recorder_.received();
            while (seen_ < received.size()) {
                const auto& m = received[seen_++];
                if (m.msg == ztDisplay_ && m.wParam == code)
                    return true;
            }
            return false;
        }, 20000);
    }
    // A still from the viewer, taken with the host's capture export.
    QImage still(const std::string& name)
    {
        zt::test::FileDialogRecorder files;
        files.answer(QString::fromStdString(path(name)));
        EXPECT_TRUE(host_.callExport("AllFormatImgCapure"));
        QImage image(QString::fromStdString(path(name)), "BMP");
        EXPECT_EQ(image.size(), QSize(640, 480)) << name;
        return image;
    }
    static QRect blackBox(const QImage& image, int* count)
    {
        QRect box;
        *count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel(x, y) & 0xFFFFFF) == 0) {
                    ++*count;
                    box |= QRect(x, y, 1, 1);
                }
        return box;
    }
    // Whether the black pixels of the still are exactly a side x side square over the analysis point
    // (the still's rows run top down, the engine's bottom up).
    static testing::AssertionResult regionCut(const QImage& image, int side)
    {
        int count = 0;
        const QRect box = blackBox(image, &count);
        const QPoint point(word(lumera::vs::kPointX), image.height() - 1 - word(lumera::vs::kPointY));
        if (count == side * side && box.size() == QSize(side, side) && box.contains(point))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << count << " black pixels in (" << box.x() << ", " << box.y()
                                           << ") " << box.width() << " x " << box.height();
    }
    // Whether the still is the engine's white-pixel mask (each pixel black or white) and how many of
    // its pixels are white.
    static bool isMask(const QImage& image, int* white = nullptr)
    {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y) & 0xFFFFFF;
                if (p != 0 && p != 0xFFFFFF)
                    return false;
                count += p != 0;
            }
        if (white)
            *white = count;
        return true;
    }
    // Ticks "AWB Pixel" with a window of side 16 around (centre, centre) of the ratio plane and the G
    // thresholds open; the flat grey picture sits at (0x80, 0x80).
    static void tickAwbPixel(QWidget& dialog, const char* centre)
    {
        const std::pair<const char*, const char*> values[] = {
            {"XCT", centre}, {"YCT", centre}, {"SS", "8"}, {"Top", "ff"}, {"Bot", "0"}};
        for (const auto& [name, value] : values) {
            auto* edit = dialog.findChild<QLineEdit*>(name);
            ASSERT_NE(edit, nullptr) << name;
            edit->setText(value);
        }
        clickBox(child<QCheckBox>(dialog, 2088));
        ASSERT_TRUE(child<QCheckBox>(dialog, 2088)->isChecked());
    }
    static testing::AssertionResult nothingCut(const QImage& image)
    {
        int count = 0;
        blackBox(image, &count);
        if (count == 0)
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << count << " black pixels";
    }

private:
    const unsigned ztDisplay_ = platform::registerWindowMessage("ZT Display");
    zt::test::RecordingTarget recorder_;
    platform::WindowHandle notices_ = 0;
    std::size_t seen_ = 0;
    QPointer<QWidget> viewer_;
};

TEST_F(AwbRegionTest, TheRegionIsCutOnlyWhileTheDialogIsOpen)
{
    QWidget* dlg = open("ZT4120AWBCtl", "SimAWB.cfg", false);
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(noticeArrives(16));
    ASSERT_TRUE(framesMoveOn());
    EXPECT_TRUE(regionCut(still("open.bmp"), kRadius));

    dlg->close();
    ASSERT_TRUE(noticeArrives(17));
    ASSERT_TRUE(framesMoveOn());
    EXPECT_TRUE(nothingCut(still("closed.bmp"))) << "a closed dialog leaves the picture whole";
    EXPECT_EQ(word(lumera::vs::kExchangeOn), 0);

    ASSERT_NE(open("ZT4120AWBCtl", "SimAWB.cfg", false), nullptr);
    ASSERT_TRUE(noticeArrives(16));
    ASSERT_TRUE(framesMoveOn());
    EXPECT_TRUE(regionCut(still("reopened.bmp"), kRadius)) << "a new dialog asks for its region again";
}

TEST_F(AwbRegionTest, ClosingOneOfTwoDialogsKeepsTheRegionOfTheOther)
{
    QWidget* first = open("ZT4120AWBCtl", "SimAWB.cfg", false);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(noticeArrives(16));
    QWidget* second = open("ZT4120AWBCtl", "SimAWB.cfg", false);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(noticeArrives(16));
    child<QLineEdit>(*second, 1122)->setText("39");
    lineUp(*second, 1089);  // a region of 40 x 40
    ASSERT_TRUE(noticeArrives(16));

    first->close();
    ASSERT_TRUE(noticeArrives(17));
    ASSERT_TRUE(noticeArrives(16)) << "the dialog still open asks for its region again";
    ASSERT_TRUE(framesMoveOn());
    EXPECT_TRUE(regionCut(still("one-open.bmp"), 40));

    second->close();
    ASSERT_TRUE(noticeArrives(17));
    ASSERT_TRUE(framesMoveOn());
    EXPECT_TRUE(nothingCut(still("none-open.bmp")));
}

// "AWB Pixel" turns the engine's white-pixel statistics on, which put the pixel mask in place of the
// picture: they end with the dialog that asked for them.
TEST_F(AwbRegionTest, TheWhitePixelMaskEndsWithTheDialogThatAskedForIt)
{
    QWidget* dlg = open("ZT4120AWBCtl", "SimAWB.cfg", false);
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(noticeArrives(16));
    tickAwbPixel(*dlg, "80");
    ASSERT_EQ(word(lumera::vs::kWhitePixelsOn), 1);
    ASSERT_TRUE(framesMoveOn());
    ASSERT_TRUE(isMask(still("ticked.bmp"))) << "while ticked the still shows which pixels are white";

    dlg->close();
    ASSERT_TRUE(noticeArrives(17));
    EXPECT_EQ(word(lumera::vs::kWhitePixelsOn), 0);
    ASSERT_TRUE(framesMoveOn());
    const QImage closed = still("closed.bmp");
    EXPECT_FALSE(isMask(closed)) << "a still after the dialog closed is the picture";
    EXPECT_TRUE(nothingCut(closed));

    QWidget* next = open("ZT4120AWBCtl", "SimAWB.cfg", false);
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(child<QCheckBox>(*next, 2088)->isChecked());
    ASSERT_TRUE(noticeArrives(16));
    ASSERT_TRUE(framesMoveOn());
    const QImage reopened = still("reopened.bmp");
    EXPECT_FALSE(isMask(reopened)) << "the new dialog's box is unticked and so is the mask";
    EXPECT_TRUE(regionCut(reopened, kRadius));
}

TEST_F(AwbRegionTest, ClosingOneOfTwoTickedDialogsGivesTheEngineTheWindowOfTheOther)
{
    QWidget* first = open("ZT4120AWBCtl", "SimAWB.cfg", false);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(noticeArrives(16));
    tickAwbPixel(*first, "80");  // the grey is white
    QWidget* second = open("ZT4120AWBCtl", "SimAWB.cfg", false);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(noticeArrives(16));
    tickAwbPixel(*second, "20");  // the grey is not
    ASSERT_TRUE(framesMoveOn());
    int white = -1;
    ASSERT_TRUE(isMask(still("second.bmp"), &white));
    EXPECT_EQ(white, 0) << "the window of the dialog ticked last";

    second->close();
    ASSERT_TRUE(noticeArrives(17));
    EXPECT_EQ(word(lumera::vs::kWhitePixelsOn), 1) << "the first dialog is still ticked";
    ASSERT_TRUE(framesMoveOn());
    ASSERT_TRUE(isMask(still("first.bmp"), &white));
    EXPECT_EQ(white, 640 * 480 - kRadius * kRadius)
        << "the first dialog's window again; its region stays black";

    first->close();
    ASSERT_TRUE(noticeArrives(17));
    EXPECT_EQ(word(lumera::vs::kWhitePixelsOn), 0);
    ASSERT_TRUE(framesMoveOn());
    EXPECT_FALSE(isMask(still("none.bmp")));
}

}  // namespace
