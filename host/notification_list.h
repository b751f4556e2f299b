// The list that shows the host's notification log.
#pragma once

#include <QListView>

#include "host/notification_log.h"

namespace host {

// Shows the lines of a NotificationLog, read where the log keeps them. A running preview folds two
// notices into the last lines every frame, so a change must cost the same however many lines the log
// holds: every row takes the size of the widest line shown so far, and the list lays itself out without
// measuring each line again, while its horizontal scroll still reaches the end of the longest line.
class NotificationList : public QListView {
public:
    NotificationList(const NotificationLog& log, QWidget* parent);

    // Shows what the log's last add() did.
    void showChange(const NotificationLog::Change& change);

protected:
    void changeEvent(QEvent* event) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles) override;

private:
    class Model;
    class Delegate;

    void widenFor(int row);

    Model* model_;
    Delegate* delegate_;
};

}  // namespace host
