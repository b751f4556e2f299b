// Folder and file functions the capture engine's dialogs share: folders, existence, copies, flag
// and text files, deletion and block reads and writes.
#pragma once

#include <cstddef>
#include <cstdio>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

namespace lumera {

// 0 when the path already is a folder; else creates every folder on the way and the last one, and
// gives non-zero when that last creation succeeded.
int CreateFolderPath(std::string path);
// Removes the folder when it is empty; 1 always.
int RemoveFolder(std::string path);
int SetCurrentFolder(std::string path);
std::string GetCurrentFolder();
// -1 when the source cannot be read; else copies it in 1 MiB pieces and gives 1, or 0 when the copy
// could not be saved whole (a file at the destination then stays as it was; the errno in `error`).
int CopyFileInChunks(std::string source, std::string destination, int* error = nullptr);
// Entries matching folder + pattern (the pattern starts with its own "/"), each stored as
// folder + "/" + name from element 0 on; never more than the array holds. The number stored.
int FindFolderFiles(std::string folder, std::string pattern, std::span<std::string> out);
int FindFolderFilesToList(std::string folder, std::string pattern, std::vector<std::string>& list);
// 1 when the file can be opened for reading, else 0.
int FileExists(std::string path);
// Saves the file whole as "1" or the text; 0 (the errno in `error`) when it cannot, and a file that
// was there stays as it was.
int WriteFlagFile(std::string path, int* error = nullptr);
int WriteTextFile(std::string path, std::string text, int* error = nullptr);
// Copies the file's lines to the stream; -1 when the file cannot be opened, else 1.
int AppendTextFileTo(std::FILE* out, std::string path);
// Deletes a file or a whole folder without asking; 1 on success.
int DeletePathSilently(std::string path);
// Deletes after the user confirmed it (box titled "File delete..").
void DeleteFilesWithShell(std::string path);
void DeleteFolderTree(std::string path);
// The folder exists and is empty afterwards.
void RecreateFolder(std::string path);
std::size_t ReadFileBlock(std::istream& file, void* buffer, std::size_t count);
void WriteFileBlock(std::ostream& file, const void* buffer, std::size_t count);

} // namespace lumera
