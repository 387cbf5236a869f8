#pragma once

#include "platform/ui/Application.h"

namespace platform {

// What the application tells its delegate about launching, reopening and
// quitting. Every hook has the answer the application gives without a delegate.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual void applicationDidFinishLaunching() {}
    // Whether to make an untitled document when nothing else opens.
    virtual bool applicationShouldOpenUntitledFile(Application *) { return false; }
    virtual bool applicationShouldTerminateAfterLastWindowClosed(Application *) { return false; }
    virtual Application::TerminateReply applicationShouldTerminate(Application *) { return Application::TerminateNow; }
    // True lets the application do its own reopening (bring a window front).
    virtual bool applicationShouldHandleReopen(Application *, bool /*hasVisibleWindows*/) { return true; }
    // An opening of the user's (a file named, chosen, restored, or the
    // repaired copy of a damaged one) ended without a document: failed,
    // refused or cancelled. What is left on the screen may be nothing.
    virtual void applicationDidEndOpeningWithoutDocument(Application *) {}
    virtual void applicationWillEncodeRestorableState(Application *) {}
    virtual void applicationDidDecodeRestorableState(Application *) {}
};

} // namespace platform
