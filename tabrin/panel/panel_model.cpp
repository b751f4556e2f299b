// A script panel without its window.
#include "tabrin/panel/panel_model.h"

#include <climits>

#include "tabrin/panel/zt_func_cmd.h"

namespace tabrin {

// Holds the state behind a panel's controls and runs script commands when those controls, the
// timers or the start-up call for it. The add methods store a record and pass its index to the
// view; the event methods take that index back, look up the record and hand its block and command
// to Evaluate(). A script may close the panel or release its blocks while it runs, so records are
// copied, blocks are shared and the link is checked after the evaluation.
ScriptBlockRecord::ScriptBlockRecord() = default;
ScriptBlockRecord::~ScriptBlockRecord() = default;

PanelModel::PanelModel(PanelBus* bus, PanelView* view)
    : bus_(bus), view_(view), link_(std::make_shared<PanelLink>(PanelLink{this}))
{
}

PanelModel::~PanelModel()
{
    // Script objects and message handlers share the link and can outlive the panel while a block
    // is still evaluating; the null tells them that it is gone.
    link_->panel = nullptr;
}

namespace {

// The edge just before another: a rectangle at the far left of the coordinate range (a hostile
// position saturates there) keeps its edge rather than wrapping round.
int before(int edge)
{
    return edge == INT_MIN ? edge : edge - 1;
}

}  // namespace

// The low four style bits name the label's side, and a value that is none of the three cases puts
// it at the bottom. With AlignLeft, a rectangle from 0 to 100 gives a label from 0 to 49 and a
// field from 50 to 100.
void EditSection::split(Rect& label, Rect& field) const
{
    const Rect r = rect.value_or(Rect{});
    label = field = r;
    // The difference of two int edges can exceed int, so it is taken in long long; its half fits
    // again.
    const int halfWidth = static_cast<int>((static_cast<long long>(r.right) - r.left) / 2);
    const int halfHeight = static_cast<int>((static_cast<long long>(r.bottom) - r.top) / 2);
    switch (styles & 0xF) {
    case AlignLeft:
        field.left = r.left + halfWidth;
        label.right = before(field.left);
        break;
    case AlignRight:
        label.left = r.left + halfWidth;
        field.right = before(label.left);
        break;
    case AlignTop:
        field.top = r.top + halfHeight;
        label.bottom = before(field.top);
        break;
    default:
        label.top = r.top + halfHeight;
        field.bottom = before(label.top);
        break;
    }
}

void PanelModel::setTitle(const std::string& title)
{
    title_ = title;
    if (view_)
        view_->setTitle(title);
}

void PanelModel::placeWindow(const Rect& place)
{
    if (view_)
        view_->placeWindow(place);
}

void PanelModel::addButton(const ButtonSection& s)
{
    // Buttons and edits share this numbering, and the view gets the same number that RunItem() and
    // ApplyCheck() later expect.
    const int item = static_cast<int>(items_.size());
    items_.push_back({s.kind, {}, s.block, s.variable, s.mask, s.command});
    if (view_)
        view_->createButton(item, s);
}

void PanelModel::addEdit(const EditSection& s)
{
    const int item = static_cast<int>(items_.size());
    items_.push_back({s.kind, s.label, s.block, s.variable, s.mask, s.command});
    if (view_)
        view_->createEdit(item, s);
}

void PanelModel::addLabel(const LabelSection& s)
{
    if (view_)
        view_->createLabel(s);
}

void PanelModel::addSlider(const SliderSection& s)
{
    const int n = static_cast<int>(sliders_.size());
    sliders_.push_back({s.block, s.command});
    if (view_)
        view_->createSlider(n, s);
}

void PanelModel::addTextList(const std::optional<Rect>& rect)
{
    if (view_)
        view_->createTextList(textLists_, rect);
    // Counted without a view too, so a headless panel reports the same number of lists.
    ++textLists_;
}

void PanelModel::addCanvas(const std::optional<Rect>& rect)
{
    if (view_)
        view_->createCanvas(canvases_, rect);
    ++canvases_;
}

void PanelModel::addCombo(const ComboSection& s)
{
    const int n = static_cast<int>(combos_.size());
    combos_.push_back({0, s.block, s.command});
    if (view_)
        view_->createCombo(n, s);
}

namespace {

std::string report(const vbscript::ScriptError& error, const std::vector<int>& codeLines)
{
    vbscript::ScriptError e = error;
    if (e.line >= 1 && static_cast<std::size_t>(e.line) <= codeLines.size())
        e.line = codeLines[static_cast<std::size_t>(e.line - 1)];
    return e.message();
}

}  // namespace

void PanelModel::addScriptBlock(int id, std::string command, const std::string& code, std::vector<int> codeLines)
{
    if (blocks_.size() >= MaxScriptBlocks) {
        ShowLineError("Too many script blocks");
        return;
    }
    auto block = std::make_shared<ScriptBlockRecord>();
    block->id = id;
    block->command = std::move(command);
    block->codeLines = std::move(codeLines);
    block->engine = std::make_unique<vbscript::Engine>();
    block->object = std::make_unique<CZTFuncCmd>(link_, block->engine.get());
    // Set before addCode(), because the global statements already run there and need the limit
    // too.
    block->engine->setTimeout(ScriptTimeoutMs);
    block->engine->addObject("ZT", block->object.get(), true);
    // The handler holds the link, not the panel, so a message that comes after the panel's end is
    // dropped.
    block->engine->setMessageHandler([link = link_](const std::string& text) {
        if (link->panel && link->panel->view())
            link->panel->view()->showMessage(text);
    });
    // Stored before its code runs, so the block can already be found by its ID during the global
    // statements.
    blocks_.push_back(block);
    // The global statements run now, while the panel is read; the block stays even when they fail.
    if (!block->engine->addCode(code + " ") && view_)
        view_->showMessage(report(block->engine->lastError(), block->codeLines));
}

void PanelModel::setInit(int block, std::string command)
{
    initBlock_ = block;
    initCommand_ = std::move(command);
}

void PanelModel::ShowLineError(const std::string& text)
{
    if (view_)
        view_->showMessage("Error: " + text + " in " + std::to_string(line_) + " Line");
}

// The pointer is good only while the panel keeps the block; Evaluate() takes a shared one instead.
ScriptBlockRecord* PanelModel::FindScriptBlock(int id) const
{
    for (const auto& b : blocks_) {
        if (b->id == id)
            return b.get();
    }
    return nullptr;
}

// The result tells whether the block exists, not whether the command succeeded; a script error
// goes to the view.
bool PanelModel::Evaluate(int id, const std::string& command)
{
    std::shared_ptr<ScriptBlockRecord> block;
    for (const auto& b : blocks_) {
        if (b->id == id) {
            block = b;
            break;
        }
    }
    if (!block)
        return false;
    // A local copy, because the command may destroy this panel. link->panel is tested before
    // view_, which must not be read once the panel is gone.
    const std::shared_ptr<PanelLink> link = link_;
    if (!block->engine->eval(command) && link->panel && view_)
        view_->showMessage(report(block->engine->lastError(), block->codeLines));
    return true;
}

void PanelModel::ReleaseScriptBlocks()
{
    // Drops only the panel's share; a block in the middle of Evaluate() lives until that call
    // returns.
    blocks_.clear();
}

void PanelModel::RunInit()
{
    if (initBlock_ != -1)
        Evaluate(initBlock_, initCommand_);
}

bool PanelModel::CheckedFromVariable(int item) const
{
    if (item < 0 || static_cast<std::size_t>(item) >= items_.size())
        return false;
    const PanelButtonRecord& r = items_[static_cast<std::size_t>(item)];
    if (r.kind != CheckBox || r.variable == -1)
        return false;
    // All bits of the mask must be set: with mask 6 a value of 7 is checked and a value of 4 is
    // not.
    return (variables_.ReadVariable(r.variable) & r.mask) == r.mask;
}

void PanelModel::ApplyCheck(int item, bool checked)
{
    if (item < 0 || static_cast<std::size_t>(item) >= items_.size())
        return;
    const PanelButtonRecord& r = items_[static_cast<std::size_t>(item)];
    if (r.kind != CheckBox || r.variable == -1)
        return;
    const int v = variables_.ReadVariable(r.variable);
    // Other bits keep their value: with mask 6, checking turns 9 into 15 and unchecking turns 15
    // back into 9.
    variables_.WriteVariable(r.variable, checked ? (v | r.mask) : (v & ~r.mask));
}

void PanelModel::RunItem(int item)
{
    if (item < 0 || static_cast<std::size_t>(item) >= items_.size())
        return;
    // Copied, since Evaluate() takes the command by reference and the script may end the panel
    // that owns the record.
    const PanelButtonRecord r = items_[static_cast<std::size_t>(item)];
    if (r.block != -1)
        Evaluate(r.block, r.command);
}

void PanelModel::SelectCombo(int combo, int selection)
{
    if (combo < 0 || static_cast<std::size_t>(combo) >= combos_.size())
        return;
    // Stored before the script runs, so GetComboValue() already gives the new selection there.
    combos_[static_cast<std::size_t>(combo)].selection = selection;
    const ComboRecord r = combos_[static_cast<std::size_t>(combo)];
    if (r.block != -1)
        Evaluate(r.block, r.command);
}

void PanelModel::RunSlider(int slider)
{
    if (slider < 0 || static_cast<std::size_t>(slider) >= sliders_.size())
        return;
    const SliderRecord r = sliders_[static_cast<std::size_t>(slider)];
    if (r.block != -1)
        Evaluate(r.block, r.command);
}

void PanelModel::RunTimer(int id)
{
    if (id < 0 || id > 3)
        return;
    if (ScriptBlockRecord* b = FindScriptBlock(100 + id)) {
        // Copied for the same reason as the records: the block may be released while its own
        // command runs.
        const std::string command = b->command;
        Evaluate(100 + id, command);
    }
}

// An unknown combo gives 0, the same as a combo whose selection is 0.
int PanelModel::GetComboValue(int n) const
{
    return n >= 0 && static_cast<std::size_t>(n) < combos_.size() ? combos_[static_cast<std::size_t>(n)].selection : 0;
}

// Changes the selection for a script and shows it; unlike SelectCombo() it does not evaluate the
// combo's command itself.
void PanelModel::SetComboValue(int n, int selection)
{
    if (n < 0 || static_cast<std::size_t>(n) >= combos_.size())
        return;
    combos_[static_cast<std::size_t>(n)].selection = selection;
    if (view_)
        view_->selectCombo(n, selection);
}

}  // namespace tabrin
