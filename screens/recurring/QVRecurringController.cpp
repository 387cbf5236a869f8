#include "screens/recurring/QVRecurringController.h"

#include "model/QVDatabase.h"
#include "model/QVRecurringInvoice.h"
#include "platform/ui/View.h"

QVRecurringController::QVRecurringController(QObject *parent) : QVController(parent)
{
    setView(new platform::View(QRectF(0, 0, 600, 400)));
}

QVRecurringController::~QVRecurringController() = default;

QVRecurringController *QVRecurringController::controllerWithNib()
{
    return new QVRecurringController();
}

void QVRecurringController::selectInvoices(const QList<QVRecurringInvoice *> &)
{
}

void QVRecurringController::actionNewInvoice(QObject *)
{
}

void QVRecurringController::actionPrint(QObject *)
{
    printInvoice(m_selectedInvoice);
}

bool QVRecurringController::validateMenuItem(platform::MenuItem *)
{
    return true;
}

void QVRecurringController::cacheReload()
{
}

QList<QVRecurringInvoice *> QVRecurringController::createRecurringInvoiceFromInvoiceData(const QByteArray &data)
{
    QList<QVRecurringInvoice *> made;
    QVDatabase *db = database();
    const std::optional<QList<QVariantMap>> dictionaries = copyDictionariesFromData(data);
    if (!db || !dictionaries)
        return made;
    for (const QVariantMap &dictionary : *dictionaries) {
        if (QVRecurringInvoice *recurring = db->createRecurringFromInvoiceCopyDictionary(dictionary))
            made.append(recurring);
    }
    return made;
}

void QVRecurringController::clean()
{
    // The invoice may go with its context.
    m_selectedInvoice = nullptr;
}

void QVRecurringController::encodeRestorableStateWithCoder(QVariantMap &coder) const
{
    if (!m_state.isEmpty())
        coder.insert(QStringLiteral("QVRecurringController"), m_state);
}

void QVRecurringController::restoreStateWithCoder(const QVariantMap &coder)
{
    const auto entry = coder.constFind(QStringLiteral("QVRecurringController"));
    if (entry != coder.constEnd())
        m_state = entry->toMap();
}
