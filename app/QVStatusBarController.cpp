#include "app/QVStatusBarController.h"

#include "app/QVStatusBarSearchButton.h"
#include "platform/ui/TextField.h"

QVStatusBarController::QVStatusBarController(QObject *parent)
    : QObject(parent), m_searchButton(std::make_unique<QVStatusBarSearchButton>())
{
}

QVStatusBarController::~QVStatusBarController() = default;

void QVStatusBarController::encodeRestorableStateWithCoder(QVariantMap &coder) const
{
    coder.insert(QStringLiteral("QVStatusBarController"), m_searchButton->searchPhrase());
}

void QVStatusBarController::restoreStateWithCoder(const QVariantMap &coder)
{
    const auto entry = coder.constFind(QStringLiteral("QVStatusBarController"));
    if (entry != coder.constEnd() && entry->typeId() == QMetaType::QString)
        m_searchButton->searchField()->setStringValue(entry->toString());
}
