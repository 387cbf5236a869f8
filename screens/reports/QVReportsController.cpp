#include "screens/reports/QVReportsController.h"

#include "platform/ui/MenuItem.h"
#include "platform/ui/View.h"

QVReportsController::QVReportsController(QObject *parent) : QVController(parent)
{
    setView(new platform::View(QRectF(0, 0, 600, 400)));
}

QVReportsController::~QVReportsController() = default;

QVReportsController *QVReportsController::controllerWithNib()
{
    return new QVReportsController();
}

void QVReportsController::printAction(QObject *)
{
}

bool QVReportsController::validateMenuItem(platform::MenuItem *item)
{
    if (!item)
        return false;
    // The report prints and exports; every other command is another screen's.
    const int tag = item->tag();
    return tag == 6010 || tag == 6011 || tag == 3131;
}

void QVReportsController::clean() {}

void QVReportsController::encodeRestorableStateWithCoder(QVariantMap &coder) const
{
    if (!m_state.isEmpty())
        coder.insert(QStringLiteral("QVReportsController"), m_state);
}

void QVReportsController::restoreStateWithCoder(const QVariantMap &coder)
{
    const auto entry = coder.constFind(QStringLiteral("QVReportsController"));
    if (entry != coder.constEnd())
        m_state = entry->toMap();
}
