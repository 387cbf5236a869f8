#include "model/QVDocumentService.h"

QVDocumentService::~QVDocumentService() = default;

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
    return QSizeF();
}

QList<platform::ManagedObject *> QVDocumentService::arrangedTemplates()
{
    return {};
}

bool QVDocumentService::printInvoiceToPdf(QVInvoice *, const QString &)
{
    return false;
}
