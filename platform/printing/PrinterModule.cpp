#include "platform/printing/PrinterModule.h"

#include "platform/printing/PrinterCalls.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace platform {

namespace {

struct Loaded {
    const PrinterCalls *calls = nullptr;
    QString error;
};

Loaded load()
{
    Loaded loaded;
    // Only the module of this build, beside the program: never one found on
    // a search path.
    const QString path = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/billwright/")
                                         + QLatin1String(PrinterModule::ModuleFileName));
    auto *library = new QLibrary(path);
    using Entry = const PrinterCalls *(*)();
    const auto entry = reinterpret_cast<Entry>(library->resolve("billwright_printer_calls"));
    if (!entry) {
        loaded.error = QStringLiteral("The printer module could not be loaded: %1").arg(library->errorString());
        delete library;
        return loaded;
    }
    const PrinterCalls *calls = entry();
    if (!calls || calls->version != PrinterCalls::CurrentVersion || !calls->minimumMargins || !calls->print) {
        loaded.error = QStringLiteral("The printer module at %1 belongs to another build.").arg(path);
        return loaded;
    }
    // Loaded for good: the printers Qt found stay known until the end.
    loaded.calls = calls;
    return loaded;
}

} // namespace

const PrinterCalls *PrinterModule::calls(QString *error)
{
    // Printing runs on the main thread alone, like the views it draws.
    static bool tried = false;
    static Loaded loaded;
    if (!tried) {
        tried = true;
        loaded = load();
    }
    if (error)
        *error = loaded.error;
    return loaded.calls;
}

} // namespace platform
