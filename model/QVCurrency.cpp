/*
 * Reads and writes a currency's stored values by key through QVValueAccess, so the object holds no
 * copies of them in members. The key constants must match the attribute and relationship names of
 * the model. Clients are reached through the generic related-object calls of the base class and
 * cast to their own type on the way out.
 */
#include "model/QVCurrency.h"

#include "model/QVClient.h"
#include "model/QVValueAccess.h"

using platform::Decimal;

namespace {
const QString kCode = QStringLiteral("code");
const QString kTitle = QStringLiteral("title");
const QString kRate = QStringLiteral("rate");
const QString kIsDefault = QStringLiteral("isDefault");
const QString kAutomaticallyDownload = QStringLiteral("automaticallyDownload");
const QString kClients = QStringLiteral("clients");
} // namespace

QVCurrency::QVCurrency() = default;

QString QVCurrency::code() const { return QVValueAccess::string(this, kCode); }
void QVCurrency::setCode(const QString &code) { QVValueAccess::setString(this, kCode, code); }
QString QVCurrency::title() const { return QVValueAccess::string(this, kTitle); }
void QVCurrency::setTitle(const QString &title) { QVValueAccess::setString(this, kTitle, title); }
std::optional<Decimal> QVCurrency::rate() const { return QVValueAccess::decimal(this, kRate); }
void QVCurrency::setRate(const std::optional<Decimal> &rate) { QVValueAccess::setDecimal(this, kRate, rate); }
std::optional<bool> QVCurrency::isDefault() const { return QVValueAccess::boolean(this, kIsDefault); }
void QVCurrency::setIsDefault(const std::optional<bool> &isDefault) { QVValueAccess::setBoolean(this, kIsDefault, isDefault); }
std::optional<bool> QVCurrency::automaticallyDownload() const
{
    return QVValueAccess::boolean(this, kAutomaticallyDownload);
}
void QVCurrency::setAutomaticallyDownload(const std::optional<bool> &automaticallyDownload)
{
    QVValueAccess::setBoolean(this, kAutomaticallyDownload, automaticallyDownload);
}

// A null client is ignored, here and in the removal, so callers need not test for it.
void QVCurrency::addClientRelationship(QVClient *client)
{
    if (client)
        addRelatedObject(client, kClients);
}

void QVCurrency::removeClientRelationship(QVClient *client)
{
    if (client)
        removeRelatedObject(client, kClients);
}

QList<QVClient *> QVCurrency::clientsRelationships() const
{
    QList<QVClient *> clients;
    for (platform::ManagedObject *object : relatedObjects(kClients)) {
        // Objects of another class are left out, so the list holds no null pointers and can be
        // shorter than the relationship.
        if (auto *client = dynamic_cast<QVClient *>(object))
            clients.append(client);
    }
    return clients;
}
