// A preset file that a dialog reads when it opens and writes when it closes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/paths.h"

namespace tessel {
class ArchiveReader;
}

namespace pictal {

// What the read at the dialog's open found decides what its close writes: a missing file is made, a
// file read whole is written again only when the user changed the presets, and a file that is there
// but could not be read whole is never written over, as the user's presets in it would be gone.
class PresetFile {
public:
    enum class State { Absent, Read, Unreadable };

    PresetFile() = default;
    explicit PresetFile(std::string path) : name_(path), path_(std::move(path)) {}

    // Opens the file to read, found by its name in any case (it may come from a Windows user),
    // regular files only and without blocking: nullptr when it is missing (Absent) or is there but
    // cannot be read (Unreadable, with the reason).
    platform::FilePtr open();
    // Ends the read of what open() gave: the file was read whole when its layout held and no byte
    // follows it. False (Unreadable, with the reason) otherwise.
    bool finishRead(const tessel::ArchiveReader& in);

    void markChanged() { changed_ = true; }
    State state() const { return state_; }
    // The file the close writes: the one the open found, by the name it has, else the dialog's own
    // name.
    const std::string& path() const { return path_; }
    // The box for a file that is there but could not be read whole: the file, why, and that it is
    // kept as it is. Empty for any other.
    std::string unreadableText() const;

    // The close's save of the presets as `bytes`: made when the file was missing at open, written
    // again when the presets changed, never over a file that could not be read whole. 0 when saved
    // or when there was nothing to save, else the error of the failed save (the old file kept).
    int save(const std::vector<std::uint8_t>& bytes);

private:
    platform::FilePtr refuse(std::string reason);

    std::string name_;  // the dialog's own name for the file
    std::string path_;
    std::string shownPath_;  // the file the read found, with its folder
    std::string reason_;
    State state_ = State::Absent;
    bool changed_ = false;
};

}  // namespace pictal
