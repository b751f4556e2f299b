// Checks that a window's texts show whole as drawn: inside the space they are given, not elided,
// no literal "&&", and not covered by a sibling; and tells where each text shows.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;

namespace zt::test {

struct TextFitFault {
    QString widget;   // the widget's path in its window: object names, else class names
    QString text;     // the text as it was drawn
    QString problem;  // "cut", "elided", "shows &&", "column past the view", "overlaps <sibling path>"
};

// Widgets whose drawn texts are left out (with their children), e.g. a log the user scrolls.
using TextFitExempt = std::function<bool(const QWidget&)>;

// Paints every visible widget of the window on its own through a recording paint device and
// checks each text it draws:
// - cut: part of the text lies outside the clip the painter was given, the widget's rectangle or
//   one of its ancestors' (a scroll area's viewport, and what lies in it, may overflow in a
//   direction it scrolls); a widget that lies wholly outside its ancestors is not shown and not
//   checked here (unreachableControls tells such a control);
// - elided: the drawn text has an ellipsis that its source does not have;
// - shows &&: the drawn text still has a doubled ampersand, so its mnemonics were not processed;
// - column past the view: a list's column (its header shown) that a user must scroll sideways to
//   reach; only the last column may run on past the view's edge, its header text whole inside;
// - overlaps: the text lies on a sibling widget that draws text itself (group frames excepted:
//   they surround their siblings).
// A combo box is checked with each of its entries shown in turn (signals blocked). Edit fields
// (line edits, spin boxes, text and code editors) are left out: they show what the user types.
std::vector<TextFitFault> textFitFaults(QWidget& window, const TextFitExempt& exempt = {});

struct ShownText {
    QString widget;  // as in TextFitFault
    QString text;
    QRect box;       // the part of the text that shows, window coordinates
};

// The texts that the widgets checked by textFitFaults draw, each where it shows.
std::vector<ShownText> shownTexts(QWidget& window, const TextFitExempt& exempt = {});

// The faults of textFitFaults that hide a list's columns: a column a user must scroll sideways to
// reach, or a column title that does not show whole.
std::vector<TextFitFault> columnFaults(QWidget& window);

// Controls (buttons, boxes, fields, lists, labels, groups, sliders) that are shown but that a user
// cannot reach at the window's size: a part of them lies outside the window, or outside an ancestor
// that cuts it off and does not scroll to it (a scroll area reaches what its scroll bars reach; a
// control longer than the area's view, when they reach each of its ends).
// Problem: "out of reach: <the control's rectangle> cut by <the widget that hides part of it>".
// Push buttons without caption or icon are fillers, not controls. The paths of the controls within
// reach are added to `reached` when it is given.
std::vector<TextFitFault> unreachableControls(QWidget& window, const TextFitExempt& exempt = {},
                                              QStringList* reached = nullptr);

// A top-level window that does not lie within the screen it is on, so that a user cannot see or reach
// part of it: its frame wider or higher than the screen's available area ("larger than the screen:
// <the frame> on <the available area>"), or of a size that fits but reaching past the area's edge
// ("past the screen's edge: <the frame> on <the available area>").
std::vector<TextFitFault> screenFaults(const QWidget& window);

// One line per fault, for a test's failure message.
std::string describe(const std::vector<TextFitFault>& faults);

// The path used in faults, e.g. "CRegCtrlDlg/1001/QWidget".
QString widgetPath(const QWidget& widget);

}  // namespace zt::test
