// What the image-control dialogs share: control ids as object names, file choices with the system's
// filters, numbers as typed, and the numeric edits' change callback.
#include "pictal/dialog_support.h"

#include <QLineEdit>

#include "pictal/model/c_numbers.h"

namespace pictal {

std::string ChooseFile(QWidget* parent, platform::FileDialogMode mode, const char* filter)
{
    platform::FileDialogRequest request;
    request.mode = mode;
    request.parent = parent;
    request.filter = filter;
    return platform::chooseFile(request).toStdString();
}

double TypedNumber(const QLineEdit* edit, double old)
{
    const std::string text = edit->text().toStdString();
    const char* p = text.c_str();
    return ParseDouble(p).value_or(old);
}

}  // namespace pictal
