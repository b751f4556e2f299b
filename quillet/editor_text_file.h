// A file read whole for a script editor, which writes back only what it read whole: bytes it cannot
// hold as the text they are keep the file out of the editor.
#pragma once

#include <string>
#include <string_view>

namespace quillet {

// Why an editor cannot hold a script that holds a NUL byte: the script's text ends at it, and what
// follows would be lost, or a file saved in another encoding rewritten, by the next save.
inline constexpr const char* NulByteReason = "It holds a NUL byte, which a script cannot hold";

// True when an editor can hold the bytes as the text they are: a script is 8-bit text ended by a NUL.
bool editorCanHold(std::string_view bytes);

struct EditorTextFile {
    std::string bytes;  // the whole file, when it could be read
    int error = 0;      // the errno of a file that could not be read
    bool held() const { return error == 0 && editorCanHold(bytes); }
    // An open-failure text of the caller's own with the reason on a line of its own.
    std::string failureText(const std::string& text) const;
};

// Reads the file (found as every script file is) whole.
EditorTextFile readEditorTextFile(const std::string& path);

}  // namespace quillet
