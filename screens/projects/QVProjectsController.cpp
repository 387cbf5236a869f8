#include "screens/projects/QVProjectsController.h"

#include "platform/ui/View.h"

QVProjectsController::QVProjectsController(QObject *parent) : QVController(parent)
{
    setView(new platform::View(QRectF(0, 0, 600, 400)));
}

QVProjectsController::~QVProjectsController() = default;

QVProjectsController *QVProjectsController::controllerWithNib()
{
    return new QVProjectsController();
}

void QVProjectsController::actionNewProject(QObject *)
{
}

void QVProjectsController::actionRemoveProject(QObject *)
{
}

void QVProjectsController::actionDuplicateProject(QObject *)
{
}

void QVProjectsController::setProject(QVProject *)
{
}

void QVProjectsController::setClient(QVClient *)
{
}

void QVProjectsController::clean() {}

void QVProjectsController::encodeRestorableStateWithCoder(QVariantMap &coder) const
{
    if (!m_state.isEmpty())
        coder.insert(QStringLiteral("QVProjectsController"), m_state);
}

void QVProjectsController::restoreStateWithCoder(const QVariantMap &coder)
{
    const auto entry = coder.constFind(QStringLiteral("QVProjectsController"));
    if (entry != coder.constEnd())
        m_state = entry->toMap();
}
