#include "app/QVGroupsController.h"

#include "app/QVController.h"
#include "app/QVDocument.h"

QVGroupsController::QVGroupsController(QObject *parent) : QObject(parent) {}

QVGroupsController::~QVGroupsController() = default;

QVDocument *QVGroupsController::document() const
{
    return qobject_cast<QVDocument *>(m_document.data());
}

void QVGroupsController::setDocument(QVDocument *document)
{
    m_document = document;
}

void QVGroupsController::reload() {}

void QVGroupsController::refresh() {}

void QVGroupsController::nullifyDelegates() {}

void QVGroupsController::encodeRestorableStateWithCoder(QVariantMap &coder) const
{
    if (!m_state.isEmpty())
        coder.insert(QStringLiteral("QVGroupsController"), m_state);
}

void QVGroupsController::restoreStateWithCoder(const QVariantMap &coder)
{
    const auto entry = coder.constFind(QStringLiteral("QVGroupsController"));
    if (entry != coder.constEnd())
        m_state = entry->toMap();
}
