/*
 * Runs crash reporting from launch to quit: installs the handler, has pending dumps turned into
 * logs, offers new logs in a modal window and uploads them when the user agrees. Two dates in the
 * user defaults decide which logs count, one moved by Send, the other by a normal quit or Don't
 * Send. Each upload gets its own sender, and one still running when the next begins is kept until
 * it ends. Reports not yet delivered are recorded in a separate file and tried again at the next
 * launch, before new logs are offered.
 */
#include "lib/CrashReporter/ZVCrashReporter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>

#include "app/QVApplication.h"
#include "lib/CrashReporter/ZVCrashLogSymbolizer.h"
#include "lib/CrashReporter/ZVCrashLogWriter.h"
#include "lib/CrashReporter/ZVCrashReportParser.h"
#include "lib/CrashReporter/ZVCrashSender.h"
#include "lib/CrashReporter/ZVCrashWindow.h"
#include "lib/CrashReporter/ZVUnsentCrashReports.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/AddressBook.h"
#include "platform/ui/Application.h"

const QString ZVCrashReporter::SentDateKey = QStringLiteral("ZVCrashReporterSentDate");
// Holds the last normal quit or Don't Send, or the first launch before either happened; a later
// launch does not move it.
const QString ZVCrashReporter::AppStartDateKey = QStringLiteral("ZVCrashReporterAppStartDate");
const QString ZVCrashReporter::EndpointKey = QStringLiteral("CrashReportURL");
const QString ZVCrashReporter::AllowsHTTPKey = QStringLiteral("CrashReportAllowsHTTP");
const QString ZVCrashReporter::BundleNameKey = QStringLiteral("CFBundleName");
const QString ZVCrashReporter::UnsentFileName = QStringLiteral("crash_reporter");

namespace {

QDateTime now()
{
    return platform::Clock::now().toDateTime();
}

} // namespace

ZVCrashReporter *ZVCrashReporter::sharedInstance()
{
    // Made once (the first creation is guarded by the static's lock) and
    // never deleted: its window must not outlive the application object
    // that a static's destruction would come after.
    static ZVCrashReporter *reporter = new ZVCrashReporter(mainBundle());
    return reporter;
}

// The name set here replaces any in the info dictionary. Log names begin with it, so changing it
// would make the parser pass over the logs already written.
QVariantMap ZVCrashReporter::mainBundle()
{
    QVariantMap bundle = QVApplication::infoDictionary();
    bundle.insert(BundleNameKey, QStringLiteral("Billwright"));
    return bundle;
}

bool ZVCrashReporter::installCrashHandler()
{
    const QVariantMap bundle = mainBundle();
    return ZVCrashLogWriter::install(ZVCrashReportParser::crashDirectoryPath(),
                                     bundle.value(QStringLiteral("CFBundleShortVersionString")).toString(),
                                     bundle.value(QStringLiteral("ZFBundleDebugVersion")).toString());
}

ZVCrashReporter::ZVCrashReporter(const QVariantMap &bundle, QObject *parent)
    : QObject(parent),
      m_bundle(bundle),
      m_reportParser(std::make_unique<ZVCrashReportParser>(this))
{
}

ZVCrashWindow *ZVCrashReporter::crashWindow()
{
    // Made when first asked for: most launches have no report to offer, and
    // the window would only cost them their start.
    if (!m_crashWindow) {
        // The connections are made together with the window, so each click is answered once
        // however often the window is shown.
        m_crashWindow = std::make_unique<ZVCrashWindow>();
        m_crashWindow->setCrashReporter(this);
        connect(m_crashWindow->sendButton(), &QPushButton::clicked, this,
                [this]() { crashReportSend(m_crashWindow->sendButton()); });
        connect(m_crashWindow->dontSendButton(), &QPushButton::clicked, this,
                [this]() { crashReportDontSend(m_crashWindow->dontSendButton()); });
    }
    return m_crashWindow.get();
}

// Defaulted here, where the types owned through unique_ptr are complete.
ZVCrashReporter::~ZVCrashReporter() = default;

QString ZVCrashReporter::bundleName() const
{
    return m_bundle.value(BundleNameKey).toString();
}

ZVCrashSender *ZVCrashReporter::crashSender() const
{
    return m_crashSender.data();
}

// --- the dates ---------------------------------------------------------------

std::optional<QDateTime> ZVCrashReporter::dateForKey(const QString &key)
{
    // The stored type must match exactly. A string that could be converted to a date counts as no
    // date, just as a missing value does.
    const QVariant value = platform::UserDefaults::standardUserDefaults().objectForKey(key);
    if (value.metaType() == QMetaType::fromType<platform::Date>())
        return value.value<platform::Date>().toDateTime();
    if (value.metaType().id() == QMetaType::QDateTime && value.toDateTime().isValid())
        return value.toDateTime();
    return std::nullopt;
}

void ZVCrashReporter::setDateForKey(const QDateTime &date, const QString &key)
{
    platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setObject(QVariant::fromValue(platform::Date::fromDateTime(date)), key);
    defaults.synchronize();
}

// An empty URL means that sending is not possible: the window then disables Send and
// crashReportSend returns early. An address without a host, or with a scheme other than https or
// http, ends up the same way.
QUrl ZVCrashReporter::endpointURL()
{
    platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
    const QString text = defaults.stringForKey(EndpointKey).trimmed();
    if (text.isEmpty())
        return QUrl();
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return QUrl();
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return url;
    // Reports hold the user's address and words: plain HTTP only when the
    // settings ask for it in so many words.
    if (scheme == QLatin1String("http") && defaults.boolForKey(AllowsHTTPKey))
        return url;
    return QUrl();
}

// --- launch, answers, quit -----------------------------------------------------

void ZVCrashReporter::appFinishLaunching()
{
    // This must come first, because the logs it makes from the last run's dumps are what the
    // parser looks for at the end of this method.
    ZVCrashLogSymbolizer::symbolizePendingDumps(ZVCrashReportParser::crashDirectoryPath(), bundleName());

    const QVariantList unsent = notSentCrashesFromCrashReporterFile();
    // Nobody is asked here, so these reports go out without an email address or comment.
    if (!unsent.isEmpty())
        sendCrashes(unsent, QString(), QString());

    // The first launch's dates, written to the disk in one go. Without the
    // start date a crash in the very first run would never be offered.
    platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
    bool dated = false;
    // Each key is filled only when it has no date, so a missing one does not disturb the other.
    // Logs already in the folder at that moment are older than the new dates and are not offered.
    for (const QString &key : {SentDateKey, AppStartDateKey}) {
        if (!dateForKey(key)) {
            defaults.setObject(QVariant::fromValue(platform::Date::fromDateTime(now())), key);
            dated = true;
        }
    }
    if (dated)
        defaults.synchronize();

    if (!m_reportParser->unprocessedCrashReports().isEmpty())
        showModalReportWindow();
}

void ZVCrashReporter::appTerminate()
{
    setDateForKey(now(), AppStartDateKey);
}

void ZVCrashReporter::showModalReportWindow()
{
    ZVCrashWindow *window = crashWindow();
    window->updateText();
    // The call toggles, so it would close a comment area that is already open.
    if (!window->isCommentAreaOpen())
        window->toggleViewWithoutAnimation(nullptr);
    QString email;
    if (const std::optional<platform::AddressBookPerson> me = platform::AddressBook::sharedAddressBook().me()) {
        if (!me->emails.isEmpty())
            email = me->emails.first();
    }
    window->emailField()->setText(email);
    window->setCanSend(!endpointURL().isEmpty());
    // Everything in the window has to be set before this call, since the modal loop runs until one
    // of the button handlers stops it.
    platform::Application::shared()->runModalForWindow(window);
}

void ZVCrashReporter::crashReportSend(QObject *)
{
    // Nothing was offered while the window was never made.
    ZVCrashWindow *window = m_crashWindow.get();
    // Once the window is closed, a further call does nothing, so the same logs are not sent twice.
    if (!window || !window->isVisible() || endpointURL().isEmpty())
        return;
    // Goes by the last Send, not by the date that caused the offer, so logs from before the last
    // quit may be included.
    QVariantList crashes = m_reportParser->notSentCrashReports();
    // The listing is ordered by name, which is not quite the order of time: "-" sorts before "_",
    // so a log with serial 1 comes ahead of the one without a serial from the same second. Equal
    // dates keep their listing order.
    std::stable_sort(crashes.begin(), crashes.end(), [](const QVariant &a, const QVariant &b) {
        return a.toMap().value(ZVCrashReportParser::CreationDateKey).toDateTime()
               < b.toMap().value(ZVCrashReportParser::CreationDateKey).toDateTime();
    });
    sendCrashes(crashes, window->emailField()->text(), window->textView()->toPlainText());
    window->closeWindow();
    platform::Application::shared()->stopModal();
    // Moved after the logs were collected. Set any earlier, the date would exclude the very logs
    // being sent.
    setDateForKey(now(), SentDateKey);
}

void ZVCrashReporter::crashReportDontSend(QObject *)
{
    // Only this date moves. The declined logs are not offered again, but notSentCrashReports goes
    // by the other date and still lists them.
    setDateForKey(now(), AppStartDateKey);
    ZVCrashWindow *window = m_crashWindow.get();
    if (window && window->isVisible()) {
        window->closeWindow();
        platform::Application::shared()->stopModal();
    }
}

// --- the upload ---------------------------------------------------------------

void ZVCrashReporter::sendCrashes(const QVariantList &crashes, const QString &withEmail, const QString &andComment)
{
    // An upload under way must not lose its sender. If the launch upload is still running when the
    // user presses Send, its sender moves to the retired list and a new one takes its place; an
    // idle sender can go at once.
    if (m_crashSender) {
        if (m_crashSender->isIdle())
            m_crashSender->deleteLater();
        else
            m_retiredSenders.push_back(m_crashSender);
    }
    auto *sender = new ZVCrashSender(this);
    m_crashSender = sender;
    // Connected before send(), so that an end reported during that call is not missed.
    connect(sender, &ZVCrashSender::uploadEnded, this, &ZVCrashReporter::senderEnded);
    sender->setCrashReporter(this);
    sender->setUrl(endpointURL());
    sender->setEmail(withEmail);
    sender->setComment(andComment);
    sender->setCrashes(crashes);
    ZVCrashSender::Error error;
    // The error says only that there is no address; the address itself may
    // hold credentials and is never logged.
    if (!sender->send(&error))
        platform::log(QStringLiteral("ERROR: %1").arg(error.description()));
}

void ZVCrashReporter::senderEnded(ZVCrashSender *sender)
{
    const auto retired = std::find(m_retiredSenders.begin(), m_retiredSenders.end(), sender);
    // The current sender is not in the list and stays, so that crashSender() can still answer it;
    // the next sendCrashes disposes of it.
    if (retired == m_retiredSenders.end())
        return;
    m_retiredSenders.erase(retired);
    // Deletion is deferred because this slot may be running inside the sender's own signal.
    sender->deleteLater();
}

// --- the file of undelivered reports -------------------------------------------

QString ZVCrashReporter::appSupportDirectory()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::home().filePath(QStringLiteral(".local/state"));
    const QString folder = QDir(base).filePath(QStringLiteral("billwright"));
    if (QFileInfo(folder).isDir())
        return folder;
    if (!QDir().mkpath(folder))
        return QString();
    // Only a folder made here is restricted to its owner; one that already existed was returned
    // above with its permissions unchanged.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

QString ZVCrashReporter::crashReporterFile() const
{
    const QString folder = appSupportDirectory();
    return folder.isNull() ? QString() : QDir(folder).filePath(UnsentFileName);
}

ZVUnsentCrashReports ZVCrashReporter::unsentReports() const
{
    // Built anew for each call, so the records live in the file and not in this object.
    return ZVUnsentCrashReports(crashReporterFile(), ZVCrashReportParser::crashDirectoryPath(), bundleName());
}

void ZVCrashReporter::removeCrashReporterFile()
{
    unsentReports().removeFile();
}

QVariantList ZVCrashReporter::notSentCrashesFromCrashReporterFile()
{
    const ZVUnsentCrashReports file = unsentReports();
    const std::optional<QVariantList> stored = file.storedRecords();
    // No value is different from an empty list: here the file itself is discarded, while an empty
    // list leaves it in place.
    if (!stored) {
        file.removeFile();
        return {};
    }
    const QVariantList accepted = file.acceptedRecords();
    // The file is rewritten only when some records were not accepted, so that they are not looked
    // at again at the next launch.
    if (accepted.size() != stored->size())
        file.write(accepted);
    return accepted;
}

void ZVCrashReporter::appendToNotSentInCrashReporterFile(const QVariantList &records)
{
    if (!records.isEmpty())
        unsentReports().append(records);
}

void ZVCrashReporter::removeFromNotSentInCrashReporterFile(const QVariantMap &record)
{
    const QUrl url = record.value(ZVCrashReportParser::FileURLKey).toUrl();
    // A record without a file URL gives an empty URL, which is not local, so nothing is removed
    // for it.
    if (url.isLocalFile())
        unsentReports().removeRecordsOfFile(url.toLocalFile());
}
