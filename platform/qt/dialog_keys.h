// Enter and Esc in every dialog of the process, set once for all of them.
#pragma once

#include <functional>

#include <QObject>

#include "platform/core/export.h"

class QKeyEvent;
class QWidget;

namespace platform {

// Called once per application by installQtPlatform. From then on in every dialog of the process:
// - no push button becomes the default by itself (Qt makes the first one the default of a dialog,
//   and any one that takes the focus): Enter in an edit clicks nothing unless the dialog named a
//   default button. The push button that has the focus is the one Enter clicks (as Space does),
//   even where the dialog named another default. Qt's own standard dialogs (message box, file
//   dialog, button boxes) keep their defaults.
// - Esc in a modeless dialog does what its close box does (its close handling runs; hiding it
//   behind that handling's back would leave its work running with no window to stop it); in a
//   modal dialog it still cancels. A dialog embedded in another window passes Esc to that window.
PLATFORM_API void installDialogKeys();

// A window or page that translates some keys itself, wherever they are pressed in it, before any of
// its controls or the dialog keys above see them (as a dialog's own message pre-translation does):
// `translate` gets every key press aimed at `scope` or a widget inside it (not inside a window of
// its own) and returns true for a key it used up. Made after installDialogKeys, it runs first.
class PLATFORM_API KeyTranslator : public QObject {
public:
    using Translate = std::function<bool(QKeyEvent&)>;
    // Lives as long as the scope.
    KeyTranslator(QWidget* scope, Translate translate);
    ~KeyTranslator() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* scope_;
    Translate translate_;
};

}  // namespace platform
