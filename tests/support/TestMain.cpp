// Every test program runs with a GUI application object on the offscreen
// platform, with temporary and cache folders of its own, in en_US and one
// time zone for Qt's local time and our formatters alike: the zone TZ names
// (CTest runs the programs under more than one), else Europe/Berlin. The
// tests hold in any zone.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <ctime>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/foundation/Locale.h"

// A test program whose tests need more of the offscreen platform than its
// one screen (a window moved to another screen) defines this: the platform's
// configuration (its screens, as Qt's offscreen plugin reads them) in JSON.
extern "C" const char *billwrightOffscreenConfiguration() __attribute__((weak));

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // CTest runs programs side by side: each gets a temporary folder of its
    // own, so that a test counting or sweeping temporary files sees only its own.
    QTemporaryDir temporaryFolder;
    if (temporaryFolder.isValid()) {
        qputenv("TMPDIR", QFile::encodeName(temporaryFolder.path()));
        // What the application keeps in the user's folders, too: settings
        // one program's tests write (a rate server's address) must never
        // reach another program's running beside it, nor the user's own.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(temporaryFolder.path() + QStringLiteral("/cache")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(temporaryFolder.path() + QStringLiteral("/config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(temporaryFolder.path() + QStringLiteral("/data")));
        qputenv("XDG_STATE_HOME", QFile::encodeName(temporaryFolder.path() + QStringLiteral("/state")));
        if (billwrightOffscreenConfiguration) {
            QFile configuration(temporaryFolder.filePath(QStringLiteral("offscreen.json")));
            if (configuration.open(QIODevice::WriteOnly)
                && configuration.write(billwrightOffscreenConfiguration()) > 0 && configuration.flush())
                qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(configuration.fileName()));
        }
    }
    if (qEnvironmentVariableIsEmpty("BILLWRIGHT_RESOURCES"))
        qputenv("BILLWRIGHT_RESOURCES", QFile::encodeName(testsupport::sourceResourcesFolder()));
    platform::Locale::setCurrent(QStringLiteral("en_US"));
    QByteArray zone = qgetenv("TZ");
    if (zone.startsWith(':'))
        zone.remove(0, 1);
    if (zone.isEmpty()) {
        zone = "Europe/Berlin";
        qputenv("TZ", zone);
        tzset();
    }
    platform::Locale::setTimeZoneId(QString::fromLatin1(zone));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
