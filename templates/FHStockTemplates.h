#pragma once

#include "platform/store/ManagedObject.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace platform {
class Context;
}
class ZVVersionManager;

// The stores of templates that ship with the application ("templates", the
// stock templates; "farthelTemplates", the styles of imported Farthel
// invoices) and how their templates reach a document: the store is copied to
// a temporary file, brought to the current model by the document format's
// version manager, opened, and its template objects are copied with their
// pages, elements and column records. The installed store is never opened.
class FHStockTemplates {
public:
    FHStockTemplates() = delete;

    static const QString TemplatesStoreName;        // "templates"
    static const QString FarthelTemplatesStoreName; // "farthelTemplates"
    static const QString SampleStoreName;           // "Sample"
    static const QString StoreType;                 // "qvdb"

    // The four template entities, owners first.
    static QStringList templateEntityNames();
    // The resource file of a store of type "qvdb", or null when there is none.
    static QString storePath(const QString &storeName);

    // Copies every template object of the named resource store into `target`
    // (nothing is saved); the copies by the URI text of their source. Empty
    // when the store is missing, unreadable or holds no templates.
    static QHash<QString, platform::ManagedObject *>
    copyTemplatesFromStore(const QString &storeName, const ZVVersionManager &manager, platform::Context *target);

    // The templates of `context` ("allTemplates", oldest first); a context
    // without any first receives the stock templates.
    static platform::ObjectList getTemplatesInContext(platform::Context *context, const ZVVersionManager &manager);
};
