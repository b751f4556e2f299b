// What the image-control dialogs share: control ids as object names, file choices with the system's
// filters, numbers as typed, and the numeric edits' change callback.
#pragma once

#include <cstdint>
#include <string>

#include <QString>

#include "platform/core/messages.h"
#include "platform/qt/file_dialog.h"

class QLineEdit;
class QWidget;

namespace pictal {

// A control keeps its numeric id as its object name.
template <typename T>
T* named(T* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

// The chosen path; empty when the choice was cancelled.
std::string ChooseFile(QWidget* parent, platform::FileDialogMode mode, const char* filter = "");

// The number typed into an edit ("%lf" in the C locale); `old` when the text holds none.
double TypedNumber(const QLineEdit* edit, double old);

// A numeric edit's change callback: sends `Msg` to the dialog whose window handle is the edit's index,
// with the edit's user value and (when WithValue) its value.
template <unsigned Msg, bool WithValue = true>
int SendEditChange(std::intptr_t index, int userValue, int value)
{
    platform::sendMessage(platform::WindowHandle(index), Msg, platform::WParam(userValue),
                          WithValue ? platform::LParam(value) : 0);
    return userValue;
}

}  // namespace pictal
