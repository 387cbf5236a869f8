#pragma once

#include <QList>

class QObject;

namespace platform {
class View;
}

// What the lock screen needs of the document whose window it covers, beyond
// the document's settings (QVDocumentService::preferences): the controls
// know no documents, so the document of the application shell implements
// this, and the cover finds it through its window at every call.
class QVPasswordProtectedDocument {
public:
    virtual ~QVPasswordProtectedDocument();

    // Opens the lock until the document closes; nothing is redrawn.
    virtual void unlockWithoutReload() = 0;
    // Rebuilds the sidebar, which shows the cover while the document is
    // locked and takes it away otherwise.
    virtual void reloadGroups() = 0;
    // The wrong-password shake of the document's window.
    virtual void shake(QObject *sender) = 0;
    // The sidebar, and the bottom bar's left, centre and right item areas:
    // hidden while the cover shows.
    virtual platform::View *lockScreenSidebar() const = 0;
    virtual QList<platform::View *> lockScreenBarAreas() const = 0;

    // The document of the view's window (a sheet's or child window's
    // parent included), or null.
    static QVPasswordProtectedDocument *documentForView(const platform::View *view);
};
