#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "model/QVDecimalNumberBehavior.h"
#include "platform/foundation/Decimal.h"

class QVClient;
class QVCurrency;
class QVInvoice;

namespace platform {
class Context;
class EntityDescription;
class ManagedObject;
} // namespace platform

// Sums of invoice totals in one currency, each total converted and rounded
// as the invoice does it. An invoice in a currency without a stored rate to
// the sum's currency is left out and counted by its currency's code.
//
// Each invoice's converted total is kept from one sum to the next, so that a
// list that changes keystroke by keystroke sums kept numbers. What is kept
// belongs to one document's context, and only for as long as nothing in it
// could differ: a change the context records of an invoice (undo, redo and
// another program's commit followed included) drops that invoice's; a
// change of what converts them (a client, a currency, a rate, the
// preferences), a change the context cannot name (a rollback), a save of
// another context of the process (a rate fetched afterwards may be its) and
// another currency drop all of it. The sums are the same, to the last
// digit, as those of a fresh instance.
class QVConvertedTotals {
public:
    QVConvertedTotals() = default;
    QVConvertedTotals(const QVConvertedTotals &) = delete;
    QVConvertedTotals &operator=(const QVConvertedTotals &) = delete;

    platform::Decimal sum(const QList<QVInvoice *> &invoices, QVCurrency *currency,
                          QMap<QString, int> *leftOut = nullptr);
    // The same for store values that hold invoices; other values count
    // nothing. `shown` is mostly a part of `all` in all's order (what a
    // search leaves of a list): the totals are then kept by position in
    // `all`, so the sum touches neither the invoices nor a table of them.
    // Any other `shown` is summed as well, only more slowly.
    platform::Decimal sum(const QVariantList &shown, const QVariantList &all, QVCurrency *currency,
                          QMap<QString, int> *leftOut = nullptr);
    // Converts the totals of up to `count` more invoices of `all` ahead of
    // its sums (keeping them by position, as sum does); true when nothing
    // is left to convert or nothing can be kept.
    bool prepare(const QVariantList &all, QVCurrency *currency, qsizetype count);

    // Starts reading the stored total and client of every invoice of the
    // context on a thread of its own, as a document opens: the first sum of
    // a long list takes that reading (waiting for what is left of it) in
    // place of reading the whole table itself, which took a quarter of the
    // first list's building. It holds for the context as it is now: a
    // change or a save before the sum leaves it unused. One at a time, the
    // latest in place of an earlier one.
    static void readStoredTotalsMeanwhile(platform::Context *context);
    // Whether the reading started for the context is still to be taken.
    static bool storedTotalsUnderWay(const platform::Context *context);
    // Waits until the reading started is done (not taken).
    static void waitForStoredTotalsRead();
    // The same reading, done now on the calling thread through `context`
    // itself: the thread reading the file again reads it through the
    // context the window is to take. With it the whole sums of `lists` (as
    // the window is to show them) are worked out there in the document's
    // default currency, so that the window's thread takes the figures and
    // sums nothing. Null when it could not be read.
    static std::shared_ptr<const void> readStoredTotalsThrough(platform::Context *context,
                                                               const QList<QVariantList> &lists = {});
    // What readStoredTotalsThrough read serves the context's first sum, as
    // a reading started meanwhile does, once the context is on show (and as
    // long as it is as it was when read); a list summed there is not summed
    // again, as long as the context is as it was when summed.
    static void takeStoredTotalsReadThrough(std::shared_ptr<const void> read);
    // The reading started for the context is dropped (its document closes);
    // one under way is waited for, as it reads the context's file.
    static void forgetStoredTotalsRead(const platform::Context *context);
    // How many invoices' shares were worked out, for tests.
    static quint64 sharesWorkedOutForTesting();
    // Told, on the thread summing, of every invoice whose share is worked
    // out or added to a sum of a list, for tests.
    static void setSummedHookForTesting(std::function<void(qsizetype invoices)> hook);

private:
    // One invoice's share of a sum.
    struct Share {
        enum Kind : unsigned char { Unread, None, Counted, LeftOut };
        Kind kind = Unread;
        // The code of a left-out invoice's currency, by its place in m_codes.
        int code = -1;
        platform::Decimal total;
    };
    // The rates and the default currency looked up while converting, each
    // once.
    struct Conversion {
        QVCurrency *currency = nullptr;
        QVDecimalNumberBehavior behavior;
        QHash<QVCurrency *, std::optional<platform::Decimal>> factors;
        platform::Context *defaultContext = nullptr;
        QVCurrency *defaultCurrency = nullptr;
        QStringList codes;
        explicit Conversion(QVCurrency *currency);
        Share shareOf(const QVInvoice *invoice);
        Share shareOf(platform::Context *context, platform::Decimal total, QVClient *client);
        // With `own` the invoice's currency; none for the document's default.
        Share shareInCurrency(platform::Context *context, platform::Decimal total, QVCurrency *own);
    };
    // Sums shares, counting the left-out ones by code.
    class Adder;

    // The kept share of an invoice of the context kept for; read now when
    // none is kept.
    const Share &keptShareOf(const platform::ManagedObject *object);
    // Whether what is kept may serve the context and currency; forgets it
    // all when not, and starts keeping for them.
    bool keepFor(platform::Context *context, QVCurrency *currency);
    // Forgets the shares of the invoices changed since m_changeSerial;
    // false when a change may touch every share.
    bool forgetChangedShares();

    // The share of the object kept at a position of m_all; null when it
    // cannot be kept.
    const Share *keptShareAt(qsizetype position, const platform::ManagedObject *object);
    // Whose file a reading of stored totals is, as it was: the context's
    // (and its store's, should another context come to have the same
    // address), the entity's, the commits of the process, the context's
    // changes and the other programs' commits it has seen. A reading taken
    // on another connection serves the context only while all of them are
    // as they were and the context still reads the file as it is.
    struct StoredState {
        platform::Context *context = nullptr;
        QString store;
        const platform::EntityDescription *entity = nullptr;
        quint64 commits = 0;
        quint64 changeSerial = 0;
        quint64 outsideCommits = 0;
        bool operator==(const StoredState &other) const = default;
        static StoredState of(platform::Context *context, const platform::EntityDescription *entity);
    };
    // The stored total and client of every invoice of a table, by key.
    struct StoredTotals {
        struct Row {
            qint64 key = 0;
            platform::Decimal total;
            qint64 client = 0; // 0: none
        };
        StoredState state;
        std::vector<Row> rows;
        // The stored currency of every client (0: none, the document's
        // default), read with the rows: read on the window's thread as the
        // header summed, they held it up.
        QHash<qint64, qint64> clientCurrencies;
        bool clientCurrenciesRead = false;
    };
    // The reading readStoredTotalsMeanwhile started (null rows: it failed).
    struct StoredTotalsRead {
        StoredState state;
        std::shared_future<std::shared_ptr<const StoredTotals>> rows;
    };
    // Main thread only, like the sums.
    static std::optional<StoredTotalsRead> &storedTotalsRead();
    std::shared_ptr<const StoredTotals> storedTotals(const platform::EntityDescription *entity);
    // The reading readStoredTotalsMeanwhile started, if it holds for
    // `state`; it is used up.
    static std::shared_ptr<const StoredTotals> takeStoredTotalsRead(const StoredState &state);
    // The rows of its entity's table through `context`, in key order, into
    // `read`; false when they could not be read.
    static bool readStoredRows(platform::Context *context, StoredTotals &read);
    // What the thread reading the file again read and summed.
    struct ReadThrough;
    // The sums readStoredTotalsThrough worked out, for the context as it
    // was then; each is taken by the first sum of its list. Main thread only.
    struct SumsWorkedOut {
        StoredState state;
        std::vector<std::shared_ptr<QVConvertedTotals>> sums;
    };
    static std::optional<SumsWorkedOut> &sumsWorkedOut();
    // Sums the whole of `all` with the stored totals given (on the thread
    // reading the file again).
    void sumWhole(platform::Context *context, QVCurrency *currency, const QVariantList &all,
                  std::shared_ptr<const StoredTotals> stored);
    // Starts keeping `list` by position; with `takeWorkedOut`, it takes
    // the shares and sum worked out ahead for it, when they hold.
    void startList(const QVariantList &list, bool takeWorkedOut);
    bool takeSumWorkedOut();
    // Reads the shares of the invoices of m_all that are not loaded yet
    // from the store in one pass, when there are many: loading each would
    // cost far more than its share. Once per m_all.
    void readStoredShares();
    static constexpr qsizetype StoredReadFrom = 256;
    // Sums `shown` by positions in m_all; false when `shown` is no part of it.
    bool sumByPosition(const QVariantList &shown, Adder &adder);
    template <typename Invoices, typename ObjectOf>
    platform::Decimal sumOf(const Invoices &invoices, ObjectOf objectOf, QVCurrency *currency,
                            QMap<QString, int> *leftOut);
    static platform::Context *contextOf(const QVariantList &invoices);
    static bool holdsTheSameObjects(const QVariantList &one, const QVariantList &other);
    static void addLeftOut(const QMap<QString, int> &counted, QMap<QString, int> *leftOut);

    platform::Context *m_context = nullptr;
    QVCurrency *m_currency = nullptr;
    quint64 m_changeSerial = 0;
    // The saves of the process made by other contexts than m_context.
    quint64 m_otherCommits = 0;
    std::optional<Conversion> m_conversion;
    QHash<const platform::ManagedObject *, Share> m_shares;
    // A list summed by position, and its invoices' shares position by
    // position.
    QVariantList m_all;
    QList<Share> m_allShares;
    // How far prepare got in m_all.
    qsizetype m_prepared = 0;
    // Whether readStoredShares ran for m_all, and what it read.
    bool m_storedRead = false;
    std::shared_ptr<const StoredTotals> m_stored;
    // The sum of all of m_all, once summed, and what it left out.
    std::optional<platform::Decimal> m_allSum;
    QMap<QString, int> m_allLeftOut;
};
