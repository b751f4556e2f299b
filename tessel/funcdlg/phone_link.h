// The VI-Rarod hand-over of a function file to the capture engine's handset simulator.
#pragma once

#include <string>

namespace tessel::funcdlg {

// Where the capture engine looks for the hand-over file ("ztphone.ogg" in the instance's data folder).
std::string phoneLinkPath();

// Writes the function file and the dialog's name into an existing, readable hand-over file (never
// creating one), replacing its whole content; then posts "ZT Display" 19/4 to every top-level
// window in every case. true when the file was written; else `error` (when given) is the errno of a
// save that failed, the old content kept, or 0 when there was no hand-over file.
bool handOverFunctionFile(const std::string& functionFile, const std::string& dialogName, int* error = nullptr);

}  // namespace tessel::funcdlg
