#pragma once

#include "platform/printing/PrintInfo.h"
#include "platform/store/ObjectID.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <optional>

namespace platform {
class ManagedObject;
}

class QVDatabase;
class QVInvoice;
class QVItemListHeaderService;
class QVPreferences;

// What the entities need of the document that owns their context. The
// document of the application shell implements it; the entities find it
// through QVModelServices::documentByContext. Every call is made on the
// main thread. Only the settings are required: a document without the other
// services (a tool writing a store, a test) answers as one that has none of
// them and may be written.
class QVDocumentService {
public:
    virtual ~QVDocumentService();

    // True when the document's file may not be changed (a read-only or
    // immutable file, or an old version on show).
    virtual bool isLockedOrInReadOnlyMode() const;

    // Queues the invoice for the background totals cache (once, while the
    // cache is running).
    virtual void invoiceForCacheUpdate(const platform::ObjectID &objectID);
    // Recomputes the invoice's cached totals at once, on the calling thread.
    virtual void onMainThreadUpdateInvoiceCacheWithObjectId(const platform::ObjectID &objectID);

    // The document's settings object, made on first use and kept.
    virtual QVPreferences *preferences() = 0;

    // The column headers of the invoice editor's and of the recurring
    // invoice editor's item lists; null while the screen is not there.
    virtual QVItemListHeaderService *invoicesItemListHeader();
    virtual QVItemListHeaderService *recurringItemListHeader();

    // Marks the document as edited (a change done).
    virtual void updateChangeCount();

    // The document's data access, made with the document. None by default.
    virtual QVDatabase *database();
    // Redraws the sidebar's badges and markers (reloads no rows).
    virtual void refreshSidebar();
    // Takes a template that is being deleted out of the template editor's
    // list of templates.
    virtual void removeTemplateFromEditor(platform::ManagedObject *invoiceTemplate);

    // The invoice that the invoice view shows and the print command prints:
    // the recurring-invoices screen's selected invoice while that screen is
    // the current one, else the invoices screen's selected invoice (one
    // invoice selected), else none. None by default.
    virtual QVInvoice *selectedInvoiceOnCurrentScreen();
    // The page size of the document's template print settings: their paper
    // less the left, right, top and bottom margins, in points. A document
    // without template print settings first stores a copy of the shared
    // print settings as its own. Invalid by default; the invoice view then
    // takes the paper of the user's locale.
    virtual QSizeF templatePrintPageSize();
    // The document's print settings for template pages: their paper is the
    // size of new templates, the page layout of the template editor works on
    // them and the editor's canvas prints with them. None until set; a
    // document without them keeps none.
    virtual std::optional<platform::PrintInfo> templatePrintInfo();
    virtual void setTemplatePrintInfo(const platform::PrintInfo &info);

    // The document's templates in the order the template editor arranges
    // them; an invoice sent without a template is given the first. Empty by
    // default.
    virtual QList<platform::ManagedObject *> arrangedTemplates();
    // Prints the invoice through its template into a PDF at the path, which
    // the caller has made; true only when the whole PDF was written there.
    // The invoice is the one drawn, whatever a screen has selected. Nothing
    // is printed by default.
    virtual bool printInvoiceToPdf(QVInvoice *invoice, const QString &path);

    // Reloads the invoices screen (its lists show changed payments).
    virtual void reloadInvoicesScreen();
    // Opens an invoice of the project shown in the projects screen in the
    // invoices screen's info tab, among the project's invoices.
    virtual void showProjectInvoice(QVInvoice *invoice);
};
