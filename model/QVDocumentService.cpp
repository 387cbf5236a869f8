/*
 * Gives a document without screens, cache or printing harmless answers: notifications do nothing,
 * lookups return null or empty, and the lock test says the document may be written. Callers can
 * therefore call any service unconditionally, but must handle the empty results. preferences() has
 * no body here, so a subclass must supply it before an object can be made.
 */
#include "model/QVDocumentService.h"

QVDocumentService::~QVDocumentService() = default;

bool QVDocumentService::isLockedOrInReadOnlyMode() const
{
    return false;
}

void QVDocumentService::invoiceForCacheUpdate(const platform::ObjectID &) {}

void QVDocumentService::onMainThreadUpdateInvoiceCacheWithObjectId(const platform::ObjectID &) {}

QVItemListHeaderService *QVDocumentService::invoicesItemListHeader()
{
    return nullptr;
}

QVItemListHeaderService *QVDocumentService::recurringItemListHeader()
{
    return nullptr;
}

void QVDocumentService::updateChangeCount() {}

QVDatabase *QVDocumentService::database()
{
    return nullptr;
}

void QVDocumentService::refreshSidebar() {}

void QVDocumentService::removeTemplateFromEditor(platform::ManagedObject *) {}

QVInvoice *QVDocumentService::selectedInvoiceOnCurrentScreen()
{
    return nullptr;
}

QSizeF QVDocumentService::templatePrintPageSize()
{
    // A default QSizeF is -1 by -1, so isValid() is false; a 0 by 0 size would be invalid too,
    // unlike any real page.
    return QSizeF();
}

std::optional<platform::PrintInfo> QVDocumentService::templatePrintInfo()
{
    return std::nullopt;
}

void QVDocumentService::setTemplatePrintInfo(const platform::PrintInfo &) {}

QList<platform::ManagedObject *> QVDocumentService::arrangedTemplates()
{
    return {};
}

bool QVDocumentService::printInvoiceToPdf(QVInvoice *, const QString &)
{
    return false;
}

void QVDocumentService::reloadInvoicesScreen() {}

void QVDocumentService::showProjectInvoice(QVInvoice *) {}
