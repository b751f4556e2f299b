// HandsetMenu: what the handset simulator's keys do, without a window: the register files handed
// over (up to 32), the function menu of the current file, the selection per file, the chapter sends
// and the menu countdown of the screen.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "plinth/register_files.h"

namespace lumera {

class HandsetMenu {
public:
    static constexpr int kMaxFiles = 32;
    static constexpr int kArmedCountdown = 20;

    // A register file from a phone button: becomes current (a known path again, without a new entry).
    void AddRegisterFile(const std::string& path, const std::string& title);
    void LoadFunctions();

    void up();
    void down();
    // Left moves to the next file of the list, right to the previous one.
    void left();
    void right();
    void center();

    int fileCount() const { return fileCount_; }
    int currentFile() const { return currentFile_; }
    const std::string& path(int file) const { return paths_[static_cast<std::size_t>(file)]; }
    const std::string& title(int file) const { return titles_[static_cast<std::size_t>(file)]; }
    // The selected menu line of the current file; -1 is the ".." line.
    int selection() const { return selections_[static_cast<std::size_t>(currentFile_)]; }
    const std::vector<RegFuncItem>& functions() const { return functions_; }
    const std::vector<RegFuncItem>& menu() const { return menu_; }
    int menuCount() const { return menuCount_; }

    // -1: no menu. Every key and file load arms it to 20; each drawing counts it down.
    int countdown() const { return countdown_; }
    void setCountdown(int value) { countdown_ = value; }

private:
    int defaultOrFirst(int count) const;
    void fillMenu(int parent);
    std::int16_t& selectionRef() { return selections_[static_cast<std::size_t>(currentFile_)]; }

    std::array<std::string, kMaxFiles> paths_;
    std::array<std::string, kMaxFiles> titles_;
    std::array<std::int16_t, kMaxFiles> selections_{};
    std::vector<RegFuncItem> functions_;
    std::vector<RegFuncItem> menu_;
    int menuCount_ = 0;
    int fileCount_ = 0;
    int currentFile_ = 0;
    int countdown_ = -1;
};

} // namespace lumera
