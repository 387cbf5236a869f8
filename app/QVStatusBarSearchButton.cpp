#include "app/QVStatusBarSearchButton.h"

#include "platform/ui/TextField.h"

QVStatusBarSearchButton::QVStatusBarSearchButton(QObject *parent) : QObject(parent) {}

QVStatusBarSearchButton::~QVStatusBarSearchButton()
{
    if (m_searchField && !m_searchField->parentWidget())
        delete m_searchField.data();
}

platform::TextField *QVStatusBarSearchButton::searchField()
{
    if (!m_searchField)
        m_searchField = new platform::TextField(QRectF(0, 0, 160, 22));
    return m_searchField.data();
}

QString QVStatusBarSearchButton::searchPhrase() const
{
    return m_searchField ? m_searchField->stringValue() : QString();
}
