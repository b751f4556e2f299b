// Reading panel scripts: sections, errors with their lines, both stored forms, and hostile input.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>

#include "tabrin/panel/panel_model.h"
#include "tabrin/panel/panel_reader.h"
#include "tabrin/panel/zt_func_cmd.h"
#include "tests/tabrin/panel_fakes.h"

namespace tabrin {
namespace {

using test::RecordingBus;
using test::RecordingView;

// Feeds panel script text to a PanelModel wired to a recording view and a recording bus, then
// checks the view's log and messages, the bus writes and the model's own state. Panel parses its
// text during construction, so controls are logged and top-level script code has run before a test
// makes its first call. Tests then act as the user would, through calls such as RunInit, RunItem
// and SelectCombo, and follow the effect into variables or registers. Names in a script become
// numbers counted in file order from 0, and the expectations rely on that numbering.
struct Panel {
    explicit Panel(const std::string& text) { model.ParsePanelText(text); }
    RecordingView view;
    RecordingBus bus;
    // Must stay below view and bus: members are built in declaration order and destroyed in
    // reverse, so the two objects whose addresses the model receives outlive it.
    PanelModel model{&bus, &view};
};

std::filesystem::path tempFile(const std::string& name, const std::string& bytes)
{
    // The process id keeps test processes that run at the same time from overwriting each other's
    // files.
    const auto path = std::filesystem::temp_directory_path() / ("tabrin_" + std::to_string(::getpid()) + "_" + name);
    // The unnamed stream closes at the end of this statement, so the bytes are on disk before the
    // path is returned. Binary mode keeps "\r\n" as written.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// One section of each control kind, with a single variable, gain, which becomes variable 0. Both
// the check box and the edit field bind to it by name.
const char* const sample = R"(lines before the first header are ignored
[ZTS]
Name = Tuning
Win = 100 50 400 300
[Var]
int gain = 6
[BUT 1]
Typ = check
Name = Bit 2
Loc = 10 10 80 20
Val = gain
Mas = 0x04
[CEdit]
Typ = Button
Name = Gain
Val = gain
[DES]
Typ = group
Name = Sensor
[Combo]
Menu = Off
Menu = On
Menu = Auto
[Text]
[ZTDR]
[SLI]
Max = 10
)";

TEST(PanelReader, BuildsEverySectionInFileOrder)
{
    Panel p(sample);
    // Buttons and edit fields share one item numbering, hence "edit 1" after "button 0". The group
    // frame takes no number, and combos, text lists, canvases and sliders each count from 0 on
    // their own.
    EXPECT_EQ(p.view.log, (std::vector<std::string>{"title Tuning", "win 100 50 400 300", "button 0 kind 2 Bit 2",
                              "edit 1 kind 4 Gain", "group Sensor", "combo 0 Off On Auto", "text 0", "canvas 0",
                              "slider 0"}));
    EXPECT_TRUE(p.view.messages.empty());
    EXPECT_EQ(p.model.items()[0].mask, 4);
    EXPECT_EQ(p.model.items()[1].variable, 0);
}

TEST(PanelReader, HeadersMatchTheirKeywordAsAPrefix)
{
    // "[button]", "[BUTTON 3]" and "[ but ]" all open a button section: case, a leading blank and
    // whatever follows the keyword do not matter. "[Bt]" lacks the full keyword, so its Name line
    // is dropped and does not rename button 2. "[Exec]" passes as Exe, and its Type line is enough
    // to make a script block.
    Panel p("[button]\nName = a\n[BUTTON 3]\nName = b\n[ but ]\nName = c\n[Bt]\nName = skipped\n[Exec]\nType = VBS\n");
    EXPECT_EQ(p.view.log, (std::vector<std::string>{"button 0 kind 1 a", "button 1 kind 1 b", "button 2 kind 1 c"}));
    EXPECT_EQ(p.model.scriptBlockCount(), 1u);
}

TEST(PanelReader, ReportsBadLinesWithTheirNumber)
{
    Panel p("; comment\n\n[Var]\nint Gain = 1\n[BUT]\nVal=Gain\nVal = Gain\nMas = 80000000\n");
    EXPECT_EQ(p.view.messages,
        (std::vector<std::string>{"Error: Can not find Variable in 6 Line", "Error: Can not find Mask Value in 8 Line"}));
    EXPECT_EQ(p.model.items()[0].variable, 0);
    EXPECT_EQ(p.model.items()[0].mask, static_cast<int>(0x80000000u));
}

TEST(PanelReader, ButtonTypesAndCommandTexts)
{
    // The command ends at the semicolon, so B(2) is dropped. Block number 7 is kept although this
    // panel defines no such block. The unknown type "toggle" falls back to a push button.
    Panel p("[BUT]\nTyp = Radio\nCom = A(1);B(2)\nEXE = VBS 7\n[BUT]\nTyp = toggle\n");
    ASSERT_EQ(p.model.items().size(), 2u);
    EXPECT_EQ(p.model.items()[0].kind, RadioButton);
    EXPECT_EQ(p.model.items()[0].command, "A(1)");
    EXPECT_EQ(p.model.items()[0].block, 7);
    EXPECT_EQ(p.model.items()[1].kind, PushButton);
}

TEST(PanelReader, EditFieldSplitsItsRectangle)
{
    EditSection s;
    // The middle of 0 to 100 is 50: the field starts there and the label stops one short, at 49.
    s.rect = Rect{0, 32, 100, 52};
    Rect label, field;
    s.split(label, field);
    EXPECT_EQ(field, (Rect{50, 32, 100, 52}));
    EXPECT_EQ(label, (Rect{0, 32, 49, 52}));
    // With the label at the bottom the split runs along the height: the middle of 32 and 52 is 42,
    // where the label starts, and the field ends at 41.
    s.styles = AlignBottom;
    s.split(label, field);
    EXPECT_EQ(field, (Rect{0, 32, 100, 41}));
    EXPECT_EQ(label, (Rect{0, 42, 100, 52}));
    // With both bits set, float wins over decimal.
    s.styles = StyleFloat | StyleDecimal;
    EXPECT_EQ(s.format(), 2);
}

// A position far off to the left saturates to the smallest int; splitting it must not wrap round
// (the tests run under UBSan, which stops on the overflow).
TEST(PanelReader, EditFieldAtTheEdgeOfTheRangeSplitsWithoutOverflow)
{
    struct Case {
        int styles;
        Rect rect, label, field;
    };
    // In the first four rows the middle equals INT_MIN, so "one before the middle" has no int
    // value and stays at INT_MIN. The last row is 4294967295 wide, more than an int holds; half of
    // that, rounded down, added to INT_MIN gives -1, so the label ends at -2 and the field starts
    // at -1.
    const Case cases[] = {
        {AlignLeft, {INT_MIN, 0, INT_MIN, 20}, {INT_MIN, 0, INT_MIN, 20}, {INT_MIN, 0, INT_MIN, 20}},
        {AlignRight, {INT_MIN, 0, INT_MIN + 1, 20}, {INT_MIN, 0, INT_MIN + 1, 20}, {INT_MIN, 0, INT_MIN, 20}},
        {AlignTop, {0, INT_MIN, 10, INT_MIN}, {0, INT_MIN, 10, INT_MIN}, {0, INT_MIN, 10, INT_MIN}},
        {AlignBottom, {0, INT_MIN, 10, INT_MIN}, {0, INT_MIN, 10, INT_MIN}, {0, INT_MIN, 10, INT_MIN}},
        {AlignLeft, {INT_MIN, 0, INT_MAX, 20}, {INT_MIN, 0, -2, 20}, {-1, 0, INT_MAX, 20}},
    };
    for (const Case& c : cases) {
        EditSection s;
        s.styles = c.styles;
        s.rect = c.rect;
        Rect label, field;
        s.split(label, field);
        EXPECT_EQ(label, c.label) << c.styles;
        EXPECT_EQ(field, c.field) << c.styles;
    }
    // The fuzzed input: a "Loc" line whose x saturates.
    EditSection s;
    // The numbers are x, y, width and height, and y is moved down by 32, so 0 and 20 become 32 and
    // 52. The width of 0 leaves left and right both at INT_MIN.
    s.rect = parseLocation("-99999999999 0 0 20");
    ASSERT_TRUE(s.rect);
    Rect label, field;
    s.split(label, field);
    EXPECT_EQ(label, (Rect{INT_MIN, 32, INT_MIN, 52}));
    EXPECT_EQ(field, (Rect{INT_MIN, 32, INT_MIN, 52}));
}

TEST(PanelReader, VeryManySectionsAreFollowedWithoutRecursion)
{
    std::string text;
    // A reader that called itself for each following section would need 200000 nested calls here
    // and could exhaust the stack. The button at the end proves that reading reached the last
    // section.
    for (int i = 0; i < 200000; ++i)
        text += "[Text]\n";
    text += "[BUT]\nName = last\n";
    Panel p(text);
    EXPECT_EQ(p.model.textListCount(), 200000);
    EXPECT_EQ(p.view.log.back(), "button 0 kind 1 last");
}

TEST(PanelReader, PlainAndScrambledGiveTheSamePanel)
{
    // Mixes "\r\n" and "\n" line ends and stops without a final newline, so both forms must cope
    // with each.
    const std::string plain = std::string("[ZTS]\r\n") + sample + "[BUT]\r\nName = end";
    // These four characters stand in place of "[ZTS", which is why the loop starts at index 4.
    // Every later byte is shifted by the offset, going through unsigned char so that the sum wraps
    // within a byte.
    std::string scrambled = "1EBD";
    for (std::size_t i = 4; i < plain.size(); ++i)
        scrambled += static_cast<char>(static_cast<unsigned char>(plain[i]) + DefaultScrambleOffset);
    const auto plainPath = tempFile("plain.zts", plain);
    const auto scrambledPath = tempFile("scrambled.zts", scrambled);
    RecordingView kindView;
    EXPECT_EQ(GetPanelFileKind(plainPath, &kindView), PlainPanelKind);
    EXPECT_EQ(GetPanelFileKind(scrambledPath, &kindView), ScrambledPanelKind);
    EXPECT_EQ(GetPanelFileKind("/nonexistent/panel.zts", &kindView), -1);
    EXPECT_EQ(GetPanelFileKind(std::filesystem::temp_directory_path().string(), &kindView), -1)
        << "a folder is no panel file";
    // One message for each of the two failed calls; the two readable files add none.
    EXPECT_EQ(kindView.messages, (std::vector<std::string>{"Read File problem", "Read File problem"}));

    RecordingView a, b;
    RecordingBus bus;
    PanelModel fromPlain(&bus, &a), fromScrambled(&bus, &b);
    EXPECT_EQ(fromPlain.LoadPlainPanel(plainPath), 1);
    EXPECT_EQ(fromScrambled.LoadScrambledPanel(scrambledPath, DefaultScrambleOffset), 1);
    EXPECT_EQ(a.log, b.log);
    // Equal logs could also both be empty or cut short, so this pins the final section. It is
    // button 2 because the sample's check box and edit field already hold items 0 and 1.
    EXPECT_EQ(a.log.back(), "button 2 kind 1 end");
    EXPECT_EQ(fromPlain.LoadPlainPanel("/nonexistent/panel.zts"), -1);
    std::filesystem::remove(plainPath);
    std::filesystem::remove(scrambledPath);
}

TEST(PanelReader, HostileTextIsReadWithoutACrash)
{
    std::string junk;
    // 7919 is odd, so any 256 successive steps run through all 256 byte values, zero bytes
    // included.
    for (int i = 0; i < 5000; ++i)
        junk += static_cast<char>((i * 7919) % 256);
    Panel a(junk);
    // Out-of-range and missing numbers, attributes without an equals sign, an overlong style list
    // and an overlong line. Nothing is compared; the check is that parsing returns.
    Panel b("[BUT]\nLoc = 99999999999 -99999999999 5\nMas\nVal\nEXE\n[CEdit]\nMax = 0xFF\nSty = " + std::string(5000, '|')
        + "\n[Combo]\n" + std::string(300 * 8, 'x') + "\n");
    std::string manyItems = "[Combo]\n";
    for (int i = 0; i < 500; ++i)
        manyItems += "Menu = " + std::to_string(i) + "\n";
    Panel c(manyItems);
    EXPECT_EQ(c.view.log.size(), 1u);
    // Each item adds one space to "combo 0", which already has one, so the count shows that the
    // list of 500 was cut at MaxComboItems.
    EXPECT_EQ(std::count(c.view.log[0].begin(), c.view.log[0].end(), ' '), 1 + static_cast<long>(MaxComboItems));
}

// Variable 0 is count and variable 1 is flags. Block 100 keeps its own counter, calls, and copies
// it into variable 0 on each Tick. Item 0 is the check box and item 1 the button that runs
// Show(7).
const char* const scripted = R"([Var]
int count = 0
int flags = 3
[Text]
[Exe]
ID = 100
Com = Tick()
Type = vbscript
==Start
Dim calls
calls = 0
Sub Tick()
  calls = calls + 1
  SetVInt 0, calls
End Sub
Sub Show(n)
  ZT.ZTTextOut 0, "n=" & n
  ZTTextOut 5, "nowhere"
End Sub
==end
[BUT]
Typ = check
Val = flags
Mas = 0x10
EXE = VBS 100
Com = Tick()
[BUT]
EXE = VBS 100
Com = Show(7)
[Combo]
Menu = a
Menu = b
EXE = VBS 100
Com = Tick()
[INIT]
EXE = VBS 100
Com = Tick()
)";

TEST(PanelScripts, KeepTheirStateAcrossEvaluations)
{
    Panel p(scripted);
    ASSERT_EQ(p.model.scriptBlockCount(), 1u);
    // Tick runs here, for item 0 and for the combo, bringing the counter to 3; item 1 only prints.
    // If the block were started afresh for each call, variable 0 would stay at 1.
    p.model.RunInit();
    EXPECT_EQ(p.model.variables().ReadVariable(0), 1);
    p.model.RunItem(0);
    p.model.RunItem(1);
    p.model.SelectCombo(0, 1);
    EXPECT_EQ(p.model.GetComboValue(0), 1);
    EXPECT_EQ(p.model.variables().ReadVariable(0), 3);
    EXPECT_EQ(p.view.log.back(), "append 0 n=7");  // text list 5 does not exist: nothing
    // Timer 0 runs the Com line of the first block and makes the count 4. There is no block for
    // timer 4, so that call changes nothing.
    p.model.RunTimer(0);
    p.model.RunTimer(4);
    EXPECT_EQ(p.model.variables().ReadVariable(0), 4);
    EXPECT_TRUE(p.view.messages.empty());
}

TEST(PanelScripts, CheckBoxSetsAndClearsItsBits)
{
    Panel p(scripted);
    EXPECT_FALSE(p.model.CheckedFromVariable(0));
    // The mask is 0x10 and flags starts at 3: checking gives 0x13 and clearing gives 0x03 again,
    // so bits outside the mask survive both ways.
    p.model.ApplyCheck(0, true);
    EXPECT_EQ(p.model.variables().ReadVariable(1), 0x13);
    EXPECT_TRUE(p.model.CheckedFromVariable(0));
    p.model.ApplyCheck(0, false);
    EXPECT_EQ(p.model.variables().ReadVariable(1), 0x03);
    EXPECT_FALSE(p.model.CheckedFromVariable(1));  // a push button is never checked
}

TEST(PanelScripts, CodeLinesNamedLikeAttributesAreAttributes)
{
    // "IDX = 5" begins with the attribute name ID, so even between ==Start and ==end it sets the
    // block's number to 5 and is not run as code.
    Panel p("[Exe]\nType = VBScript\n==Start\nIDX = 5\nx = 1\n==end\n[Exe]\nID = 2\n==Start\nx = 1\n==end\n");
    ASSERT_EQ(p.model.scriptBlockCount(), 1u);  // the second has no Type line
    EXPECT_NE(p.model.FindScriptBlock(5), nullptr);
}

TEST(PanelScripts, ErrorsAreReportedWithThePanelLine)
{
    Panel p("[Exe]\nID = 1\nType = VBS\n==Start\n; a panel comment\nx = 1\ny = 1 / 0\n==end\n[Exe]\nID = 2\nType = VBS\n==Start\nFunction F(\n==end\n");
    EXPECT_EQ(p.view.messages, (std::vector<std::string>{"VBScript runtime error 11 at line 7: Division by zero",
                                   "VBScript compilation error 1002 at line 13: Expected identifier"}));
    EXPECT_EQ(p.model.scriptBlockCount(), 2u);
}

TEST(PanelScripts, RefusedFeaturesAreReported)
{
    Panel p("[Exe]\nID = 1\nType = VBS\n==Start\nSet o = CreateObject(\"WScript.Shell\")\n==end\n");
    ASSERT_EQ(p.view.messages.size(), 1u);
    EXPECT_EQ(p.view.messages[0],
        "VBScript compilation error 1050 at line 5: 'CreateObject' is not supported in panel scripts");
}

TEST(PanelScripts, TimeOutStopsARunawayBlock)
{
    Panel p("[Exe]\nID = 1\nType = VBS\nCom = Spin()\n==Start\nSub Spin()\n  Do\n  Loop\nEnd Sub\n==end\n");
    const auto start = std::chrono::steady_clock::now();
    // True although the call was cut off: the result tells that block 1 was found, and the
    // time-out arrives as a message.
    EXPECT_TRUE(p.model.Evaluate(1, "Spin()"));
    // Far below forever, which the block would take unchecked.
    const auto limit = std::chrono::milliseconds(ScriptTimeoutMs) + std::chrono::seconds(20);
    EXPECT_LT(std::chrono::steady_clock::now() - start, limit);
    EXPECT_EQ(p.view.messages, std::vector<std::string>{"VBScript runtime error 1051 at line 7: Script timed out"});
}

TEST(PanelScripts, SleepIsCapped)
{
    Panel p("[Exe]\nID = 1\nType = VBS\n==Start\nSleep 100000\nSleep -5\nZTCaptureRelease 99999\n==end\n");
    // The negative sleep is none; the others stay within the cap.
    ASSERT_EQ(p.bus.sleeps.size(), 2u);
    // The lower bound shows that an overlong wait is shortened to about the cap, not dropped.
    for (int ms : p.bus.sleeps) {
        EXPECT_LE(ms, MaxScriptSleepMs);
        EXPECT_GT(ms, MaxScriptSleepMs - 1000);
    }
    // ZTCaptureRelease also writes a register, besides its wait.
    EXPECT_EQ(p.bus.writes.back(), (RecordingBus::Write{0x102, 2424, 0, 0xFFFF}));
}

TEST(PanelScripts, ZtObjectReachesRegistersVariablesAndControls)
{
    // Variable 0 goes from 4 to 9 by adding the 5 read back from the register. Integer and float
    // arrays share one numbering, so t is 0 and f is 1. Element 9 of t and canvas 1 do not exist,
    // and both calls pass silently.
    Panel p("[Var]\nint v = 4\nirr = t[3] = {1,2,3}\nfrr = f[2]\n[ZTDR]\n[SLI]\n[Combo]\nMenu = x\n"
            "[Exe]\nID = 1\nType = VBS\n==Start\n"
            "ok = WrReg(&H60, &H3000, 5)\n"
            "r = ZT.RdReg(&H60, &H3000)\n"
            "WrRegAdv &H60, 1, 2, &HF0\n"
            "SetVInt 0, GetVInt(0) + r\n"
            "SetArrayIVal 0, 2, GetArrayIVal(0, 1) * 10\n"
            "SetArrayFVal 1, 1, 1.5\n"
            "SetArrayIVal 0, 9, 1\n"
            "ZTRectDraw 0, 1, 2, 3, 4\n"
            "ZTRectDraw 1, 1, 2, 3, 4\n"
            "SetZTSliderPos 0, GetZTSliderPos(0) + 1\n"
            "SetCurSelection 0, 3\n"
            "SetTimer 4, 100\n"
            "d1 = Divider(10, 4, 2) : d2 = Divider(1, 1, 0)\n"
            "ZTCapture -1, -1, -1, -1, -1, 3\n"
            "==end\n");
    // The streamed text is evaluated only on failure, when the list has an entry to show.
    EXPECT_TRUE(p.view.messages.empty()) << p.view.messages[0];
    EXPECT_EQ(p.model.variables().ReadVariable(0), 9);
    EXPECT_EQ(p.model.variables().ReadArrayInt(0, 2), 20);
    EXPECT_EQ(p.model.variables().ReadArrayFloat(1, 1), 1.5f);
    EXPECT_EQ(p.model.GetComboValue(0), 3);
    EXPECT_EQ(p.view.log, (std::vector<std::string>{"canvas 0", "slider 0", "combo 0 x", "rect 0 1 2 3 4",
                              "slider 0 = 11", "select 0 3", "timer 4 100"}));
    // Fields are device, register, value and mask; plain writes use the full mask 0xFFFF. The -1
    // arguments of ZTCapture lead to no write of their own.
    const std::vector<RecordingBus::Write> writes = {{0x60, 0x3000, 5, 0xFFFF}, {0x60, 1, 2, 0xF0},
        {0x102, 1537, 3, 0xFFFF}, {0x102, 1536, 1, 0xFFFF}};
    EXPECT_EQ(p.bus.writes, writes);
    ScriptBlockRecord* b = p.model.FindScriptBlock(1);
    vbscript::Value v;
    // The script's globals outlive its run, so the results of WrReg and Divider can be read here.
    // A zero last argument makes Divider return 0.
    ASSERT_TRUE(b->engine->eval("ok & \" \" & d1 & \" \" & d2", &v));
    EXPECT_EQ(v.toString(), "True 5 0");
    // 40000 is above 32767, the largest 16-bit signed value, so the call fails before any text is
    // logged.
    EXPECT_FALSE(b->engine->eval("ZTTextOut(40000, \"x\")"));  // 16-bit arguments
    EXPECT_EQ(b->engine->lastError().number, vbscript::ErrOverflow);
}

TEST(PanelScripts, ABlockOutlivesAPanelReplacedWhileItRuns)
{
    auto p = std::make_unique<Panel>(
        "[Var]\nint v = 0\n[Exe]\nID = 1\nType = VBS\n==Start\nSub Go()\n ZTMsgBox \"closing\"\n SetVInt 0, 5\n x = GetVInt(0)\nEnd Sub\n==end\n");
    RecordingView& view = p->view;
    int closes = 0;
    // Runs inside ZTMsgBox, while Go() is still executing, and drops the model's blocks. The
    // running block must be kept alive until it returns: the 5 stored after the message proves
    // that it went on.
    view.onMessage = [&] {
        ++closes;
        p->model.ReleaseScriptBlocks();
    };
    EXPECT_TRUE(p->model.Evaluate(1, "Go()"));
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(p->model.scriptBlockCount(), 0u);
    EXPECT_EQ(p->model.variables().ReadVariable(0), 5);
    // The block is gone from the model by now, so the same call finds nothing to run.
    EXPECT_FALSE(p->model.Evaluate(1, "Go()"));
}

}  // namespace
}  // namespace tabrin
