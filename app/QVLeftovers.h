#pragma once

#include <QString>

// What runs of the application that were killed left behind: the partial
// copies of documents beside the targets of Save As and Save To (see
// platform::CopiesUnderWay) and, in the private temporary folders of their
// processes, the files of new documents never saved under a name, the
// partial copies made of those, and the temporary copies of stock and older
// stores. What was handed to other programs stays in those folders (a mail
// program may read an attachment late); their sweep takes it after a week.
class QVLeftovers {
public:
    QVLeftovers() = delete;

    // Removes them; answers how many files went.
    static int removeLeftoversOfEndedRuns();
    // The same on a thread of its own: the launch does not wait for the
    // reading of the temporary folder, and an exit meanwhile waits for it.
    static void removeInBackground();
    // Whether a file of that name in a run's private folder is one the run
    // worked on, worth nothing once the run has ended.
    static bool isWorkingFileName(const QString &name);
};
