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
        if (library) {
            m_ippNewRequest = reinterpret_cast<decltype(m_ippNewRequest)>(dlsym(library, "ippNewRequest"));
            m_ippAddString = reinterpret_cast<decltype(m_ippAddString)>(dlsym(library, "ippAddString"));
            m_ippAddBoolean = reinterpret_cast<decltype(m_ippAddBoolean)>(dlsym(library, "ippAddBoolean"));
            m_ippAddInteger = reinterpret_cast<decltype(m_ippAddInteger)>(dlsym(library, "ippAddInteger"));
            m_cupsDoRequest = reinterpret_cast<decltype(m_cupsDoRequest)>(dlsym(library, "cupsDoRequest"));
            m_ippDelete = reinterpret_cast<decltype(m_ippDelete)>(dlsym(library, "ippDelete"));
            m_cupsLastError = reinterpret_cast<decltype(m_cupsLastError)>(dlsym(library, "cupsLastError"));
        }
        if (!m_setServer || !m_ippNewRequest || !m_ippAddString || !m_ippAddBoolean || !m_ippAddInteger
            || !m_cupsDoRequest || !m_ippDelete || !m_cupsLastError)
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
                                     "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                     // Anyone may do anything: queues come and go in the tests.
                                     "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n"
                                     "  </Limit>\n</Policy>\n")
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
                                        "State Idle\nAccepting Yes\nShared No\nErrorPolicy abort-job\n</Printer>\n"
                                        // Says it takes jobs, and refuses each one sent: only a
                                        // user who is not the test's may print on it.
                                        "<Printer Guarded>\nInfo Guarded\nDeviceURI file:///dev/null\n"
                                        "State Idle\nAccepting Yes\nShared No\nAllowUser billwright-nobody\n"
                                        "ErrorPolicy abort-job\n</Printer>\n"))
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

    // Makes a queue that takes jobs and prints them nowhere, as lpadmin -E
    // does, or removes one, as lpadmin -x does.
    bool addQueue(const QString &name)
    {
        void *request = m_ippNewRequest(AddModifyPrinter);
        addPrinterUri(request, name);
        m_ippAddString(request, TagPrinter, TagUri, "device-uri", nullptr, "file:///dev/null");
        m_ippAddBoolean(request, TagPrinter, "printer-is-accepting-jobs", 1);
        m_ippAddInteger(request, TagPrinter, TagEnum, "printer-state", 3);
        return send(request);
    }
    bool removeQueue(const QString &name)
    {
        void *request = m_ippNewRequest(DeletePrinter);
        addPrinterUri(request, name);
        return send(request);
    }

private:
    using SetServer = void (*)(const char *);
    static constexpr int AddModifyPrinter = 0x4003;
    static constexpr int DeletePrinter = 0x4004;
    static constexpr int TagOperation = 0x01;
    static constexpr int TagPrinter = 0x04;
    static constexpr int TagEnum = 0x23;
    static constexpr int TagUri = 0x45;

    void addPrinterUri(void *request, const QString &name)
    {
        const QByteArray uri = "ipp://localhost/printers/" + name.toUtf8();
        m_ippAddString(request, TagOperation, TagUri, "printer-uri", nullptr, uri.constData());
    }
    bool send(void *request)
    {
        // The request is the library's to free.
        void *response = m_cupsDoRequest(nullptr, request, "/admin/");
        const bool done = response && m_cupsLastError() < 0x0400;
        if (response)
            m_ippDelete(response);
        return done;
    }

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
    void *(*m_ippNewRequest)(int) = nullptr;
    void *(*m_ippAddString)(void *, int, int, const char *, const char *, const char *) = nullptr;
    void *(*m_ippAddBoolean)(void *, int, const char *, char) = nullptr;
    void *(*m_ippAddInteger)(void *, int, int, const char *, int) = nullptr;
    void *(*m_cupsDoRequest)(void *, void *, const char *) = nullptr;
    void (*m_ippDelete)(void *) = nullptr;
    int (*m_cupsLastError)() = nullptr;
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
    // Each test starts where a session starts: no printer printed to yet.
    void SetUp() override { PrintOperation::setLastUsedPrinter(QString()); }
    void TearDown() override
    {
        PrintOperation::setPrintPanelRunner({});
        platform::Alert::setResponderForTesting({});
        PrintOperation::setLastUsedPrinter(QString());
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

// A job that goes nowhere, and one the queue holds while its printer is
// stopped, is told to the user as it ends, with the queue's name and the
// reason the server or the queue's administrator gave: a queue that refuses
// jobs, one that says it takes them and refuses the one sent, and one
// removed while the print panel was open. A job the queue takes is not told.
TEST_F(PrintPanelPaperTest, WhatAQueueMakesOfAJobIsToldWithItsNameAndReason)
{
    ASSERT_NE(server, nullptr) << why.toStdString();
    struct Case {
        const char *queue;
        bool removedWhilePanelOpen;
        bool printed;
        QString notice;
        QString detail;
    };
    const Case cases[] = {
        {"Plain", false, true, QString(), QString()},
        {"Refusing", false, false, QStringLiteral("The printer “Refusing” does not accept jobs: nothing was printed."),
         QStringLiteral("The reason it gives: Out of toner, back on Monday")},
        {"Halted", false, true, QStringLiteral("The printer “Halted” is stopped: the job waits in its queue."),
         QStringLiteral("The reason it gives: Paused for maintenance\nIt prints once the printer is started again.")},
        {"Guarded", false, false, QStringLiteral("The printer “Guarded” refused the job: nothing was printed."),
         QStringLiteral("The reason it gives: Not allowed to print.")},
        {"Removed", true, false, QStringLiteral("The printer “Removed” is no longer there: nothing was printed."),
         QStringLiteral("The reason it gives: The printer or class does not exist.")},
    };
    QStringList alerts;
    platform::Alert::setResponderForTesting([&alerts](const platform::Alert &alert) {
        alerts.append(alert.messageText() + QLatin1Char('|') + alert.informativeText());
        return int(platform::Alert::FirstButtonReturn);
    });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.queue);
        alerts.clear();
        const QString queue = QString::fromLatin1(c.queue);
        platform::View page(QRectF(0, 0, 595, 842));
        PrintInfo info;
        info.setPaperSize(QSizeF(595, 842));
        info.setPrinterName(queue);
        PrintOperation operation(&page, info);
        operation.setShowsPrintPanel(c.removedWhilePanelOpen);
        operation.setShowsProgressPanel(false);
        if (c.removedWhilePanelOpen) {
            ASSERT_TRUE(server->addQueue(queue));
            PrintOperation::setPrintPanelRunner([&queue](QPrinter &printer, QWidget *) {
                EXPECT_EQ(printer.printerName(), queue);
                EXPECT_TRUE(server->removeQueue(queue));
                return true;
            });
        }
        EXPECT_EQ(operation.runOperation(), c.printed) << operation.errorString().toStdString();
        PrintOperation::setPrintPanelRunner({});
        EXPECT_EQ(operation.queueNotice(), c.notice);
        EXPECT_EQ(operation.queueNoticeDetail(), c.detail);
        if (c.notice.isEmpty())
            EXPECT_TRUE(alerts.isEmpty()) << alerts.join(QLatin1Char('\n')).toStdString();
        else
            EXPECT_EQ(alerts, QStringList{c.notice + QLatin1Char('|') + c.detail});
    }
}

// Each print panel starts on the printer that took the last job of the
// session, whichever job it is; on the default printer before any, and when
// the last one has gone since.
TEST_F(PrintPanelPaperTest, ThePanelStartsOnThePrinterLastPrintedTo)
{
    ASSERT_NE(server, nullptr) << why.toStdString();
    // The stopped printer's notice is answered.
    platform::Alert::setResponderForTesting(
        [](const platform::Alert &) { return int(platform::Alert::FirstButtonReturn); });
    // Opens the panel of a new job, notes the printer it shows, picks
    // another one (or cancels) and answers what the job did.
    auto printThroughPanel = [](const QString &pick, QString *shown) {
        QTimer::singleShot(0, [pick, shown] {
            auto *panel = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
            auto *printers = panel ? panel->findChild<QComboBox *>(QStringLiteral("printers")) : nullptr;
            if (!printers) {
                ADD_FAILURE() << "no print panel with its printers";
                if (panel)
                    panel->reject();
                return;
            }
            *shown = printers->currentText();
            if (pick.isEmpty()) {
                panel->reject();
                return;
            }
            printers->setCurrentIndex(printers->findText(pick));
            panel->accept();
        });
        platform::View page(QRectF(0, 0, 595, 842));
        PrintInfo info;
        info.setPaperSize(QSizeF(595, 842));
        PrintOperation operation(&page, info);
        operation.setShowsProgressPanel(false);
        return operation.runOperation();
    };
    QString shown;
    EXPECT_TRUE(printThroughPanel(QStringLiteral("Plain"), &shown));
    EXPECT_EQ(shown, QStringLiteral("Office")) << "the default printer, before any job";
    EXPECT_FALSE(printThroughPanel(QString(), &shown));
    EXPECT_EQ(shown, QStringLiteral("Plain"));
    // A cancelled panel leaves the printer to start on as it was.
    EXPECT_TRUE(printThroughPanel(QStringLiteral("Halted"), &shown));
    EXPECT_EQ(shown, QStringLiteral("Plain"));
    EXPECT_FALSE(printThroughPanel(QString(), &shown));
    EXPECT_EQ(shown, QStringLiteral("Halted"));
    // A queue that took nothing (it accepts no jobs, or refused the one
    // sent) is no printer to start on: the next panel starts on the last
    // one that took its job.
    for (const char *refusing : {"Refusing", "Guarded"}) {
        SCOPED_TRACE(refusing);
        EXPECT_FALSE(printThroughPanel(QString::fromLatin1(refusing), &shown));
        EXPECT_EQ(shown, QStringLiteral("Halted"));
        EXPECT_FALSE(printThroughPanel(QString(), &shown));
        EXPECT_EQ(shown, QStringLiteral("Halted"));
    }

    ASSERT_TRUE(server->addQueue(QStringLiteral("Passing")));
    EXPECT_TRUE(printThroughPanel(QStringLiteral("Passing"), &shown));
    ASSERT_TRUE(server->removeQueue(QStringLiteral("Passing")));
    EXPECT_FALSE(printThroughPanel(QString(), &shown));
    EXPECT_EQ(shown, QStringLiteral("Office")) << "the last printer has gone";
}

} // namespace
