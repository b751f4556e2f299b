// The writing side of the handset simulator's hand-over file: the function file path and the
// name of the dialog that sends it, as two archive strings.
#pragma once

#include <filesystem>
#include <string>

namespace tessel {

// "ztphone.ogg" in the instance's data folder.
std::filesystem::path PhoneLinkFilePath();

// Rewrites the file when it exists and can be read: it is never created here (the capture engine's
// side makes it), and a rewrite truncates it, so no tail of a longer earlier content stays behind
// to be read as part of the new one. true when written.
bool WritePhoneLinkFile(const std::filesystem::path& file, const std::string& functionFile,
                        const std::string& dialogName);

// The whole hand-over: the file as above, then "ZT Display" 19/4 broadcast in every case.
void HandOverToHandset(const std::string& functionFile, const std::string& dialogName);

}  // namespace tessel
