#include "platform/foundation/ProgramModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace platform {

ProgramModule::Loaded ProgramModule::load(const char *fileName, const char *entryPoint, const QString &kind,
                                          const std::function<bool(const void *answer)> &valid)
{
    Loaded loaded;
    const QString path = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/billwright/")
                                         + QLatin1String(fileName));
    // The object goes at the end of the call, the library it loaded stays
    // in memory for good: only unload() would take it out.
    QLibrary library(path);
    using Entry = const void *(*)();
    const auto entry = reinterpret_cast<Entry>(library.resolve(entryPoint));
    if (!entry) {
        loaded.error = QStringLiteral("The %1 module could not be loaded: %2").arg(kind, library.errorString());
        return loaded;
    }
    const void *answer = entry();
    if (!answer || !valid(answer)) {
        loaded.error = QStringLiteral("The %1 module at %2 belongs to another build.").arg(kind, path);
        return loaded;
    }
    // What the module made lives until the end, as the library does.
    loaded.answer = answer;
    return loaded;
}

} // namespace platform
