// A preset file that a dialog reads when it opens and writes when it closes.
#include "pictal/model/preset_file.h"

#include <cerrno>
#include <filesystem>
#include <string_view>

#include "platform/core/file_replace.h"
#include "platform/core/in_place_save.h"
#include "tessel/regcontrol/archive.h"

namespace pictal {

namespace {

// The file a preset file's name stands for: the entry that has the name in any case, else the name.
std::string presetFileNamed(const std::string& name)
{
    return platform::findFileCaseInsensitive(name).value_or(name).string();
}

}  // namespace

platform::FilePtr PresetFile::open()
{
    state_ = State::Absent;
    reason_.clear();
    // The close writes the file read here, not a second one beside it under the dialog's own case.
    path_ = presetFileNamed(name_);
    shownPath_ = platform::pathWithFolder(path_);
    // Not a file to read, nor to write over: the user learns where its old content is, in the dialog's
    // own box rather than the one any reader gives.
    if (const auto copy = platform::takeCutSave(path_))
        return refuse(platform::cutSaveReason(*copy));
    if (platform::FilePtr file = platform::openReadableFile(path_)) {
        state_ = State::Read;
        return file;
    }
    const int error = platform::readableFileError(path_);
    if (error == ENOENT || error == ENOTDIR)
        return nullptr;
    return refuse(platform::fileErrorText(error != 0 ? error : EACCES));
}

bool PresetFile::finishRead(const tessel::ArchiveReader& in)
{
    if (in.ok() && in.remaining() == 0)
        return true;
    // Bytes past the layout are not the dialog's to drop by writing the file again.
    const std::uint64_t extra = in.remaining();
    if (!in.ok())
        refuse("Its presets cannot be read: " + in.error());
    else
        refuse("It holds " + std::to_string(extra) + (extra == 1 ? " byte" : " bytes") + " more than its presets");
    return false;
}

platform::FilePtr PresetFile::refuse(std::string reason)
{
    state_ = State::Unreadable;
    reason_ = std::move(reason);
    return nullptr;
}

std::string PresetFile::unreadableText() const
{
    if (state_ != State::Unreadable)
        return {};
    return "Cannot read the preset file " + shownPath_ + ".\n" + reason_ +
           ".\nThe file is kept as it is: presets stored in this dialog are not saved.";
}

int PresetFile::save(const std::vector<std::uint8_t>& bytes)
{
    if (state_ == State::Unreadable || (state_ == State::Read && !changed_))
        return 0;
    // A file that has come since the open was not read either: only a change of the user's replaces it,
    // also where it came under another case.
    if (state_ == State::Absent)
        path_ = presetFileNamed(name_);
    const platform::ExistingFile existing = changed_ ? platform::ExistingFile::Replace : platform::ExistingFile::Keep;
    const int error = platform::replaceFile(
        path_, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), existing);
    if (error == EEXIST && existing == platform::ExistingFile::Keep)
        return 0;
    if (error == 0) {
        state_ = State::Read;
        changed_ = false;
    }
    return error;
}

}  // namespace pictal
