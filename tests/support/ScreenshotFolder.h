// Where the tests keep the pictures they take, for a look: the folder
// BILLWRIGHT_SCREENSHOTS names, else the run's own temporary folder (the
// build folder may be another user's).
#pragma once

#include <QDir>
#include <QString>

namespace testsupport {

class ScreenshotFolder {
public:
    static QString filePath(const QString &name)
    {
        const QString folder = qEnvironmentVariableIsEmpty("BILLWRIGHT_SCREENSHOTS")
                                   ? QDir::tempPath()
                                   : qEnvironmentVariable("BILLWRIGHT_SCREENSHOTS");
        return QDir(folder).filePath(name);
    }
};

} // namespace testsupport
