// The VI-Rarod hand-over of a function file to the capture engine's handset simulator.
#include "tessel/funcdlg/phone_link.h"

#include "platform/core/file_replace.h"
#include "platform/core/instance.h"
#include "platform/core/messages.h"
#include "platform/core/paths.h"
#include "plinth/register_files.h"
#include "tessel/regcontrol/archive.h"

namespace tessel::funcdlg {

namespace {

constexpr platform::WParam kDisplayLinkCode = 19;
constexpr platform::LParam kDisplayLinkValue = 4;

// Replaces an existing file whole (found ignoring case, as it is checked); a missing one is not made.
bool rewriteExisting(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    const auto found = platform::findReadableFile(path);
    if (!found)
        return false;
    platform::ReplacingFile file(*found);
    file.write(bytes.data(), bytes.size());
    return file.commit() == 0;
}

}  // namespace

std::string phoneLinkPath()
{
    return (platform::dataDir() / "ztphone.ogg").string();
}

bool handOverFunctionFile(const std::string& functionFile, const std::string& dialogName)
{
    bool written = false;
    const std::string path = phoneLinkPath();
    if (NWFileCheck(path, 1)) {
        ArchiveWriter archive;
        archive.writeString(functionFile);
        archive.writeString(dialogName);
        written = rewriteExisting(path, archive.bytes());
    }
    platform::broadcastMessage(platform::registerWindowMessage("ZT Display"), kDisplayLinkCode, kDisplayLinkValue);
    return written;
}

}  // namespace tessel::funcdlg
