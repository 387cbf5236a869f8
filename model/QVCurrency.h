/*
 * Declares typed access to a currency's stored values and its clients. Rate and flags are
 * optional, which lets a caller tell a value that was not set from zero or false.
 */
#pragma once

#include "model/QVObject.h"

#include "platform/foundation/Decimal.h"

#include <QList>
#include <QString>
#include <optional>

class QVClient;

// A currency of the document, by its ISO 4217 code; exactly one is the
// document's default.
class QVCurrency : public QVObject {
public:
    QVCurrency();

    QString code() const;
    void setCode(const QString &code);
    QString title() const;
    void setTitle(const QString &title);
    // Test for a value before use; an empty optional is not a rate of zero.
    std::optional<platform::Decimal> rate() const;
    void setRate(const std::optional<platform::Decimal> &rate);
    std::optional<bool> isDefault() const;
    void setIsDefault(const std::optional<bool> &isDefault);
    std::optional<bool> automaticallyDownload() const;
    void setAutomaticallyDownload(const std::optional<bool> &automaticallyDownload);

    void addClientRelationship(QVClient *client);
    void removeClientRelationship(QVClient *client);
    QList<QVClient *> clientsRelationships() const;
};
