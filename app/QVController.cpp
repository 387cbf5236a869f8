/*
 * Keeps a controller's view, action menu and document together, and reaches the database through
 * that document. The controller owns its view only while the view has no parent widget; after
 * that, the parent deletes it. Archived data is decoded here into dictionaries, and printing is
 * passed to the current document.
 */
#include "app/QVController.h"

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "kit/ZVConvert.h"
#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "platform/ui/Menu.h"
#include "platform/ui/View.h"

QVController::QVController(QObject *parent) : QObject(parent) {}

QVController::~QVController()
{
    // A view that no window took is ours to delete.
    if (m_view && !m_view->parentWidget())
        delete m_view.data();
}

platform::View *QVController::view() const
{
    return m_view.data();
}

QVDocument *QVController::document() const
{
    return qobject_cast<QVDocument *>(m_document.data());
}

void QVController::setDocument(QVDocument *document)
{
    m_document = document;
}

void QVController::setView(platform::View *view)
{
    // Without this return, setting the same parentless view again would delete it and then store
    // the dead pointer.
    if (m_view == view)
        return;
    if (m_view && !m_view->parentWidget())
        delete m_view.data();
    m_view = view;
}

void QVController::setActionMenu(std::unique_ptr<platform::Menu> menu)
{
    m_actionMenu = std::move(menu);
}

QVDatabase *QVController::database() const
{
    QVDocument *doc = document();
    return doc ? doc->database() : nullptr;
}

std::optional<QList<QVariantMap>> QVController::copyDictionariesFromData(const QByteArray &data)
{
    const QVariant decoded = ZVConvert::unarchiveObjectFromData(data);
    // No value means the data held no list; an empty list means it held no dictionaries.
    if (decoded.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QList<QVariantMap> dictionaries;
    for (const QVariant &entry : decoded.toList()) {
        // Other entries are dropped: a map, a string and a map give two dictionaries.
        if (entry.typeId() == QMetaType::QVariantMap)
            dictionaries.append(entry.toMap());
    }
    return dictionaries;
}

void QVController::encodeRestorableStateWithCoder(QVariantMap &) const {}

void QVController::restoreStateWithCoder(const QVariantMap &) {}

void QVController::printInvoice(QVInvoice *invoice)
{
    if (!invoice)
        return;
    if (!invoice->invoiceTemplate()) {
        QVDocument *doc = document();
        const platform::ObjectList templates =
            doc && doc->database() ? doc->database()->getTemplates() : platform::ObjectList();
        // With no document or no templates, the invoice stays without one and printing still goes
        // ahead.
        if (!templates.isEmpty())
            invoice->setInvoiceTemplate(templates.first());
    }
    if (QVDocument *current = QVGlobal::currentDocument())
        current->printDocument();
}
