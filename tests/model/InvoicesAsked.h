#pragma once

// What a thread did for the numbers of new invoices: the invoices it
// fetched or asked for their number; and how many readings of a file's
// numbers ended (on any thread, so kept statically: a reading may end after
// the test that started it).

#include "model/QVInvoiceNumbersInUse.h"
#include "platform/store/Context.h"
#include "platform/store/EntityDescription.h"

#include <QThread>

#include <atomic>

namespace invoicesasked {

inline qsizetype &asked()
{
    static qsizetype invoices = 0;
    return invoices;
}

inline std::atomic<int> &readings()
{
    static std::atomic<int> ended{0};
    return ended;
}

// Counts from now on what the calling thread asks.
inline void install()
{
    const QThread *asking = QThread::currentThread();
    platform::Context::setFetchedHookForTesting(
        [asking](const platform::Context *, const platform::EntityDescription *entity, qsizetype objects) {
            if (QThread::currentThread() == asking && entity && entity->name() == u"Invoice")
                asked() += objects;
        });
    QVInvoiceNumbersInUse::setInvoicesAskedHookForTesting([](qsizetype invoices) { asked() += invoices; });
    QVInvoiceNumbersInUse::setFileReadHookForTesting([](bool) { ++readings(); });
}

inline void remove()
{
    platform::Context::setFetchedHookForTesting({});
    QVInvoiceNumbersInUse::setInvoicesAskedHookForTesting({});
    QVInvoiceNumbersInUse::setFileReadHookForTesting({});
}

} // namespace invoicesasked
