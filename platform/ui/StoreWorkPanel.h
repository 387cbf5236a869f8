#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace platform {

// Runs a piece of the store's work that may take seconds (the full check of
// a copy) on a thread of its own, while the application's windows go on
// drawing and answering; a panel saying what is under way, with a bar that
// moves, comes up once the work has taken longer than a moment. The work
// touches nothing of the caller's but what it was given: the event loop
// runs meanwhile, so the caller may find its document gone afterwards.
class StoreWorkPanel {
public:
    // Told how far the work has come (0 to 1) from the work's thread;
    // none to say the work cannot tell, and the bar then moves as a busy one.
    using Progress = std::function<void(double fraction)>;
    static bool run(const QString &label, const std::function<bool(const Progress &progress)> &work);
    // Asks `tryAgain` every so often until it answers true, for at most
    // `limitMs` (a negative limit: until the answer or Cancel, however long
    // that takes), while the windows go on drawing; a panel saying what is
    // waited for, with Cancel, comes up once the wait has taken longer than
    // a moment. False when the wait ended without the answer (the time was
    // up, or Cancel).
    static bool waitFor(const QString &label, const std::function<bool()> &tryAgain, int limitMs);
    // Keys typed while a panel of run or waitFor is up (but the Escape that
    // cancels a wait) go, once it has gone, to whatever has the keyboard
    // then, in the order typed. Work that fills the window
    // again after the panel (a file read again) holds them until then, in
    // nested pairs: the last end of a hold hands them on.
    static void holdKeysTypedMeanwhile();
    static void handOnKeysTypedMeanwhile();
    // The panel of run or waitFor in front now (the innermost of nested
    // ones), once it shows; none otherwise. While one shows, the other
    // windows take no input: it stands for a modal panel.
    static QWidget *shownPanel();
    // Runs first on the work's thread of every run from now on, so that a
    // test can hold the work back and watch the window meanwhile; none by
    // default.
    static void setWorkGateForTesting(std::function<void()> gate);
};

} // namespace platform
