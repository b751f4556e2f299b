// The VI-Rarod hand-over of a function file to the capture engine's handset simulator.
#include "tessel/funcdlg/phone_link.h"

#include <cerrno>
#include <string_view>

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
// 0, or the errno of the failed save; ENOENT when there is no such file.
int rewriteExisting(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    const auto found = platform::findReadableFile(path);
    if (!found)
        return ENOENT;
    return platform::replaceFile(*found, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace

std::string phoneLinkPath()
{
    return (platform::dataDir() / "ztphone.ogg").string();
}

bool handOverFunctionFile(const std::string& functionFile, const std::string& dialogName, int* error)
{
    int failed = 0;
    bool written = false;
    const std::string path = phoneLinkPath();
    if (NWFileCheck(path, 1)) {
        ArchiveWriter archive;
        archive.writeString(functionFile);
        archive.writeString(dialogName);
        failed = rewriteExisting(path, archive.bytes());
        written = failed == 0;
    }
    platform::broadcastMessage(platform::registerWindowMessage("ZT Display"), kDisplayLinkCode, kDisplayLinkValue);
    if (error)
        *error = failed;
    return written;
}

}  // namespace tessel::funcdlg
