#pragma once

#include "platform/store/EntityDescription.h"

#include <QString>
#include <QStringList>

// The classes of the four template entities, for the document model to make
// its "InvoiceTemplate", "InvoiceTemplatePage", "InvoiceElement" and
// "InvoiceTemplateColumn" objects with.
class FHTemplateClasses {
public:
    FHTemplateClasses() = delete;

    static QStringList entityNames();
    // The factory of one of the four entities; empty for any other name.
    static platform::ObjectFactory factoryForEntityName(const QString &entityName);

    // Names these classes to the document model; called once at start-up,
    // before the first document is opened.
    static void registerWithDocumentModel();
};
