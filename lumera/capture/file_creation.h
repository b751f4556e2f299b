// How a capture writer creates its file.
#pragma once

#include <fcntl.h>

#include "platform/core/file_replace.h"

namespace lumera {

// A name the user chose replaces the file that is there. An automatic name is created new, so a file
// that appeared after the name was found free is never replaced: the write fails instead.
enum class FileCreation { Replace, New };

// The open(2) flags that create a file for writing this way.
inline int creationFlags(FileCreation creation)
{
    return O_WRONLY | O_CREAT | O_CLOEXEC | (creation == FileCreation::New ? O_EXCL : O_TRUNC);
}

// What a whole-file save does with a file at its path: a new file never replaces one.
inline platform::ExistingFile existingFile(FileCreation creation)
{
    return creation == FileCreation::New ? platform::ExistingFile::Keep : platform::ExistingFile::Replace;
}

} // namespace lumera
