// Folder and file helpers of the register control: creating, listing, copying and deleting.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace tessel {

// 0 when path already is a folder; else creates every missing folder above it and the folder
// itself, and says whether the last step succeeded.
int CreateFolderPath(const std::string& path);
// Removes the folder when it is empty; always 1.
int RemoveFolder(const std::string& path);
bool SetCurrentFolder(const std::string& path);
std::string GetCurrentFolder();
// platform::copyFileWhole: 1, or -1 when source cannot be read or target cannot be saved.
int CopyFileByChunks(const std::string& source, const std::string& target);
// Entries of folder + pattern ("*" and "?" wildcards in the name part; the name matched ignoring
// case, as files come from Windows users) as folder + "/" + name, in name order ignoring case, as a
// Windows file system lists a folder. At most capacity entries are stored; the result is the number
// stored.
int FindFolderFiles(const std::string& folder, const std::string& pattern, std::string* out, int capacity);
int FindFolderFilesToList(const std::string& folder, const std::string& pattern, std::vector<std::string>* list);
// Saves the file whole holding "1": 1, or 0 when it cannot be saved (the old file kept).
int WriteMarkerFile(const std::string& path);
bool FileExists(const std::string& path);
// Tested by opening for appending: an existing file keeps its content.
bool FileWritable(const std::string& path);
// Copies every line of path to target; 1, or -1 when path cannot be opened.
int AppendFileTo(std::FILE* target, const std::string& path);
// Saves the text as the whole file: 0, or the errno of the failed save (the old file kept).
int WriteTextFile(const std::string& path, const std::string& text);
// Deletes a file, or a folder with everything in it, without asking; 1 on success.
int DeleteSilently(const char* path);
// Deletes after the user confirmed it in a message box titled "File delete..".
void DeleteWithShell(const std::string& path);
// Empties and removes the folder.
void DeleteTree(const char* folder);
// The folder ends up existing and empty.
void RecreateFolder(const std::string& folder);

}  // namespace tessel
