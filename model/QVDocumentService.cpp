#include "model/QVDocumentService.h"

QVDocumentService::~QVDocumentService() = default;

QVDatabase *QVDocumentService::database()
{
    return nullptr;
}

void QVDocumentService::refreshSidebar() {}

void QVDocumentService::removeTemplateFromEditor(platform::ManagedObject *) {}
