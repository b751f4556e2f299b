// Drops made of URI list bytes.
#include "tests/support/file_drop_events.h"

#include <QApplication>
#include <QDropEvent>
#include <QVariant>
#include <QWidget>

namespace zt::test {

namespace {
// Builds URI lists from raw path bytes and sends them to a widget as a drag's entry and drop.
// fileUriList escapes each path through fileUri, and dropUriList wraps the finished list in a
// UriListMimeData, which offers it unchanged under this one format.
const QString kUriList = QStringLiteral("text/uri-list");
} // namespace

UriListMimeData::UriListMimeData(const std::string& list)
    : list_(list.data(), static_cast<qsizetype>(list.size()))
{
}

QStringList UriListMimeData::formats() const
{
    return { kUriList };
}

bool UriListMimeData::hasFormat(const QString& mimeType) const
{
    return mimeType == kUriList;
}

// QMimeData's own readers, such as urls() and data(), fetch their content through this override.
QVariant UriListMimeData::retrieveData(const QString& mimeType, QMetaType) const
{
    return mimeType == kUriList ? QVariant(list_) : QVariant();
}

std::string fileUri(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char c : path) {
        // Plain char may be signed, and a negative value would give a wrong index in the shift
        // below.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')
            || byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '/') {
            uri += c;
        } else {
            uri += '%';
            // The high half comes first: a space, 0x20, becomes "%20".
            uri += hex[byte >> 4];
            uri += hex[byte & 0xF];
        }
    }
    return uri;
}

std::string fileUriList(const std::vector<std::string>& paths)
{
    std::string list;
    for (const std::string& path : paths) {
        list += fileUri(path);
        list += "\r\n";
    }
    return list;
}

bool dropUriList(QWidget* target, const std::string& list)
{
    UriListMimeData mime(list);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A target that refuses the entry gets no drop, as in a real drag.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

} // namespace zt::test
