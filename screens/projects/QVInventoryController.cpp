#include "screens/projects/QVInventoryController.h"

#include "model/QVDatabase.h"
#include "platform/ui/View.h"

QVInventoryController::QVInventoryController(QObject *parent) : QVController(parent)
{
    setView(new platform::View(QRectF(0, 0, 600, 400)));
}

QVInventoryController::~QVInventoryController() = default;

QVInventoryController *QVInventoryController::controllerWithNib()
{
    return new QVInventoryController();
}

void QVInventoryController::actionNewInventory(QObject *)
{
}

void QVInventoryController::addInventoriesFromItemsData(const QByteArray &data)
{
    QVDatabase *db = database();
    const std::optional<QList<QVariantMap>> dictionaries = copyDictionariesFromData(data);
    if (!db || !dictionaries)
        return;
    for (const QVariantMap &dictionary : *dictionaries)
        db->createInvetoryFromItemCopyDictionary(dictionary);
    // The catalogue list shows and selects them once the screen has one.
    reload();
}

void QVInventoryController::clean() {}

void QVInventoryController::encodeRestorableStateWithCoder(QVariantMap &coder) const
{
    if (!m_state.isEmpty())
        coder.insert(QStringLiteral("QVInventoryController"), m_state);
}

void QVInventoryController::restoreStateWithCoder(const QVariantMap &coder)
{
    const auto entry = coder.constFind(QStringLiteral("QVInventoryController"));
    if (entry != coder.constEnd())
        m_state = entry->toMap();
}
