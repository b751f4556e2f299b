// The writing side of the handset simulator's hand-over file.
#include "tessel/regcontrol/phone_link.h"

#include <unistd.h>

#include "platform/core/instance.h"
#include "platform/core/messages.h"
#include "tessel/regcontrol/archive.h"
#include "tessel/regcontrol/text_file.h"

namespace tessel {

namespace fs = std::filesystem;

fs::path PhoneLinkFilePath()
{
    return platform::dataDir() / "ztphone.ogg";
}

bool WritePhoneLinkFile(const fs::path& file, const std::string& functionFile, const std::string& dialogName)
{
    // "r+b" never creates the file (it must exist and be readable); the truncation follows once it
    // is open.
    const FilePtr out = openFile(file, "r+b");
    if (!out)
        return false;
    ArchiveWriter archive;
    archive.writeString(functionFile);
    archive.writeString(dialogName);
    const auto& bytes = archive.bytes();
    if (::ftruncate(::fileno(out.get()), 0) != 0)
        return false;
    return std::fwrite(bytes.data(), 1, bytes.size(), out.get()) == bytes.size() && std::fflush(out.get()) == 0;
}

void HandOverToHandset(const std::string& functionFile, const std::string& dialogName)
{
    WritePhoneLinkFile(PhoneLinkFilePath(), functionFile, dialogName);
    platform::broadcastMessage(platform::registerWindowMessage("ZT Display"), 19, 4);
}

}  // namespace tessel
