// The words of a failed save, for the dialogs whose boxes already have a failure text of their own.
#pragma once

#include <string>

namespace pictal {

// A "can not find" text fits only a save whose folder is not there; any other failure (a full disk, no
// permission) says that the save of `path` failed, and why.
std::string NotFoundOrSaveFailedText(const std::string& notFoundText, const std::string& path, int error);

}  // namespace pictal
