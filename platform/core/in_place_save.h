// Saves written in place: what a kill in the middle of one leaves, and how the next open names it.
//
// Before a byte of the old file changes, an in-place save writes a record into the instance's data
// folder that names the file (its path, device and inode) and the copy of its old content, syncs it,
// and holds it locked while it runs; the record goes once the save has ended, whichever way. A record
// that outlives its saver is one a kill cut: the next open of the file finds it, says once that the
// file may be damaged and where its old content is, and forgets it. Where the data folder takes no
// record, the save goes on without one.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/core/export.h"

namespace platform {

// Where the last in-place save of the file at `path` (found as findReadableFile finds it) was cut by a kill after the copy of its old content
// had its name, the copy; the record is forgotten, so the next call says nothing. nullopt for any other
// file, also for one whose save was cut before a byte of it changed (the copy is removed then), and for
// one whose save is still running in another process. Call it when a file the program saves is opened.
PLATFORM_API std::optional<std::filesystem::path> takeCutSave(const std::filesystem::path& path);

// Why a file whose save was cut reads as it does, with the copy of its old content, without the closing
// full stop: for a reader's own box.
PLATFORM_API std::string cutSaveReason(const std::filesystem::path& copy);

// For a reader with no box of its own: where takeCutSave finds a cut save of the file, says so through
// messageBox, naming the file and the copy. True when it did.
PLATFORM_API bool reportCutSave(const std::filesystem::path& path);

// The steps of an in-place save that go to the disk, for tests that make one fail as a failing disk does,
// or end the process there as a kill does: no filesystem a test can make fails on cue.
enum class InPlaceStep { CopyOld, Write, Truncate, Sync };

// Called before each such step; a non-zero errno returned fails the step with it. Empty: none fails.
PLATFORM_API void setInPlaceFaultHook(std::function<int(InPlaceStep)> hook);

}  // namespace platform
