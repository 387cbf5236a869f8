#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace platform {
class TextField;
}

// The bottom bar's search item: a search field that the current screen's
// list reads its phrase from.
class QVStatusBarSearchButton : public QObject {
    Q_OBJECT
public:
    explicit QVStatusBarSearchButton(QObject *parent = nullptr);
    ~QVStatusBarSearchButton() override;

    // The field (made on first use, owned by the button until a window takes it).
    platform::TextField *searchField();
    QString searchPhrase() const;

private:
    QPointer<platform::TextField> m_searchField;
};
