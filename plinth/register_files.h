// The exports of the register text files: senders, read-back readers, queries and function lists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/export.h"

// One entry of a register-function list (the layout the handset simulator shares).
struct RegFuncItem {
    std::uint16_t id = 0;
    std::uint16_t parent = 0;  // 0: top level
    std::uint16_t index = 0;   // the entry's own position in the list
    std::uint16_t flag = 0;    // 1 for a "@@@" title
    std::string name;
};

// Senders. A missing file shows "Can't find '%s' file" when showErr is non-zero (noMsg other than 1).
ZT_EXPORT void SendRBUSFile(std::string path, int noMsg);
ZT_EXPORT void SendRegFileVer2(std::string path, int noMsg);
ZT_EXPORT void SendRegFileVer4(std::string path, int chapter, int showErr);
ZT_EXPORT void SendRegFileVer4a(std::string path, int chapter, int showErr);
ZT_EXPORT void SendRegFileVer5(std::string path, int chapter, int showErr);
ZT_EXPORT void SendRegFileVer8(std::string path, int chapter, int showErr);
// Sends folder + "SendRegFileVer7.ogg"; messages name shownName. The third argument is unused.
ZT_EXPORT void SendRegFileVer7(std::string shownName, std::string folder, std::string third, int chapter,
                               int showErr);
ZT_EXPORT int SendRegFile(std::string path);
ZT_EXPORT void AFAF(std::string, std::string);

// Helpers.
ZT_EXPORT char* RemoveWhiteSpace(char* line);
ZT_EXPORT int NWFileCheck(std::string path, int forRead);

// Read-back readers. Options bit 0: messages; bit 1: listing (read-compare) or compare all
// (ReadRegFileVer4); bit 2: only differences (ReadRegFileVer4). The result name "NULL" writes no
// result file and stops at the first difference. Results: 1 matched, -1 differed, -2 file not opened
// or the result file not saved (errno tells why; the old result file is kept). The result file is
// saved whole at the end; ReadRegFileVer4 tells a result file it cannot save whatever the options and
// leaves errno 0 when it saved the result file, else the reason it could not.
ZT_EXPORT void ReadRegFileVer4(std::string in, std::string out, int chapter, int options);
ZT_EXPORT int RWRegFileVer4(std::string in, std::string out, int chapter, int options);
ZT_EXPORT int RWRegFileVer5(std::string in, std::string out, int chapter, int options);
ZT_EXPORT int RWRegFileVer6(std::string in, std::string out, int chapter, int options);
ZT_EXPORT int RWRegFileVer7(std::string in, std::string out, int chapter, int options);
ZT_EXPORT int RWRegFileVer8(std::string in, std::string out, int chapter, int options);

// Queries. The arrays are the caller's and are not checked against a capacity, so callers size them
// from the file first:
// - regs of GetRegListVer4 / GetRegListVer5 and lines of GetRegListStringVer5 / GetRegListStringVer6:
//   one entry per line of the file (a line over 255 characters, or 1023 for the string lists,
//   counts once per such piece), plus the count passed in for GetRegListVer5;
// - titles of GetZTFuncList and items of GetZTFuncListVer2 / GetZTFuncListVer2a: at least
//   GetNumofChapterVer1 + 1 entries (one slot may precede the titles);
// - out of GetSelectedFunc: count entries.
ZT_EXPORT int GetNumofChapterVer1(std::string path, int showErr);
ZT_EXPORT void GetBaseInfoVer4(std::string path, int chapter, int showErr, int* width, int* height, int* format,
                               int* order, int* rate);
ZT_EXPORT int InternalCheckRegFile(std::string path);
ZT_EXPORT int GetRegListVer4(std::string path, int chapter, int showErr, int* regs);
ZT_EXPORT int GetRegListVer5(std::string path, int chapter, int showErr, int* regs, int count);
ZT_EXPORT int GetRegListStringVer5(std::string path, int chapter, std::string* lines, int showErr);
ZT_EXPORT int GetRegListStringVer6(std::string path, int chapter, std::string* lines, int showErr);
ZT_EXPORT int GetRegListStringVer6a(std::string path, int chapter, std::vector<std::string>* list, int showErr);

// Function lists.
ZT_EXPORT int GetZTFuncList(std::string path, std::string* titles, int* count, int noMsg);
ZT_EXPORT int GetZTFuncListVer2(std::string path, RegFuncItem* items, int noMsg);
ZT_EXPORT int GetZTFuncListVer2a(std::string path, RegFuncItem* items, int noMsg);
ZT_EXPORT int GetGrandParentFunc(RegFuncItem* items, int id, int count);
ZT_EXPORT int GetSelectedFunc(RegFuncItem* all, RegFuncItem* out, int parent, int count);
