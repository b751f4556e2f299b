// The VI-Rarod hand-over of a function file to the capture engine's handset simulator.
#include "tessel/funcdlg/phone_link.h"

#include <cstdio>

#include <unistd.h>

#include "platform/core/instance.h"
#include "platform/core/messages.h"
#include "plinth/register_files.h"
#include "tessel/regcontrol/archive.h"
#include "tessel/regcontrol/text_file.h"

namespace tessel::funcdlg {

namespace {

constexpr platform::WParam kDisplayLinkCode = 19;
constexpr platform::LParam kDisplayLinkValue = 4;

// Replaces the content of an existing file; "r+" never creates one.
bool rewriteExisting(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    const FilePtr file = openFile(path, "r+b");
    if (!file)
        return false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() || std::fflush(file.get()) != 0)
        return false;
    // No tail of an earlier, longer hand-over is left behind.
    return ::ftruncate(::fileno(file.get()), static_cast<off_t>(bytes.size())) == 0;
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
