// Reading the handset simulator's hand-over file, with every length checked against the file.
#include "lumera/phone_link_file.h"

#include "platform/core/instance.h"
#include "tessel/regcontrol/archive.h"
#include "tessel/regcontrol/text_file.h"

namespace lumera {

std::string PhoneLinkFilePath()
{
    return (platform::dataDir() / "ztphone.ogg").string();
}

bool ReadPhoneLinkFile(const std::string& path, std::string& functionFile, std::string& dialogName)
{
    const tessel::FilePtr file = tessel::openFile(path, "rb");
    if (!file)
        return false;
    tessel::ArchiveReader reader(file.get());
    std::string first, second;
    if (!reader.readString(first) || !reader.readString(second))
        return false;
    functionFile = std::move(first);
    dialogName = std::move(second);
    return true;
}

} // namespace lumera
