// HandsetMenu: the handset simulator's keys and function menus.
#include "lumera/analysis/handset_menu.h"

#include <algorithm>

namespace lumera {

// A known path keeps its slot and its first title; only its functions are read again. A 33rd file
// gets slot min(32, 31) = 31 and the count stays at 32.
void HandsetMenu::AddRegisterFile(const std::string& path, const std::string& title)
{
    for (int i = 0; i < fileCount_; ++i)
        if (paths_[static_cast<std::size_t>(i)] == path) {
            currentFile_ = i;
            LoadFunctions();
            return;
        }
    // With 32 files the newest replaces the last one.
    const int slot = std::min(fileCount_, kMaxFiles - 1);
    currentFile_ = slot;
    paths_[static_cast<std::size_t>(slot)] = path;
    titles_[static_cast<std::size_t>(slot)] = title;
    fileCount_ = std::min(fileCount_ + 1, kMaxFiles);
    LoadFunctions();
}

void HandsetMenu::LoadFunctions()
{
    functions_.clear();
    menu_.clear();
    menuCount_ = 0;
    const std::string& file = path(currentFile_);
    // The list is sized from a counting pass before the file fills it.
    const int count = GetZTFuncListVer2(file, nullptr, 1);
    if (count > 0) {
        functions_.resize(static_cast<std::size_t>(count));
        // The second pass may report another number than the first, or a failure, so the list is
        // cut to a value between 0 and the room provided.
        const int filled = GetZTFuncListVer2(file, functions_.data(), 1);
        functions_.resize(static_cast<std::size_t>(std::clamp(filled, 0, count)));
    }
    fillMenu(0);
    selectionRef() = static_cast<std::int16_t>(defaultOrFirst(menuCount_));
    countdown_ = kArmedCountdown;
}

// Gives menu_ room for as many items as there are functions, then cuts it to the number found. The
// selection is left alone; callers that want a new one set it afterwards.
void HandsetMenu::fillMenu(int parent)
{
    menu_.assign(functions_.size(), RegFuncItem{});
    const int n = GetSelectedFunc(functions_.data(), menu_.data(), parent, static_cast<int>(functions_.size()));
    menuCount_ = std::max(n, 0);
    menu_.resize(static_cast<std::size_t>(menuCount_));
}

int HandsetMenu::defaultOrFirst(int count) const
{
    // The last menu item whose function is a "@@@" title; the flag lives in the function list.
    int chosen = 0;
    for (int i = 0; i < count; ++i) {
        const std::uint16_t id = menu_[static_cast<std::size_t>(i)].id;
        for (const RegFuncItem& f : functions_)
            if (f.id == id && f.flag != 0)
                chosen = i;
    }
    return chosen;
}

void HandsetMenu::up()
{
    selectionRef() = static_cast<std::int16_t>(std::max(selection() - 1, -1));
    countdown_ = kArmedCountdown;
}

void HandsetMenu::down()
{
    // With 5 items the selection stops at 4. In an empty menu it becomes -1, the ".." line, from
    // which center() can still go up.
    selectionRef() = static_cast<std::int16_t>(std::max(std::min(selection() + 1, menuCount_ - 1), -1));
    countdown_ = kArmedCountdown;
}

void HandsetMenu::left()
{
    // Stops at the last file rather than wrapping, and with no files the outer max keeps the index
    // at 0. At either end of the list the current file is loaded again, which returns it to its
    // top menu.
    currentFile_ = std::max(std::min({ currentFile_ + 1, kMaxFiles - 1, fileCount_ - 1 }), 0);
    LoadFunctions();
}

void HandsetMenu::right()
{
    currentFile_ = std::max(std::min(currentFile_ - 1, fileCount_ - 1), 0);
    LoadFunctions();
}

// On ".." the menu goes up a level and the selection stays at -1, so repeated presses keep
// climbing. On an item its chapter is sent and its submenu opens; an item without one brings its
// own menu back with the selection unchanged.
void HandsetMenu::center()
{
    countdown_ = kArmedCountdown;
    const int selected = selection();
    if (selected < 0 || selected >= menuCount_) {
        if (menuCount_ == 0 && selected >= 0)
            return;
        const int parent = menuCount_ > 0 ? menu_.front().parent : 0;
        const int grand
            = GetGrandParentFunc(functions_.data(), parent, static_cast<int>(functions_.size()));
        fillMenu(std::max(grand, 0));
        return;
    }
    // Copied, not referenced: fillMenu overwrites menu_, and the parent is still needed after
    // that.
    const RegFuncItem item = menu_[static_cast<std::size_t>(selected)];
    SendRegFileVer5(path(currentFile_), item.index, 0);
    fillMenu(item.id);
    if (menuCount_ == 0) {
        fillMenu(item.parent);
        return;
    }
    selectionRef() = static_cast<std::int16_t>(defaultOrFirst(menuCount_));
}

} // namespace lumera
