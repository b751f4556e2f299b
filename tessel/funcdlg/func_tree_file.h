// The tree dialog's reading of a function file: title grammar, the tree built from parent and own
// ids, a function's lines and comments, the send that holds the preview, the dump and register help.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "plinth/register_files.h"

namespace tessel::funcdlg {

inline constexpr int kMaxTreeItems = 512;
inline constexpr std::size_t kMaxTreeText = 199;

// One title line (after "@@"): parent, own id and name by the tree's grammar. `counter` gives the
// ids of titles without one and moves past explicit ids.
RegFuncItem parseTreeTitle(const std::string& afterMarks, int& counter);

// The functions of the file, item 0 "Default Control " for the register lines before the first
// title; empty when the file cannot be opened.
struct TreeItems {
    bool opened = false;
    std::vector<RegFuncItem> items;
};
TreeItems readTreeItems(const std::string& path);

// The tree as placed: each node names its item and the node it hangs from (-1 at the root), in
// insertion order. Items that no root reaches (parent cycles) are left out.
struct TreeNode {
    int item;
    int parentNode;
};
std::vector<TreeNode> buildTree(std::vector<RegFuncItem> items);

// A function's register lines ("%x %x %x %x") and sleep lines, and its ";;" comment lines.
struct ChapterContent {
    std::vector<std::string> lines;
    std::vector<std::string> comments;
};
ChapterContent readTreeChapter(const std::string& path, int chapter);

// Sends the chapter: pseudo lines through the pseudo parser (inside comment blocks too), the others
// written; progress(p) whenever the whole percentage of written lines changes, `total` being the
// chapter's line count. Virtual register 160 holds the preview still meanwhile and gets its value
// back on every path.
void sendTreeChapter(const std::string& path, int chapter, int total, const std::function<void(int)>& progress);

// Saves "%x %x %x %x ; %x  " per register line of the chapter, read back, as the whole of `out` (empty
// when the function file cannot be opened). 0, or the errno of the failed save (the old dump kept).
int dumpTreeChapter(const std::string& path, int chapter, const std::string& out);

// The help text of a register: "Reg[0x%x] info from DB[%s]" and the lines of its section; empty
// when nothing is found.
std::vector<std::string> readRegisterHelp(const std::string& helpPath, int id, int reg);

}  // namespace tessel::funcdlg
