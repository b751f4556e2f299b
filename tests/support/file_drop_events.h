// A drag from a file manager as it reaches a window: its URI list's own bytes, entered, then dropped.
#pragma once

#include <string>
#include <vector>

#include <QByteArray>
#include <QMimeData>

class QWidget;

namespace zt::test {

// A drag's data as the window system hands it over: the URI list's bytes, read when asked for.
// (QMimeData::setData would parse a URI list into QUrls and write them out again in its own way.)
class UriListMimeData : public QMimeData {
public:
    explicit UriListMimeData(const std::string& list);

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    QByteArray list_;
};

// "file://" and the name's bytes, each byte but the unreserved ones and '/' escaped, as a file manager
// writes a name (a Latin-1 0xE9 is "%E9", never the UTF-8 of a character).
std::string fileUri(const std::string& path);

// The URI list of the paths, one "file://" line each, CR LF after every line.
std::string fileUriList(const std::vector<std::string>& paths);

// Sends the drag's entry to `target` and, when the entry was accepted, the drop; true when both were.
bool dropUriList(QWidget* target, const std::string& list);

} // namespace zt::test
