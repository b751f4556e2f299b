// What kind of register table a file is: a function table, a range table or a panel script.
#pragma once

#include <cstdio>
#include <string>

namespace tabrin {

enum RegTableKind {
    TableUnreadable = -1,
    FunctionTable = 1,
    RangeTable = 3,
    PanelScriptTable = 4,
    NoTable = 9,
};

// The next line that is no comment (';' runs, "/*" blocks up to the line that begins with "*/",
// which is delivered); null at the end of the file. The buffer holds the line as read.
char* ReadTableLine(char* buffer, int size, std::FILE* file);
// 1 when text begins with c1, then c2 (unless 0), then c3 (unless 0), case-sensitive.
int MatchPrefix(const char* text, char c1, char c2, char c3);
int GetRegTableType(const std::string& path);

}  // namespace tabrin
