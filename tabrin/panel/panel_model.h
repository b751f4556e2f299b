// A script panel without its window: the records and tables its script builds, its script blocks and
// what its controls' events do to variables and blocks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tabrin/panel/panel_variables.h"
#include "tabrin/panel/panel_view.h"
#include "tabrin/vbscript/engine.h"

namespace tabrin {

class CZTFuncCmd;
class PanelModel;

struct PanelButtonRecord {
    int kind = PushButton;
    std::string label;
    int block = -1;
    int variable = -1;
    int mask = -1;
    std::string command;
};

struct ComboRecord {
    int selection = 0;
    int block = -1;
    std::string command;
};

struct SliderRecord {
    int block = -1;
    std::string command;
};

// The panel a script block's "ZT" object works on; cleared when the panel goes, so a script that
// outlives its panel reaches nothing.
struct PanelLink {
    PanelModel* panel = nullptr;
};

struct ScriptBlockRecord {
    ScriptBlockRecord();
    ~ScriptBlockRecord();

    int id = -1;
    std::string command;
    std::unique_ptr<CZTFuncCmd> object;
    std::unique_ptr<vbscript::Engine> engine;
    std::vector<int> codeLines;  // the panel script's line of each code line, for error reports
};

// Time-out of every script block evaluation, as the panel sets it on its engines.
constexpr int ScriptTimeoutMs = 3000;
// Script blocks one panel may hold; each has an engine of its own.
constexpr std::size_t MaxScriptBlocks = 1024;

class PanelModel {
public:
    // Neither is owned; a null view makes a headless panel.
    PanelModel(PanelBus* bus, PanelView* view);
    ~PanelModel();
    PanelModel(const PanelModel&) = delete;
    PanelModel& operator=(const PanelModel&) = delete;

    // Reading (panel_reader.cpp). 1 when read, -1 when the file cannot be opened.
    int LoadPlainPanel(const std::string& path);
    int LoadScrambledPanel(const std::string& path, std::uint8_t offset);
    void ParsePanelText(std::string text);

    // What the sections make, in file order.
    void setTitle(const std::string& title);
    void placeWindow(const Rect& place);
    void addButton(const ButtonSection& section);
    void addEdit(const EditSection& section);
    void addLabel(const LabelSection& section);
    void addSlider(const SliderSection& section);
    void addTextList(const std::optional<Rect>& rect);
    void addCanvas(const std::optional<Rect>& rect);
    void addCombo(const ComboSection& section);
    void addScriptBlock(int id, std::string command, const std::string& code, std::vector<int> codeLines);
    void setInit(int block, std::string command);
    void ShowLineError(const std::string& text);

    PanelVariables& variables() { return variables_; }
    const PanelVariables& variables() const { return variables_; }
    const std::vector<PanelButtonRecord>& items() const { return items_; }
    const std::vector<ComboRecord>& combos() const { return combos_; }
    const std::vector<SliderRecord>& sliders() const { return sliders_; }
    int textListCount() const { return textLists_; }
    int canvasCount() const { return canvases_; }
    std::size_t scriptBlockCount() const { return blocks_.size(); }
    const std::string& title() const { return title_; }
    int initBlock() const { return initBlock_; }
    const std::string& initCommand() const { return initCommand_; }
    int lineNumber() const { return line_; }
    void setLineNumber(int line) { line_ = line; }
    PanelBus* bus() const { return bus_; }
    PanelView* view() const { return view_; }

    // The first block with this ID, or null.
    ScriptBlockRecord* FindScriptBlock(int id) const;
    // Evaluates a command text in the block with that ID; false when there is no such block. The block
    // stays alive until its evaluation ends, even when the panel releases its blocks meanwhile.
    bool Evaluate(int id, const std::string& command);
    void ReleaseScriptBlocks();

    // Events (the window refreshes its controls after each, as the panel does).
    void RunInit();
    bool CheckedFromVariable(int item) const;  // a check box's state: (variable AND mask) = mask
    void ApplyCheck(int item, bool checked);     // a check box clicked: sets or clears its bits
    void RunItem(int item);
    void SelectCombo(int combo, int selection);
    void RunSlider(int slider);
    void RunTimer(int id);  // timers 0..3 run blocks 100..103
    int GetComboValue(int n) const;
    void SetComboValue(int n, int selection);

private:
    PanelBus* bus_;
    PanelView* view_;
    std::shared_ptr<PanelLink> link_;
    PanelVariables variables_;
    std::vector<PanelButtonRecord> items_;
    std::vector<ComboRecord> combos_;
    std::vector<SliderRecord> sliders_;
    std::vector<std::shared_ptr<ScriptBlockRecord>> blocks_;
    int textLists_ = 0;
    int canvases_ = 0;
    std::string title_;
    int initBlock_ = -1;
    std::string initCommand_;
    int line_ = 0;
};

}  // namespace tabrin
