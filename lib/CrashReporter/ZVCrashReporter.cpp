#include "lib/CrashReporter/ZVCrashReporter.h"

ZVCrashReporter *ZVCrashReporter::sharedInstance()
{
    static ZVCrashReporter reporter;
    return &reporter;
}

void ZVCrashReporter::appFinishLaunching() {}

void ZVCrashReporter::appTerminate() {}
