#pragma once

#include <QString>
#include <QVariant>
#include <functional>

namespace platform {
class View;
}

// What the kit's lists and grids need of the document whose window shows
// them: values of its settings, read by key path and written so that they
// never enter the undo history (the write still marks the document edited).
//
// The kit knows no documents: the application installs the finder that maps a
// view to the document of its window. Without a finder, or for a view in no
// document's window, there is no document: reads give nothing and writes are
// dropped.
class QVDocumentSettingsService {
public:
    virtual ~QVDocumentSettingsService();

    virtual QVariant settingsValueForKeyPath(const QString &keyPath) const = 0;
    virtual void setSettingsValueWithoutUndo(const QVariant &value, const QString &keyPath) = 0;

    using Finder = std::function<QVDocumentSettingsService *(const platform::View *view)>;
    static void setFinder(Finder finder);
    // The document of the view's window, or null.
    static QVDocumentSettingsService *forView(const platform::View *view);
};
