// Every test program runs with a GUI application object on the offscreen
// platform, in en_US and a fixed time zone, so that results never depend on
// the machine that runs them.
#include <QApplication>
#include <gtest/gtest.h>

#include "platform/foundation/Locale.h"

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("BILLWRIGHT_RESOURCES"))
        qputenv("BILLWRIGHT_RESOURCES", BILLWRIGHT_TEST_RESOURCES);
    platform::Locale::setCurrent(QStringLiteral("en_US"));
    platform::Locale::setTimeZoneId(QStringLiteral("Europe/Berlin"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
