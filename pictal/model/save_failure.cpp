// The words of a failed save.
#include "pictal/model/save_failure.h"

#include <cerrno>

#include "platform/core/file_replace.h"

namespace pictal {

std::string NotFoundOrSaveFailedText(const std::string& notFoundText, const std::string& path, int error)
{
    if (error == ENOENT || error == ENOTDIR)
        return platform::withFileErrorText(notFoundText, error);
    return platform::saveFailedText(path, error);
}

}  // namespace pictal
