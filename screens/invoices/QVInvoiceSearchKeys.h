#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class QVInvoice;

namespace platform {
class AttributeDescription;
class Context;
class EntityDescription;
class ManagedObject;
class RelationshipDescription;
} // namespace platform

// The texts the invoices search looks in (number, the client's shown name,
// purchase order), folded as the search folds them (case and diacritics),
// kept per invoice between searches. An invoice's texts are read again
// after the context reports a change of the invoice, and all of them after a
// change of a client; while the context has changes it has not reported yet,
// nothing kept is used, so a search never sees an old text.
class QVInvoiceSearchKeys {
public:
    struct Keys {
        // None where the search finds no text to look in.
        std::optional<QString> identification;
        std::optional<QString> clientName;
        std::optional<QString> purchaseOrder;
    };

    QVInvoiceSearchKeys() = default;
    ~QVInvoiceSearchKeys();
    QVInvoiceSearchKeys(const QVInvoiceSearchKeys &) = delete;
    QVInvoiceSearchKeys &operator=(const QVInvoiceSearchKeys &) = delete;

    // The texts of the invoice as they are now.
    Keys keysOf(const QVInvoice *invoice);
    // The kept texts of an invoice of the context isCurrentFor just said
    // yes to, read now when none are kept.
    const Keys &keptKeysOf(const QVInvoice *invoice);
    // Goes up whenever kept texts are dropped or cannot be trusted, so a
    // result found before may be narrowed only while it stays the same.
    quint64 generation() const { return m_generation; }
    // Whether the texts of every invoice are the ones stored now (no change
    // unreported), so that a result found now stays right until generation()
    // moves.
    bool isCurrentFor(platform::Context *context);

    // Room for the texts of that many invoices.
    void reserve(qsizetype invoices) { m_keys.reserve(invoices); }
    // The texts read afresh, without keeping them.
    static Keys readKeys(const QVInvoice *invoice);
    // The folding of the search's comparisons.
    static QString fold(const QString &text);
    // Told, on the thread freeing them, of the kept texts let go of (their
    // invoices' number), for tests.
    static void setKeysFreedHookForTesting(std::function<void(qsizetype invoices)> hook);

private:
    static constexpr qsizetype FreedMeanwhileFrom = 1024;
    void follow(platform::Context *context);
    void forgetAll();
    // readKeys, with each client's name folded once while it is kept.
    Keys readKeysToKeep(const QVInvoice *invoice);
    static std::optional<QString> textOf(const QVariant &value);

    platform::Context *m_context = nullptr;
    quint64 m_observer = 0;
    // The context's change serial when it last reported its changes.
    quint64 m_reportedSerial = 0;
    quint64 m_generation = 0;
    QHash<const QVInvoice *, Keys> m_keys;
    QHash<const platform::ManagedObject *, std::optional<QString>> m_clientNames;
    // The invoices and clients read while inserted and not saved yet.
    QSet<platform::ManagedObject *> m_unsaved;
    // The descriptions the texts are read by, for the entity of the last
    // invoice read.
    const platform::EntityDescription *m_entity = nullptr;
    const platform::AttributeDescription *m_identification = nullptr;
    const platform::AttributeDescription *m_purchaseOrder = nullptr;
    const platform::RelationshipDescription *m_client = nullptr;
};
