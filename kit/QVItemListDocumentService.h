#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <functional>

namespace platform {
class View;
}

// What the editable item lists need of the document whose window shows them:
// whether the window is in the versions browser, deletion of the list's
// objects through the document's data access (with their cascade rules), and
// the data a drag of the list's rows carries, which the screen controller that
// owns the selection makes (our archive of the copy dictionaries of the
// selected objects).
//
// The kit knows no documents: the application installs the finder that maps a
// view to its document. Without one there is no document: nothing is
// deleted, no drag carries data and the window is never in the browser.
class QVItemListDocumentService {
public:
    virtual ~QVItemListDocumentService();

    virtual bool isInVersionsBrowsing() const = 0;
    virtual void deleteObjects(const QVariantList &objects) = 0;
    // The data for a drag of the given type; null when there is none.
    virtual QByteArray dragPasteboardData(const QString &dragType) = 0;

    using Finder = std::function<QVItemListDocumentService *(const platform::View *view)>;
    static void setFinder(Finder finder);
    // The document of the view's window, or null.
    static QVItemListDocumentService *forView(const platform::View *view);
};
