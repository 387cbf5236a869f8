#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace platform {

// A notification handed to an action as its sender without being posted: a
// name and the object it is about. Made on the stack for the one call.
class NotificationObject : public QObject {
    Q_OBJECT
public:
    NotificationObject(const QString &name, QObject *object);
    ~NotificationObject() override;

    QString name() const { return m_name; }
    QObject *object() const { return m_object.data(); }

private:
    QString m_name;
    QPointer<QObject> m_object;
};

} // namespace platform
