#include "screens/clients/QVClientsController.h"

#include "platform/ui/View.h"

QVClientsController::QVClientsController(QObject *parent) : QVController(parent)
{
    setView(new platform::View(QRectF(0, 0, 600, 400)));
}

QVClientsController::~QVClientsController() = default;

QVClientsController *QVClientsController::controllerWithNib()
{
    return new QVClientsController();
}

void QVClientsController::actionNewClient(QObject *)
{
}

void QVClientsController::clean() {}

void QVClientsController::encodeRestorableStateWithCoder(QVariantMap &coder) const
{
    if (!m_state.isEmpty())
        coder.insert(QStringLiteral("QVClientsController"), m_state);
}

void QVClientsController::restoreStateWithCoder(const QVariantMap &coder)
{
    const auto entry = coder.constFind(QStringLiteral("QVClientsController"));
    if (entry != coder.constEnd())
        m_state = entry->toMap();
}
