// Keeps a list's newest line selected and in view while lines are added in batches.
#include "tessel/ui/newest_row.h"

#include <QListWidget>
#include <QMetaObject>
#include <QSignalBlocker>

namespace tessel {

void NewestRowSelector::request(QListWidget& list)
{
    if (pending_)
        return;
    pending_ = true;
    QMetaObject::invokeMethod(
        &list,
        [this, &list] {
            pending_ = false;
            const QSignalBlocker quiet(quiet_ ? &list : nullptr);
            list.setCurrentRow(list.count() - 1);
            list.scrollToBottom();
        },
        Qt::QueuedConnection);
}

}  // namespace tessel
