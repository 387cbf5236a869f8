// Every test program runs with a GUI application object on the offscreen
// platform, in en_US and a fixed time zone, so that results never depend on
// the machine that runs them.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/foundation/Locale.h"

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // CTest runs programs side by side: each gets a temporary folder of its
    // own, so that a test counting or sweeping temporary files sees only its own.
    QTemporaryDir temporaryFolder;
    if (temporaryFolder.isValid())
        qputenv("TMPDIR", QFile::encodeName(temporaryFolder.path()));
    if (qEnvironmentVariableIsEmpty("BILLWRIGHT_RESOURCES"))
        qputenv("BILLWRIGHT_RESOURCES", BILLWRIGHT_TEST_RESOURCES);
    platform::Locale::setCurrent(QStringLiteral("en_US"));
    platform::Locale::setTimeZoneId(QStringLiteral("Europe/Berlin"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
