#include "platform/services/Network.h"

#include "platform/services/NetworkCalls.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QMutex>

namespace platform {

namespace {

struct Loaded {
    const NetworkCalls *calls = nullptr;
    QString error;
};

Loaded load()
{
    Loaded loaded;
    // Only the module of this build, beside the program: never one found on
    // a search path.
    const QString path = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/billwright/")
                                         + QLatin1String(Network::ModuleFileName));
    auto *library = new QLibrary(path);
    using Entry = const NetworkCalls *(*)();
    const auto entry = reinterpret_cast<Entry>(library->resolve("billwright_network_calls"));
    if (!entry) {
        loaded.error = QStringLiteral("The network module could not be loaded: %1").arg(library->errorString());
        delete library;
        return loaded;
    }
    const NetworkCalls *calls = entry();
    if (!calls || calls->version != NetworkCalls::CurrentVersion || !calls->get || !calls->post || !calls->cancel) {
        loaded.error = QStringLiteral("The network module at %1 belongs to another build.").arg(path);
        return loaded;
    }
    // Loaded for good: what it made lives until the program ends.
    loaded.calls = calls;
    return loaded;
}

} // namespace

const NetworkCalls *Network::calls(QString *error)
{
    static QMutex lock;
    static bool tried = false;
    static Loaded loaded;
    QMutexLocker locker(&lock);
    if (!tried) {
        tried = true;
        loaded = load();
    }
    if (error)
        *error = loaded.error;
    return loaded.calls;
}

} // namespace platform
