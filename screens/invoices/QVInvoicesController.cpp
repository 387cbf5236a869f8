#include "screens/invoices/QVInvoicesController.h"

#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVRecurringInvoice.h"
#include "platform/ui/View.h"

QVInvoicesController::QVInvoicesController(QObject *parent) : QVController(parent)
{
    setView(new platform::View(QRectF(0, 0, 600, 400)));
}

QVInvoicesController::~QVInvoicesController() = default;

QVInvoicesController *QVInvoicesController::controllerWithNib()
{
    return new QVInvoicesController();
}

void QVInvoicesController::selectInvoices(const QList<QVInvoice *> &)
{
}

void QVInvoicesController::actionNewInvoice(QObject *)
{
}

void QVInvoicesController::actionPrint(QObject *)
{
    printInvoice(m_selectedInvoice);
}

bool QVInvoicesController::validateMenuItem(platform::MenuItem *)
{
    return true;
}

void QVInvoicesController::goBackFromTemplateEditor()
{
}

void QVInvoicesController::cacheReload()
{
}

void QVInvoicesController::setProject(QVProject *)
{
}

void QVInvoicesController::setClient(QVClient *)
{
}

QList<QVInvoice *> QVInvoicesController::createInvoiceFromRecurringData(const QByteArray &data)
{
    QList<QVInvoice *> invoices;
    QVDatabase *db = database();
    const std::optional<QList<QVariantMap>> dictionaries = copyDictionariesFromData(data);
    if (!db || !dictionaries)
        return invoices;
    for (const QVariantMap &dictionary : *dictionaries) {
        if (QVInvoice *invoice = db->createInvoiceFromRecurringCopyDictionary(dictionary))
            invoices.append(invoice);
    }
    return invoices;
}

void QVInvoicesController::clean()
{
    // The invoice may go with its context.
    m_selectedInvoice = nullptr;
}

void QVInvoicesController::encodeRestorableStateWithCoder(QVariantMap &coder) const
{
    if (!m_state.isEmpty())
        coder.insert(QStringLiteral("QVInvoicesController"), m_state);
}

void QVInvoicesController::restoreStateWithCoder(const QVariantMap &coder)
{
    const auto entry = coder.constFind(QStringLiteral("QVInvoicesController"));
    if (entry != coder.constEnd())
        m_state = entry->toMap();
}
