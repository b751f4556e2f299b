// CHtmlImgView and its host window.
#include "lumera/html_img_view.h"

#include <QFileInfo>
#include <QResizeEvent>
#include <QUrl>

#include "lumera/all_format_viewer_dlg.h"
#include "lumera/engine_globals.h"

namespace lumera {

// Shows a page or picture file in a text browser inside a plain host window that the viewer dialog
// opens on demand. ShowHtmlFile creates the host on first use through OpenHtmlView, and both pass
// the path down through the host's Navigate to the view's, which picks the way to load it by file
// suffix.
CHtmlImgView::CHtmlImgView(QWidget* parent)
    : QTextBrowser(parent)
{
    setWindowTitle("WOW");
    setOpenLinks(false);
}

void CHtmlImgView::Navigate(const std::string& path)
{
    const QString file = QString::fromStdString(path);
    // Lower-casing makes "A.HTM" load as a page; a suffix outside the list, or none, is treated as
    // a picture.
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (suffix == "htm" || suffix == "html" || suffix == "tmp" || suffix == "txt") {
        setSource(QUrl::fromLocalFile(file));
    } else {
        // A picture: a page that shows it.
        setHtml(QString("<img src=\"%1\">").arg(QUrl::fromLocalFile(file).toString().toHtmlEscaped()));
    }
}

CHtmlImgHost::CHtmlImgHost(QWidget* owner)
    : QWidget(owner)
{
    setWindowTitle("Title");
    setGeometry(QRect(QPoint(-1000, -1000), QPoint(-1, -1)));
    view_ = new CHtmlImgView(this);
    view_->setGeometry(0, 0, 100, 100);
    view_->show();
}

void CHtmlImgHost::Navigate(const std::string& path)
{
    view_->Navigate(path);
    show();
}

void CHtmlImgHost::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Qt holds back the resize event of a hidden widget until it is shown, so view_ is already set
    // here.
    view_->setGeometry(rect());
}

void AllFormatViewerDlg::OpenHtmlView()
{
    htmlHost_ = std::make_unique<CHtmlImgHost>(this);
    htmlHost_->setWindowTitle("Cap");
    // Without a Qt parent the host is a top-level window that htmlHost_ alone owns. setParent also
    // hides the widget, so show() has to come after it.
    htmlHost_->setParent(nullptr, Qt::Window);
    htmlHost_->show();
    htmlHost_->setGeometry(10, 10, 800, 600);
    htmlHost_->Navigate(engineGlobals().toolFolder + "/cmat.tmp");
}

void AllFormatViewerDlg::ShowHtmlFile(const std::string& path)
{
    if (closed_)
        return;
    if (!htmlHost_)
        OpenHtmlView();
    htmlHost_->setWindowTitle(QString::fromStdString(path));
    htmlHost_->Navigate(path);
}

} // namespace lumera
