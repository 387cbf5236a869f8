// The paper Qt's print panel starts on and hands the printer, with a real
// print queue whose default paper is not the job's: a CUPS server of the
// test's own, on a socket in a temporary folder, with a queue that takes
// jobs (A4 by default, US Letter as well), one that refuses them and one
// whose printer is stopped. Nothing reaches paper: the panel's jobs stop
// once they know the paper chosen, the others go to queues that print to
// no device.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QPageSize>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <dlfcn.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#include <optional>
#include <gtest/gtest.h>

#include "platform/printing/PrintInfo.h"
#include "platform/printing/PrintOperation.h"
#include "platform/ui/Alert.h"
#include "platform/ui/View.h"

using platform::PrintInfo;
using platform::PrintOperation;

// Readable failures.
inline void PrintTo(const QSizeF &size, std::ostream *os)
{
    *os << size.width() << " x " << size.height();
}
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

const char *const QueueDescription = R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "OFFICE.PPD"
*Manufacturer: "Billwright"
*Product: "(Office)"
*ModelName: "Office A4"
*ShortNickName: "Office A4"
*NickName: "Office A4"
*PSVersion: "(3010.000) 0"
*ColorDevice: False
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageSize Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageRegion Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "18 18 577 824"
*ImageableArea Letter/US Letter: "18 18 594 774"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*PaperDimension Letter/US Letter: "612 792"
)ppd";

bool writeText(const QString &path, const QString &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
}

// The CUPS server the program's printer calls go to while it runs.
class PrivatePrintServer {
public:
    ~PrivatePrintServer() { stop(); }

    bool start(QString *why)
    {
        const QString cupsd = QStandardPaths::findExecutable(
            QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        if (cupsd.isEmpty())
            return fail(why, QStringLiteral("the CUPS server (cupsd, package cups-daemon) is not installed"));
        // Qt's printer support calls libcups on this thread; where it asks
        // for its server is kept per thread.
        void *library = dlopen("libcups.so.2", RTLD_NOW | RTLD_GLOBAL);
        m_setServer = library ? reinterpret_cast<SetServer>(dlsym(library, "cupsSetServer")) : nullptr;
        if (!m_setServer)
            return fail(why, QStringLiteral("libcups cannot be loaded"));
        if (!m_dir.isValid())
            return fail(why, QStringLiteral("no temporary folder"));
        const QDir root(m_dir.path());
        for (const char *folder : {"ppd", "spool", "cache", "state", "tmp", "log"})
            root.mkpath(QString::fromLatin1(folder));
        m_socket = root.filePath(QStringLiteral("cups.sock"));
        const QString r = root.path();
        // Run by a user, the server keeps that user for what it starts.
        QString owner;
        if (geteuid() != 0) {
            const passwd *user = getpwuid(geteuid());
            const group *users = getgrgid(getegid());
            if (user && users)
                owner = QStringLiteral("User %1\nGroup %2\n").arg(QString::fromLocal8Bit(user->pw_name),
                                                                 QString::fromLocal8Bit(users->gr_name));
        }
        const bool written =
            writeText(root.filePath(QStringLiteral("cupsd.conf")),
                      QStringLiteral("Listen %1\nBrowsing No\nWebInterface No\nDefaultAuthType None\nLogLevel warn\n"
                                     "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n")
                          .arg(m_socket))
            && writeText(root.filePath(QStringLiteral("cups-files.conf")),
                         QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nCacheDir %1/cache\nStateDir %1/state\n"
                                        "TempDir %1/tmp\nErrorLog %1/log/error_log\nAccessLog %1/log/access_log\n"
                                        "PageLog %1/log/page_log\nSandboxing Relaxed\n%2")
                             .arg(r, owner))
            && writeText(root.filePath(QStringLiteral("printers.conf")),
                         QStringLiteral("<DefaultPrinter Office>\nInfo Office\nDeviceURI file:///dev/null\n"
                                        "State Idle\nAccepting Yes\nShared No\nErrorPolicy abort-job\n"
                                        "</DefaultPrinter>\n"
                                        // Queues without a description take any document as it
                                        // is; the first two as cupsreject -r and cupsdisable -r
                                        // leave them.
                                        "<Printer Refusing>\nInfo Refusing\nDeviceURI file:///dev/null\n"
                                        "State Idle\nStateMessage Out of toner, back on Monday\nAccepting No\n"
                                        "Shared No\nErrorPolicy abort-job\n</Printer>\n"
                                        "<Printer Halted>\nInfo Halted\nDeviceURI file:///dev/null\n"
                                        "State Stopped\nStateMessage Paused for maintenance\nReason paused\n"
                                        "Accepting Yes\nShared No\nErrorPolicy abort-job\n</Printer>\n"
                                        "<Printer Plain>\nInfo Plain\nDeviceURI file:///dev/null\n"
                                        "State Idle\nAccepting Yes\nShared No\nErrorPolicy abort-job\n</Printer>\n"))
            && writeText(root.filePath(QStringLiteral("ppd/Office.ppd")), QString::fromLatin1(QueueDescription));
        if (!written)
            return fail(why, QStringLiteral("the server's settings cannot be written"));
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), root.filePath(QStringLiteral("cupsd.conf")),
                               QStringLiteral("-s"), root.filePath(QStringLiteral("cups-files.conf"))});
        if (!m_server.waitForStarted(10000))
            return fail(why, QStringLiteral("cupsd does not start: %1").arg(m_server.errorString()));
        // Ready once its socket answers.
        for (int attempt = 0; attempt < 200; ++attempt) {
            QLocalSocket probe;
            probe.connectToServer(m_socket);
            if (probe.waitForConnected(50)) {
                m_setServer(QFile::encodeName(m_socket).constData());
                return true;
            }
            if (m_server.state() == QProcess::NotRunning)
                break;
            QThread::msleep(50);
        }
        return fail(why, QStringLiteral("cupsd does not answer: %1").arg(QString::fromLocal8Bit(m_server.readAll())));
    }

    void stop()
    {
        if (m_setServer)
            m_setServer(nullptr);
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(5000))
                m_server.kill();
            m_server.waitForFinished(5000);
        }
    }

private:
    using SetServer = void (*)(const char *);
    static bool fail(QString *why, const QString &message)
    {
        if (why)
            *why = message;
        return false;
    }

    QTemporaryDir m_dir;
    QString m_socket;
    QProcess m_server;
    SetServer m_setServer = nullptr;
};

// What the user does in the panel: maybe open the printer properties, see
// the paper shown there, pick another and close them (OK or Cancel), then
// print.
struct PanelSteps {
    const char *name;
    bool openProperties;
    std::optional<QPageSize::PageSizeId> choose;
    bool acceptProperties;
    QSizeF printedPaper;
};

QSizeF pointsOf(const QVariant &paper)
{
    return paper.metaType() == QMetaType::fromType<QPageSize>() ? paper.value<QPageSize>().size(QPageSize::Point)
                                                                 : QSizeF();
}

void goThroughPanel(const PanelSteps &steps, QSizeF *shownPaper)
{
    QTimer::singleShot(0, [steps, shownPaper] {
        auto *panel = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        if (!panel) {
            ADD_FAILURE() << "no print panel";
            return;
        }
        if (steps.openProperties) {
            QTimer::singleShot(0, [steps, shownPaper] {
                auto *properties = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                auto *papers = properties ? properties->findChild<QComboBox *>(QStringLiteral("pageSizeCombo")) : nullptr;
                auto *buttons = properties ? properties->findChild<QDialogButtonBox *>() : nullptr;
                if (!papers || !buttons) {
                    ADD_FAILURE() << "no printer properties";
                    if (properties)
                        properties->reject();
                    return;
                }
                *shownPaper = pointsOf(papers->currentData());
                if (steps.choose) {
                    const QSizeF wanted = QPageSize(*steps.choose).size(QPageSize::Point);
                    for (int index = 0; index < papers->count(); ++index) {
                        if (pointsOf(papers->itemData(index)) == wanted)
                            papers->setCurrentIndex(index);
                    }
                }
                buttons->button(steps.acceptProperties ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
            });
            auto *open = panel->findChild<QAbstractButton *>(QStringLiteral("properties"));
            if (!open) {
                ADD_FAILURE() << "no properties button";
                panel->reject();
                return;
            }
            open->click();
        }
        panel->accept();
    });
}

class PrintPanelPaperTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = new PrivatePrintServer;
        if (!server->start(&why)) {
            delete server;
            server = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    static PrivatePrintServer *server;
    static QString why;
};

PrivatePrintServer *PrintPanelPaperTest::server = nullptr;
QString PrintPanelPaperTest::why;

// A Letter job on a queue whose default paper is A4: the printer properties
// show Letter, and Letter is what prints unless the user picks another
// paper there and keeps it.
TEST_F(PrintPanelPaperTest, ThePanelStartsOnTheJobsPaperAndKeepsWhatTheUserChose)
{
    ASSERT_NE(server, nullptr) << why.toStdString();
    const QSizeF letter(612, 792);
    const QSizeF a4(595, 842);
    const PanelSteps cases[] = {
        {"printed at once", false, std::nullopt, false, letter},
        {"properties looked at", true, std::nullopt, true, letter},
        {"A4 chosen", true, QPageSize::A4, true, a4},
        {"A4 chosen, then cancelled", true, QPageSize::A4, false, letter},
    };
    for (const PanelSteps &steps : cases) {
        SCOPED_TRACE(steps.name);
        platform::View page(QRectF(QPointF(0, 0), letter));
        PrintInfo info;
        info.setPaperSize(letter);
        info.setPrinterName(QString());
        PrintOperation operation(&page, info);
        std::vector<QSizeF> papers;
        // The job stops once it is laid out for the paper the panel chose.
        operation.setLayOut([&papers](PrintOperation &job) {
            papers.push_back(job.printInfo().paperSize());
            return papers.size() == 1;
        });
        QSizeF shown;
        goThroughPanel(steps, &shown);
        EXPECT_FALSE(operation.runOperation());
        EXPECT_FALSE(operation.wasCancelled());
        ASSERT_EQ(papers.size(), 2u) << operation.errorString().toStdString();
        EXPECT_EQ(papers[1], steps.printedPaper);
        if (steps.openProperties) {
            EXPECT_EQ(shown, letter) << "the properties start on the job's paper";
        }
    }
}

// A job sent to a queue that refuses it, or that holds it while its printer
// is stopped, is told to the user as it ends, with the queue's name and the
// reason its administrator gave; a job the queue takes is not.
TEST_F(PrintPanelPaperTest, WhatAQueueMakesOfAJobIsToldWithItsNameAndReason)
{
    ASSERT_NE(server, nullptr) << why.toStdString();
    struct Case {
        const char *queue;
        bool printed;
        QString notice;
        QString detail;
    };
    const Case cases[] = {
        {"Plain", true, QString(), QString()},
        {"Refusing", false, QStringLiteral("The printer “Refusing” does not accept jobs: nothing was printed."),
         QStringLiteral("The reason it gives: Out of toner, back on Monday")},
        {"Halted", true, QStringLiteral("The printer “Halted” is stopped: the job waits in its queue."),
         QStringLiteral("The reason it gives: Paused for maintenance\nIt prints once the printer is started again.")},
    };
    QStringList alerts;
    platform::Alert::setResponderForTesting([&alerts](const platform::Alert &alert) {
        alerts.append(alert.messageText() + QLatin1Char('|') + alert.informativeText());
        return int(platform::Alert::FirstButtonReturn);
    });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.queue);
        alerts.clear();
        platform::View page(QRectF(0, 0, 595, 842));
        PrintInfo info;
        info.setPaperSize(QSizeF(595, 842));
        info.setPrinterName(QString::fromLatin1(c.queue));
        PrintOperation operation(&page, info);
        operation.setShowsPrintPanel(false);
        operation.setShowsProgressPanel(false);
        EXPECT_EQ(operation.runOperation(), c.printed) << operation.errorString().toStdString();
        EXPECT_EQ(operation.queueNotice(), c.notice);
        EXPECT_EQ(operation.queueNoticeDetail(), c.detail);
        if (c.notice.isEmpty())
            EXPECT_TRUE(alerts.isEmpty()) << alerts.join(QLatin1Char('\n')).toStdString();
        else
            EXPECT_EQ(alerts, QStringList{c.notice + QLatin1Char('|') + c.detail});
    }
    platform::Alert::setResponderForTesting({});
}

} // namespace
