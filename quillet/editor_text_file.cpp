// Files read whole for a script editor.
#include "quillet/editor_text_file.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/fd_write.h"
#include "platform/core/file_replace.h"
#include "platform/core/paths.h"
#include "quillet/script_tool_commands.h"

namespace quillet {

bool editorCanHold(std::string_view bytes)
{
    return bytes.find('\0') == std::string_view::npos;
}

std::string EditorTextFile::failureText(const std::string& text) const
{
    if (error != 0)
        return platform::withFileErrorText(text, error);
    return text + "\n" + NulByteReason + ".";
}

EditorTextFile readEditorTextFile(const std::string& path)
{
    EditorTextFile file;
    const int fd = platform::openReadableFd(path);
    if (fd < 0) {
        file.error = platform::readableFileError(path);
        if (file.error == 0)
            file.error = ENOENT;  // gone and back between the two looks: not read either way
        return file;
    }
    struct stat st {};
    // One read more than the size the file has now, to see its end also when it has grown since.
    std::size_t chunk = ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 4096;
    std::size_t done = 0;
    for (;;) {
        file.bytes.resize(done + chunk);
        const ssize_t n = platform::readFullyAt(fd, file.bytes.data() + done, chunk, static_cast<off_t>(done));
        if (n < 0) {
            file.error = errno;
            file.bytes.clear();
            break;
        }
        done += static_cast<std::size_t>(n);
        if (static_cast<std::size_t>(n) < chunk) {
            file.bytes.resize(done);
            break;
        }
        chunk = done;
    }
    ::close(fd);
    return file;
}

}  // namespace quillet
