// The programs whose tests run the shell's parts make the shell's application
// object before any test runs, as the application does at launch: the first
// application object made is the process's one, so a test that asked for the
// platform's own first would leave every later test without the shell's.
#include <QApplication>
#include <gtest/gtest.h>

#include "app/QVApplication.h"

namespace {

class ShellApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!platform::Application::existing())
            new QVApplication(qApp);
        ASSERT_NE(QVApplication::sharedApplication(), nullptr);
    }
};

[[maybe_unused]] ::testing::Environment *const shellApplicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new ShellApplicationEnvironment);

} // namespace
