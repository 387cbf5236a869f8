#include "platform/foundation/NotificationCenter.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace platform {

namespace {

struct Observer {
    NotificationCenter::Token token = 0;
    const void *owner = nullptr;
    QString name;
    const void *sender = nullptr;
    NotificationCenter::Callback callback;
    // Cleared on removal so that a post already holding a snapshot skips it.
    std::atomic<bool> alive{true};

    bool matches(const QString &postedName, const void *postedSender) const
    {
        if (!name.isNull() && name != postedName)
            return false;
        return sender == nullptr || sender == postedSender;
    }
};

} // namespace

struct NotificationCenter::Private {
    mutable std::mutex mutex;
    std::vector<std::shared_ptr<Observer>> observers;
    Token nextToken = 1;

    // Removes every observer for which `pred` holds; the caller holds the lock.
    template<typename Pred>
    void removeIf(Pred pred)
    {
        auto it = observers.begin();
        while (it != observers.end()) {
            if (pred(**it)) {
                (*it)->alive.store(false);
                it = observers.erase(it);
            } else {
                ++it;
            }
        }
    }
};

NotificationCenter::NotificationCenter() : d(std::make_unique<Private>()) {}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter &NotificationCenter::defaultCenter()
{
    // Never destroyed: objects that live until the process ends (a document
    // kept in a static, a context destroyed by an exit handler) remove their
    // observers in their destructors, which may run after every other static
    // is gone.
    static NotificationCenter *const center = new NotificationCenter;
    return *center;
}

NotificationCenter::Token NotificationCenter::addObserver(const void *owner, const QString &name,
                                                          const void *sender, Callback callback)
{
    if (!callback)
        return 0;
    auto observer = std::make_shared<Observer>();
    observer->owner = owner;
    observer->name = name;
    observer->sender = sender;
    observer->callback = std::move(callback);
    std::lock_guard<std::mutex> lock(d->mutex);
    observer->token = d->nextToken++;
    d->observers.push_back(observer);
    return observer->token;
}

void NotificationCenter::removeObserver(Token token)
{
    if (token == 0)
        return;
    std::lock_guard<std::mutex> lock(d->mutex);
    d->removeIf([token](const Observer &o) { return o.token == token; });
}

void NotificationCenter::removeObserver(const void *owner)
{
    if (!owner)
        return;
    std::lock_guard<std::mutex> lock(d->mutex);
    d->removeIf([owner](const Observer &o) { return o.owner == owner; });
}

void NotificationCenter::removeObserver(const void *owner, const QString &name, const void *sender)
{
    if (!owner)
        return;
    std::lock_guard<std::mutex> lock(d->mutex);
    d->removeIf([&](const Observer &o) {
        if (o.owner != owner)
            return false;
        if (!name.isNull() && o.name != name)
            return false;
        return sender == nullptr || o.sender == sender;
    });
}

void NotificationCenter::postNotification(const Notification &notification)
{
    std::vector<std::shared_ptr<Observer>> snapshot;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        snapshot.reserve(d->observers.size());
        for (const auto &observer : d->observers) {
            if (observer->matches(notification.name, notification.sender))
                snapshot.push_back(observer);
        }
    }
    // The lock is not held while observers run: they may post, add and remove.
    for (const auto &observer : snapshot) {
        if (observer->alive.load())
            observer->callback(notification);
    }
}

void NotificationCenter::postNotificationName(const QString &name, const void *sender, const QVariantMap &userInfo)
{
    postNotification(Notification{name, sender, userInfo});
}

int NotificationCenter::observerCount() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return static_cast<int>(d->observers.size());
}

} // namespace platform
