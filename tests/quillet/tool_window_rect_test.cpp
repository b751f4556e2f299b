// The script tool's kept window rectangle: the window's outer frame, the same across closes whatever the
// window system tells the toolkit of the decoration, and a kept rectangle that the panes cannot work in
// opening at a size they work at.
#include <array>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include <QScreen>
#include <QWindow>

#include "platform/core/settings.h"
#include "platform/qt/window_frame.h"
#include "tessel/ui/skin_image_button.h"
#include "tests/support/fresh_process.h"
#include "tests/support/wait.h"
#include "tests/support/window_manager_answers.h"
#include "tool_window_fixture.h"

namespace quillet::test {
namespace {

using namespace std::chrono_literals;
using KeptRect = ToolWindowTest;

std::string keptRect()
{
    return platform::RegistryKey(ScriptToolSettings::KeyPath).getString("Window_Rect").value_or("none");
}

std::string rectText(const QRect& r)
{
    return std::to_string(r.x()) + " " + std::to_string(r.y()) + " " + std::to_string(r.width()) + " "
        + std::to_string(r.height());
}

// Waits until the tool shows with its client area at `client` and nothing waits for its decoration to
// place it again (where there is one to wait for).
bool shownAt(CScriptToolDlg& tool, const QRect& client, bool decorated)
{
    return zt::test::pumpUntil(
        [&] {
            return tool.windowHandle() != nullptr && tool.windowHandle()->isExposed()
                && tool.geometry() == client && (!decorated || !platform::waitsForFrame(tool));
        },
        5s);
}

struct FrameCase {
    const char* name;
    // Whether the toolkit's own account of the window has the decoration (the offscreen platform's
    // 2 pixels a side), or only the client area.
    bool toolkitDecorates;
    // The decoration the window manager gives and publishes; none without a manager that tells.
    std::optional<QMargins> manager;
};

// The decoration fluxbox gives a dialog (title bar, handle), which it does not always tell the toolkit.
constexpr QMargins kFluxboxDecoration(1, 20, 1, 4);

// Closed and started again and again, the tool keeps the frame it was given and opens at it, its client
// area where that frame puts it: also where the toolkit has only the client, or another decoration, than
// the window manager gave (each close kept the client as the frame: the next tool opened lower and
// smaller), and without a window manager.
TEST_F(KeptRect, TheKeptRectangleIsTheOuterFrameAcrossCloses)
{
    const FrameCase cases[] = {
        { "toolkit and manager agree", true, std::nullopt },
        { "the toolkit has only the client", false, kFluxboxDecoration },
        { "the toolkit has another decoration", true, kFluxboxDecoration },
        { "no window manager", false, std::nullopt },
    };
    const QRect given(100, 50, 900, 700);
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        // What the toolkit has is chosen as the application starts: each case in a process of its own.
        if (c.toolkitDecorates)
            ::unsetenv(zt::test::kUndecoratedVariable);
        else
            ::setenv(zt::test::kUndecoratedVariable, "1", 1);
        zt::test::inFreshProcess([&] {
            std::optional<zt::test::WindowManagerAnswers> answers;
            if (c.manager)
                answers.emplace(*c.manager);
            const QMargins decoration
                = c.manager.value_or(c.toolkitDecorates ? QMargins(2, 2, 2, 2) : QMargins());
            const QRect client = given.marginsRemoved(decoration);

            CScriptToolDlg* tool = open(sample());
            ASSERT_NE(tool, nullptr);
            platform::setFrameGeometry(*tool, given);
            for (int start = 1; start <= 3; ++start) {
                SCOPED_TRACE("start " + std::to_string(start));
                ASSERT_TRUE(shownAt(*tool, client, !decoration.isNull()))
                    << "client " << rectText(tool->geometry()) << ", expected " << rectText(client);
                tool->close();
                EXPECT_EQ(keptRect(), rectText(given));
                // A new tool window, placed by what the last one kept.
                tool = open("NULL");
                ASSERT_NE(tool, nullptr);
            }
        });
    }
    ::unsetenv(zt::test::kUndecoratedVariable);
}

// Whether the whole control lies within the window's client area: shown, and no part of it cut off by
// a pane it lies in.
bool wholeInView(const QWidget& control, const QWidget& window)
{
    if (!control.isVisibleTo(&window))
        return false;
    QRect r = control.rect();
    for (const QWidget* w = &control; w != &window; w = w->parentWidget()) {
        if (w->parentWidget() == nullptr)
            return false;
        r = r.translated(w->pos()) & w->parentWidget()->rect();
    }
    return r.size() == control.size();
}

struct SmallCase {
    const char* name;
    QRect rect;
    // Sub-define, define, define-list and final split positions kept with it (0: none).
    std::array<std::uint32_t, ScriptToolSettings::SplitterCount> splits;
};

// A kept rectangle that the panes cannot work in opens at a size they work at: the editor page shows at
// least the lines it shows as the tool is made, every button of the tool lies whole within the window,
// and the window within the screen. A split position kept in a larger window gives way where it would
// leave a pane nothing.
TEST_F(KeptRect, AKeptRectangleTooSmallForThePanesOpensAtASizeTheyWorkAt)
{
    CScriptToolDlg* made = open("NULL");
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(
        zt::test::pumpUntil([&] { return made->windowHandle() && made->windowHandle()->isExposed(); }, 5s));
    const int madeLines = editorLinesShown(editPage(made));
    ASSERT_GT(madeLines, 0) << "the tool as made shows lines";
    const QRect madeFrame = made->frameGeometry();
    std::array<std::uint32_t, ScriptToolSettings::SplitterCount> madeSplits{};
    for (int i = 0; i < ScriptToolSettings::SplitterCount; ++i)
        madeSplits[static_cast<std::size_t>(i)]
            = static_cast<std::uint32_t>(made->splitter(i)->GetSplitPos());
    made->close();

    const SmallCase cases[] = {
        // As a tool ended after four closes under fluxbox, each keeping the client as the frame: 24 pixels
        // lower and 2 narrower each time, its splitters at the places they had in the tool as made.
        { "shrunk by the closes under a manager", madeFrame.adjusted(4, 96, -4, 0), madeSplits },
        { "tiny", QRect(0, 0, 200, 150), {} },
        { "empty", QRect(0, 0, 0, 0), {} },
        { "larger than the screen and past its corner", QRect(1000, 1000, 1600, 1600), { 0, 0, 0, 1500 } },
    };
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (const SmallCase& c : cases) {
        SCOPED_TRACE(c.name);
        platform::RegistryKey key(ScriptToolSettings::KeyPath);
        ASSERT_TRUE(key.create());
        ASSERT_TRUE(key.setString("Window_Rect", rectText(c.rect)));
        const char* names[] = { "posSubdef", "posDef", "posDefList", "posFinal" };
        for (std::size_t i = 0; i < c.splits.size(); ++i)
            ASSERT_TRUE(key.setDword(names[i], c.splits[i]));

        CScriptToolDlg* tool = open("NULL");
        ASSERT_NE(tool, nullptr);
        ASSERT_TRUE(zt::test::pumpUntil(
            [&] {
                return tool->windowHandle() && tool->windowHandle()->isExposed()
                    && !platform::waitsForFrame(*tool);
            },
            5s));
        EXPECT_TRUE(area.contains(tool->frameGeometry())) << rectText(tool->frameGeometry());
        EXPECT_GE(editorLinesShown(editPage(tool)), madeLines) << "client " << rectText(tool->geometry());
        for (int id : { CMainButtonBar::OpenId, CMainButtonBar::RecentId, CMainButtonBar::CompileId,
                 CMainButtonBar::RunId, CMainButtonBar::RunQusoId }) {
            const QPushButton* button = barButton(tool, id);
            ASSERT_NE(button, nullptr) << id;
            EXPECT_TRUE(wholeInView(*button, *tool)) << button->text().toStdString();
        }
        const auto pageButtons
            = tool->tabPane()->findChildren<tessel::CSkinImageButton*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_EQ(pageButtons.size(), 3);
        for (const tessel::CSkinImageButton* button : pageButtons)
            EXPECT_TRUE(wholeInView(*button, *tool)) << button->text().toStdString();
        tool->close();
    }
}

} // namespace
} // namespace quillet::test
