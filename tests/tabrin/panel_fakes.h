// A recording panel view and register bus for the panel tests.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tabrin/panel/panel_view.h"

namespace tabrin::test {

// Stands in for a panel's window and its register access, turning calls into records a test can
// compare afterwards. View calls other than messages and slider reads append a line to one log,
// which so keeps their order across controls. Slider positions and register values are also
// stored, so a later read returns what was set. View and bus share no state.
class RecordingView : public PanelView {
public:
    void setTitle(const std::string& t) override { log.push_back("title " + t); }
    void placeWindow(const Rect& r) override
    {
        log.push_back("win " + std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right)
            + " " + std::to_string(r.bottom));
    }
    void createButton(int item, const ButtonSection& s) override
    {
        log.push_back("button " + std::to_string(item) + " kind " + std::to_string(s.kind) + " " + s.caption);
    }
    void createEdit(int item, const EditSection& s) override
    {
        log.push_back("edit " + std::to_string(item) + " kind " + std::to_string(s.kind) + " " + s.label);
    }
    void createLabel(const LabelSection& s) override { log.push_back((s.group ? "group " : "label ") + s.caption); }
    void createSlider(int n, const SliderSection&) override { log.push_back("slider " + std::to_string(n)); }
    void createTextList(int n, const std::optional<Rect>&) override { log.push_back("text " + std::to_string(n)); }
    void createCanvas(int n, const std::optional<Rect>&) override { log.push_back("canvas " + std::to_string(n)); }
    void createCombo(int n, const ComboSection& s) override
    {
        std::string items;
        for (const auto& i : s.items)
            items += " " + i;
        // Each item brings its own leading space: items a and b on combo 2 give "combo 2 a b".
        log.push_back("combo " + std::to_string(n) + items);
    }
    void showMessage(const std::string& text) override
    {
        // Stored before the callback runs, so the callback already finds this text in messages.
        messages.push_back(text);
        if (onMessage)
            onMessage();
    }
    void appendText(int n, const std::string& t) override { log.push_back("append " + std::to_string(n) + " " + t); }
    void clearText(int n) override { log.push_back("clear " + std::to_string(n)); }
    // A slider not set yet reads 10 + n, 13 for slider 3, so untouched sliders differ; count()
    // keeps the read from adding an entry.
    int sliderPosition(int n) override { return sliders.count(n) ? sliders[n] : 10 + n; }
    void setSliderPosition(int n, int p) override
    {
        sliders[n] = p;
        log.push_back("slider " + std::to_string(n) + " = " + std::to_string(p));
    }
    void selectCombo(int n, int s) override { log.push_back("select " + std::to_string(n) + " " + std::to_string(s)); }
    void setTimer(int id, int ms) override { log.push_back("timer " + std::to_string(id) + " " + std::to_string(ms)); }
    void drawRect(int n, int a, int b, int c, int d) override
    {
        log.push_back("rect " + std::to_string(n) + " " + std::to_string(a) + " " + std::to_string(b) + " "
            + std::to_string(c) + " " + std::to_string(d));
    }

    std::vector<std::string> log;
    std::vector<std::string> messages;
    std::function<void()> onMessage;
    std::map<int, int> sliders;
};

class RecordingBus : public PanelBus {
public:
    int write(int id, int reg, int value, int mask) override
    {
        writes.push_back({id, reg, value, mask});
        // The value is stored whole whatever the mask: 0xFF written under mask 0x0F reads back as
        // 0xFF.
        registers[{id, reg}] = value;
        return 1;
    }
    // A register without an entry reads 0, and operator[] then adds that entry to the map.
    int read(int id, int reg, int) override { return registers[{id, reg}]; }
    // Returns at once, so delays cost a test no time.
    void sleep(int ms) override { sleeps.push_back(ms); }

    struct Write {
        int id, reg, value, mask;
        // Lets a test compare whole writes, or the vector of them, with ==.
        bool operator==(const Write&) const = default;
    };
    std::vector<Write> writes;
    std::map<std::pair<int, int>, int> registers;
    std::vector<int> sleeps;
};

}  // namespace tabrin::test
