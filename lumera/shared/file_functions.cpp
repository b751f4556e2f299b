// Folder and file functions: the register control's utilities under the engine's names.
#include "lumera/shared/file_functions.h"

#include <cerrno>
#include <fstream>
#include <istream>
#include <ostream>
#include <vector>

#include "platform/core/file_replace.h"
#include "platform/core/paths.h"
#include "tessel/regcontrol/file_utils.h"
#include "tessel/regcontrol/text_file.h"

namespace lumera {

// Gives callers plain integer results over the tessel file utilities, the platform's file
// replacement calls and block access on streams. Arguments mostly go straight through, and nothing
// is kept between calls. The copy and the two save functions share one convention: the platform
// call yields zero or an error code, which is stored in `error` when the caller passed a pointer
// and turned into 1 or 0 for the return value.
int CreateFolderPath(std::string path)
{
    return tessel::CreateFolderPath(path);
}

int RemoveFolder(std::string path)
{
    return tessel::RemoveFolder(path);
}

int SetCurrentFolder(std::string path)
{
    return tessel::SetCurrentFolder(path) ? 1 : 0;
}

std::string GetCurrentFolder()
{
    return tessel::GetCurrentFolder();
}

int CopyFileInChunks(std::string source, std::string destination, int* error)
{
    // A source that fails either test returns before `error` is assigned, so after -1 the caller's
    // variable still holds its old value.
    if (!FileExists(source) || !platform::findReadableFile(source))
        return -1;
    const int failed = platform::copyFileWhole(source, destination);
    if (error)
        *error = failed;
    return failed == 0 ? 1 : 0;
}

int FindFolderFiles(std::string folder, std::string pattern, std::span<std::string> out)
{
    return tessel::FindFolderFiles(folder, pattern, out.data(), static_cast<int>(out.size()));
}

int FindFolderFilesToList(std::string folder, std::string pattern, std::vector<std::string>& list)
{
    return tessel::FindFolderFilesToList(folder, pattern, &list);
}

int FileExists(std::string path)
{
    return tessel::FileExists(path) ? 1 : 0;
}

int WriteFlagFile(std::string path, int* error)
{
    const int failed = platform::replaceFile(path, "1");
    if (error)
        *error = failed;
    return failed == 0 ? 1 : 0;
}

int WriteTextFile(std::string path, std::string text, int* error)
{
    const int failed = platform::replaceFile(path, text);
    if (error)
        *error = failed;
    return failed == 0 ? 1 : 0;
}

int AppendTextFileTo(std::FILE* out, std::string path)
{
    return tessel::AppendFileTo(out, path);
}

int DeletePathSilently(std::string path)
{
    return tessel::DeleteSilently(path.c_str());
}

void DeleteFilesWithShell(std::string path)
{
    tessel::DeleteWithShell(path);
}

void DeleteFolderTree(std::string path)
{
    tessel::DeleteTree(path.c_str());
}

void RecreateFolder(std::string path)
{
    tessel::RecreateFolder(path);
}

std::size_t ReadFileBlock(std::istream& file, void* buffer, std::size_t count)
{
    file.read(static_cast<char*>(buffer), static_cast<std::streamsize>(count));
    // A read that ends short also sets the stream's eof and fail bits, so a caller that wants to
    // seek or read on has to clear them first.
    return static_cast<std::size_t>(file.gcount());
}

void WriteFileBlock(std::ostream& file, const void* buffer, std::size_t count)
{
    // No result comes back: a failed write shows only in the stream's state.
    file.write(static_cast<const char*>(buffer), static_cast<std::streamsize>(count));
}

} // namespace lumera
