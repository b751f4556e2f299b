// The "ZT" object of a script block.
#include "tabrin/panel/zt_func_cmd.h"

#include <algorithm>
#include <string>

#include "tabrin/panel/panel_model.h"
#include "tabrin/vbscript/engine.h"
#include "tabrin/vbscript/script_error.h"

namespace tabrin {

namespace {

using vbscript::Value;

// Dispatch ids 1..29 in order.
enum Member {
    // Each id is the position in memberNames and memberArgs plus one, so a new member has to take
    // the same place in all three lists.
    ZTMsgBox = 1, WrReg, RdReg, Sleep, GetVInt, SetVInt, ZTTextOut, ZTTextReset, ZTSetLineColor,
    ZTSetFillColor, ZTRectDraw, ZTLineDraw, ZTCirCleDraw, ZTTextDraw, ZTDrawUpdate, GetZTSliderPos,
    SetZTSliderPos, GetCurSelection, DividerMember, SetArrayFVal, GetArrayFVal, GetArrayIVal, SetArrayIVal,
    SetTimer, ReleaseTimer, WrRegAdv, SetCurSelection, ZTCapture, ZTCaptureRelease
};

const char* const memberNames[] = {"ztmsgbox", "wrreg", "rdreg", "sleep", "getvint", "setvint", "zttextout",
    "zttextreset", "ztsetlinecolor", "ztsetfillcolor", "ztrectdraw", "ztlinedraw", "ztcircledraw", "zttextdraw",
    "ztdrawupdate", "getztsliderpos", "setztsliderpos", "getcurselection", "divider", "setarrayfval",
    "getarrayfval", "getarrayival", "setarrayival", "settimer", "releasetimer", "wrregadv", "setcurselection",
    "ztcapture", "ztcapturerelease"};

// Argument count of each member.
const int memberArgs[] = {1, 3, 2, 1, 1, 2, 2, 1, 4, 4, 5, 5, 5, 4, 1, 1, 2, 1, 3, 3, 2, 2, 3, 2, 1, 4, 2, 6, 1};

constexpr int CaptureDevice = 0x102;

// Arguments as the dispatch interface converts them.
std::int32_t i4(const Value& v)
{
    return v.toLong();
}

std::int32_t i2(const Value& v)
{
    return v.toInteger();
}

float r4(const Value& v)
{
    return static_cast<float>(v.toDouble());
}

}  // namespace

// The engine may be null; a sleep is then bounded by MaxScriptSleepMs alone. It is a plain pointer
// that is not owned here, so it has to outlive this object.
CZTFuncCmd::CZTFuncCmd(std::shared_ptr<PanelLink> link, const vbscript::Engine* engine)
    : link_(std::move(link)), engine_(engine)
{
}

// Turns a lower-case name into its dispatch id by a linear search: "wrreg" stands at index 1 and
// gives 2. The comparison is exact, and -1 means there is no such member.
int CZTFuncCmd::findMember(std::string_view name) const
{
    for (int i = 0; i < static_cast<int>(std::size(memberNames)); ++i) {
        if (name == memberNames[i])
            return i + 1;
    }
    return -1;
}

// The inner quotient keeps its fraction: Divider(7, 2, 4) is 7 / 0.5 = 14, where whole-number
// division would make 2 / 4 zero. A zero b or c gives an infinity, a zero or a NaN by
// floating-point rules, not an integer division fault.
float CZTFuncCmd::Divider(int a, int b, int c)
{
    return static_cast<float>(static_cast<double>(a) / (static_cast<double>(b) / static_cast<double>(c)));
}

// Waits for the smallest of the time asked for, MaxScriptSleepMs and what is left of the script's
// time. Asking for 5000 with 1200 left sleeps 1200; nothing happens when the result is not
// positive or the panel has no bus.
void CZTFuncCmd::sleep(int milliseconds) const
{
    PanelModel* panel = link_->panel;
    int ms = std::min(milliseconds, MaxScriptSleepMs);
    if (engine_)
        ms = std::min(ms, engine_->remainingMs());
    if (ms > 0 && panel && panel->bus())
        panel->bus()->sleep(ms);
}

// Runs one member by its id. The id and the exact argument count are checked first, so the cases
// below index the arguments without looking at the size again. Drawing, text, slider and timer
// members go to the view, register members to the bus, and variables and arrays to the panel's
// store; a missing view or bus turns a call into no action or a zero result.
Value CZTFuncCmd::invoke(int member, std::span<const Value> a)
{
    if (member < 1 || member > static_cast<int>(std::size(memberArgs)))
        vbscript::raise(vbscript::ErrNoSuchMember);
    if (static_cast<int>(a.size()) != memberArgs[member - 1])
        vbscript::raise(vbscript::ErrWrongArguments);
    PanelModel* panel = link_->panel;
    if (!panel)
        return {};  // the panel is gone: nothing left to reach
    PanelView* view = panel->view();
    PanelBus* bus = panel->bus();
    PanelVariables& vars = panel->variables();
    // A list, canvas or slider index outside its count is ignored without an error to the script.
    auto inRange = [](int n, int count) { return n >= 0 && n < count; };
    const int lists = panel->textListCount(), canvases = panel->canvasCount();
    const int sliders = static_cast<int>(panel->sliders().size());
    switch (member) {
    case ZTMsgBox:
        if (view)
            view->showMessage(a[0].isNull() ? std::string() : a[0].toString());
        return {};
    case WrReg:
    case WrRegAdv: {
        // WrReg writes with a fixed mask of 0xFFFF, while WrRegAdv takes the mask from its fourth
        // argument. Both return True, even when there is no bus to write to.
        const int mask = member == WrReg ? 0xFFFF : i4(a[3]);
        if (bus)
            bus->write(i4(a[0]), i4(a[1]), i4(a[2]), mask);
        return Value::boolean(true);
    }
    case RdReg: return Value::longValue(bus ? bus->read(i4(a[0]), i4(a[1]), 0xFFFF) : 0);
    case Sleep: sleep(i4(a[0])); return {};
    case GetVInt: return Value::longValue(vars.ReadVariable(i4(a[0])));
    case SetVInt: vars.WriteVariable(i4(a[0]), i4(a[1])); return {};
    case ZTTextOut: {
        const int n = i2(a[0]);
        if (view && inRange(n, lists))
            view->appendText(n, a[1].toString());
        return {};
    }
    case ZTTextReset: {
        const int n = i2(a[0]);
        if (view && inRange(n, lists))
            view->clearText(n);
        return {};
    }
    case ZTSetLineColor:
    case ZTSetFillColor: {
        const int n = i2(a[0]), r = i2(a[1]), g = i2(a[2]), b = i2(a[3]);
        if (view && inRange(n, canvases))
            member == ZTSetLineColor ? view->setLineColor(n, r, g, b) : view->setFillColor(n, r, g, b);
        return {};
    }
    case ZTRectDraw:
    case ZTLineDraw:
    case ZTCirCleDraw: {
        const int n = i2(a[0]), x1 = i2(a[1]), y1 = i2(a[2]), x2 = i2(a[3]), y2 = i2(a[4]);
        if (view && inRange(n, canvases)) {
            if (member == ZTRectDraw)
                view->drawRect(n, x1, y1, x2, y2);
            else if (member == ZTLineDraw)
                view->drawLine(n, x1, y1, x2, y2);
            else
                view->drawEllipse(n, x1, y1, x2, y2);
        }
        return {};
    }
    case ZTTextDraw: {
        const int n = i2(a[0]), x = i2(a[1]), y = i2(a[2]);
        if (view && inRange(n, canvases))
            view->drawText(n, x, y, a[3].toString());
        return {};
    }
    case ZTDrawUpdate: {
        const int n = i2(a[0]);
        if (view && inRange(n, canvases))
            view->updateCanvas(n);
        return {};
    }
    case GetZTSliderPos: {
        const int n = i2(a[0]);
        return Value::longValue(view && inRange(n, sliders) ? view->sliderPosition(n) : 0);
    }
    case SetZTSliderPos: {
        const int n = i2(a[0]), pos = i4(a[1]);
        if (view && inRange(n, sliders))
            view->setSliderPosition(n, pos);
        return {};
    }
    // The index is passed on unchecked here, unlike the slider and canvas indexes.
    case GetCurSelection: return Value::longValue(panel->GetComboValue(i2(a[0])));
    case SetCurSelection: panel->SetComboValue(i2(a[0]), i4(a[1])); return {};
    case DividerMember: return Value::number(Divider(i4(a[0]), i4(a[1]), i4(a[2])));
    case SetArrayFVal: vars.WriteArrayFloat(i2(a[0]), i4(a[1]), r4(a[2])); return {};
    case GetArrayFVal: return Value::number(vars.ReadArrayFloat(i2(a[0]), i4(a[1])));
    case GetArrayIVal: return Value::longValue(vars.ReadArrayInt(i2(a[0]), i4(a[1])));
    case SetArrayIVal: vars.WriteArrayInt(i2(a[0]), i4(a[1]), i4(a[2])); return {};
    case SetTimer: {
        const int id = i2(a[0]), ms = i4(a[1]);
        if (view)
            view->setTimer(id, ms);
        return {};
    }
    case ReleaseTimer: {
        const int id = i2(a[0]);
        if (view)
            view->killTimer(id);
        return {};
    }
    case ZTCapture: {
        const int f = i4(a[5]);
        // The third and fourth arguments change places: with 0, 0, 640, 480 register 1542 gets 480
        // and 1543 gets 640. A value of -1 leaves its register unwritten.
        const int values[] = {i4(a[0]), i4(a[1]), i2(a[3]), i2(a[2])};
        const int registers[] = {1540, 1541, 1542, 1543};
        const int e = i2(a[4]);
        if (!bus)
            return {};
        for (int i = 0; i < 4; ++i) {
            if (values[i] != -1)
                bus->write(CaptureDevice, registers[i], values[i], 0xFFFF);
        }
        // Register 1537 takes the value before 1536 is set to 1; -1 skips both writes.
        if (f != -1) {
            bus->write(CaptureDevice, 1537, f, 0xFFFF);
            bus->write(CaptureDevice, 1536, 1, 0xFFFF);
        }
        // Only whether e is -1 matters here, as its value is not written. ZTCaptureRelease later
        // sets the same register back to 0.
        if (e != -1)
            bus->write(CaptureDevice, 2424, 2, 0xFFFF);
        return {};
    }
    case ZTCaptureRelease:
        sleep(i4(a[0]));
        // The link is read again because the panel may have gone during the sleep, which would
        // leave the pointer taken above stale.
        if (PanelModel* still = link_->panel; still && still->bus())
            still->bus()->write(CaptureDevice, 2424, 0, 0xFFFF);
        return {};
    }
    return {};
}

}  // namespace tabrin
