#pragma once

// Reports crashes of earlier runs. The reporting window and the upload are
// not built yet.
class ZVCrashReporter {
public:
    static ZVCrashReporter *sharedInstance();

    // At start-up: offers the crash logs of runs that did not end normally.
    void appFinishLaunching();
    // At a normal quit: records that the run ended normally.
    void appTerminate();

private:
    ZVCrashReporter() = default;
};
