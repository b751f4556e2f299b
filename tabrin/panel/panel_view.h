// What a panel needs of its window and of the register bus: the sections' controls and the scripts' reach.
#pragma once

#include <string>
#include <vector>

#include "tabrin/panel/panel_text.h"

namespace tabrin {

// Item kinds of the items table: buttons and edit fields share it.
enum ItemKind { PushButton = 1, CheckBox = 2, RadioButton = 3, EditWithButton = 4, EditWithLabel = 5 };

struct ButtonSection {
    int kind = PushButton;
    std::string caption;
    int styles = 0;
    std::optional<Rect> rect;
    int variable = -1;
    int mask = -1;
    int block = -1;
    std::string command;
};

struct EditSection {
    int kind = EditWithLabel;
    std::string label;
    int styles = AlignLeft;
    int maximum = 16777215;
    int minimum = 0;
    std::optional<Rect> rect;
    int block = -1;
    int variable = -1;
    int mask = -1;
    std::string command;
    // Display format of the field: 1 decimal, 2 hundredths, 0 hexadecimal.
    int format() const { return styles & StyleFloat ? 2 : styles & StyleDecimal ? 1 : 0; }
    // The Loc rectangle split between the label and the field by the label position.
    void split(Rect& labelRect, Rect& fieldRect) const;
};

struct LabelSection {
    bool group = false;
    std::string caption;
    std::optional<Rect> rect;
};

struct SliderSection {
    bool vertical = false;
    int maximum = 0, minimum = 0, position = 0, tickFrequency = 0;
    bool autoTicks = false;
    std::optional<Rect> rect;
    int block = -1;
    std::string command;
};

struct ComboSection {
    std::vector<std::string> items;
    std::optional<Rect> rect;
    int block = -1;
    std::string command;
};

constexpr std::size_t MaxComboItems = 128;

// The window side of a panel. Creation calls come in file order while the script is read; the rest
// is what scripts reach through "ZT". Defaults do nothing, so a headless panel runs without one.
class PanelView {
public:
    virtual ~PanelView() = default;

    virtual void setTitle(const std::string&) {}
    virtual void placeWindow(const Rect&) {}  // x, y, width, height
    virtual void createButton(int /*item*/, const ButtonSection&) {}
    virtual void createEdit(int /*item*/, const EditSection&) {}
    virtual void createLabel(const LabelSection&) {}
    virtual void createSlider(int /*slider*/, const SliderSection&) {}
    virtual void createTextList(int /*list*/, const std::optional<Rect>&) {}
    virtual void createCanvas(int /*canvas*/, const std::optional<Rect>&) {}
    virtual void createCombo(int /*combo*/, const ComboSection&) {}

    // "Error: %s in %d Line", and the reports of scripts.
    virtual void showMessage(const std::string&) {}

    virtual void appendText(int /*list*/, const std::string&) {}
    virtual void clearText(int /*list*/) {}
    virtual void setLineColor(int /*canvas*/, int, int, int) {}
    virtual void setFillColor(int /*canvas*/, int, int, int) {}
    virtual void drawRect(int /*canvas*/, int, int, int, int) {}
    virtual void drawLine(int /*canvas*/, int, int, int, int) {}
    virtual void drawEllipse(int /*canvas*/, int, int, int, int) {}
    virtual void drawText(int /*canvas*/, int, int, const std::string&) {}
    virtual void updateCanvas(int /*canvas*/) {}
    virtual int sliderPosition(int /*slider*/) { return 0; }
    virtual void setSliderPosition(int /*slider*/, int) {}
    virtual void selectCombo(int /*combo*/, int) {}
    virtual void setTimer(int /*id*/, int /*milliseconds*/) {}
    virtual void killTimer(int /*id*/) {}
};

// Register access of a panel (WriteRBUSMP, ReadRBUSMP) and its sleeps.
class PanelBus {
public:
    virtual ~PanelBus() = default;
    virtual int write(int id, int reg, int value, int mask) = 0;
    virtual int read(int id, int reg, int mask) = 0;
    virtual void sleep(int milliseconds) = 0;
};

}  // namespace tabrin
