/*
 * Loads the printer module on the first request and keeps the outcome, so a failed load is not
 * tried again while the program runs.
 */
#include "platform/printing/PrinterModule.h"

#include "platform/foundation/ProgramModule.h"
#include "platform/printing/PrinterCalls.h"

namespace platform {

const PrinterCalls *PrinterModule::calls(QString *error)
{
    // Printing runs on the main thread alone, like the views it draws.
    static bool tried = false;
    static ProgramModule::Loaded loaded;
    if (!tried) {
        tried = true;
        loaded = ProgramModule::load(ModuleFileName, "billwright_printer_calls", QStringLiteral("printer"),
                                     [](const void *answer) {
                                         const auto *calls = static_cast<const PrinterCalls *>(answer);
                                         // The version is compared first: with another version,
                                         // the fields after it may not be laid out as declared
                                         // here.
                                         return calls->version == PrinterCalls::CurrentVersion
                                             && calls->minimumMargins && calls->print;
                                     });
    }
    // Filled on later calls too, from the one attempt's stored result.
    if (error)
        *error = loaded.error;
    return static_cast<const PrinterCalls *>(loaded.answer);
}

} // namespace platform
