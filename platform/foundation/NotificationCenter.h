#pragma once

#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

// A synchronous notification centre: a post delivers the notification to every
// matching observer on the posting thread before it returns.
//
// Observers are matched by name (a null name matches every name) and by
// sender (a null sender matches every sender). Senders and owners are opaque
// addresses: the centre never dereferences them, it only compares them.
//
// Registration and removal are thread-safe. Delivery works on a snapshot of
// the matching observers taken when the post starts; an observer removed
// during delivery (by an earlier observer of the same post, or by another
// thread before its turn) is not called any more, and an observer added during
// delivery first hears the next post.
class NotificationCenter {
public:
    struct Notification {
        QString name;
        const void *sender = nullptr;
        QVariantMap userInfo;
    };

    using Callback = std::function<void(const Notification &)>;
    // Identifies one registration; 0 is never handed out.
    using Token = std::uint64_t;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter &) = delete;
    NotificationCenter &operator=(const NotificationCenter &) = delete;

    // The process-wide centre; it lives until the process ends, so that the
    // destructors of other statics may still remove their observers.
    static NotificationCenter &defaultCenter();

    // Registers `callback` for notifications called `name` (null: all) from
    // `sender` (null: any). `owner` groups registrations so that an object can
    // remove all of its observers at once before it goes away.
    Token addObserver(const void *owner, const QString &name, const void *sender, Callback callback);
    Token addObserver(const QString &name, const void *sender, Callback callback)
    {
        return addObserver(nullptr, name, sender, std::move(callback));
    }

    void removeObserver(Token token);
    // Every registration of `owner`.
    void removeObserver(const void *owner);
    // The registrations of `owner` for `name` (null: all names) and `sender`
    // (null: all senders).
    void removeObserver(const void *owner, const QString &name, const void *sender);

    void postNotification(const Notification &notification);
    void postNotificationName(const QString &name, const void *sender = nullptr,
                              const QVariantMap &userInfo = QVariantMap());

    // The number of live registrations (for tests and diagnostics).
    int observerCount() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

using Notification = NotificationCenter::Notification;

} // namespace platform
