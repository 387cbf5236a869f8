#include "platform/ui/SavePanel.h"

#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QPointer>
#include <memory>

#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/KeyWindowKeeper.h"
#include "platform/ui/NameOnlyIconProvider.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

SavePanel::Responder &savePanelResponder()
{
    static SavePanel::Responder responder;
    return responder;
}

} // namespace

SavePanel::SavePanel(QObject *parent) : QObject(parent)
{
}

SavePanel::~SavePanel() = default;

void SavePanel::setResponderForTesting(Responder responder)
{
    savePanelResponder() = std::move(responder);
}

QUrl SavePanel::directoryUrl() const
{
    if (!m_directory.isEmpty())
        return m_directory;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return QUrl::fromLocalFile(documents);
    return QUrl::fromLocalFile(QDir::homePath());
}

QString SavePanel::nameFilter() const
{
    if (m_types.isEmpty())
        return QString();
    QStringList patterns;
    for (const QString &type : m_types)
        patterns.append(QStringLiteral("*.") + type);
    return QStringLiteral("%1 (%2)").arg(m_types.join(QStringLiteral(", ")).toUpper(), patterns.join(QLatin1Char(' ')));
}

QFileDialog *SavePanel::makeDialog(QWidget *parent, const QString &title) const
{
    return new QFileDialog(parent, title);
}

void SavePanel::prepare(QFileDialog &dialog)
{
    // The panel lists the folders of open documents: it tells their files'
    // kinds by name, never by reading them (see NameOnlyIconProvider). The
    // desktop's own panels that run in this process (GTK's, with Qt's GTK
    // theme, which a GNOME session picks; KDE's) read a file of a kind
    // they do not know by its name to tell it, and closing it lets go of
    // every lock SQLite holds on it here: ours is always the one shown.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setIconProvider(NameOnlyIconProvider::shared());
}

void SavePanel::configure(QFileDialog &dialog) const
{
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!m_types.isEmpty())
        dialog.setDefaultSuffix(m_types.constFirst());
    if (!m_name.isEmpty())
        dialog.selectFile(m_name);
}

QList<QUrl> SavePanel::chosenUrls(const QFileDialog &dialog) const
{
    QList<QUrl> urls;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return urls;
    urls.append(QUrl::fromLocalFile(files.constFirst()));
    return urls;
}

int SavePanel::finish(const QList<QUrl> &urls)
{
    m_urls = urls;
    // A name typed without one of our extensions gets the first of them.
    if (!isOpenPanel() && !m_types.isEmpty()) {
        for (QUrl &url : m_urls) {
            const QString path = url.toLocalFile();
            if (!path.isEmpty() && !m_types.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive))
                url = QUrl::fromLocalFile(path + QLatin1Char('.') + m_types.constFirst());
        }
    }
    return m_urls.isEmpty() ? Cancel : OK;
}

int SavePanel::runOnce()
{
    if (savePanelResponder())
        return finish(savePanelResponder()(*this));
    // The window the user typed in (a bubble over the document's window)
    // keeps the keyboard across the panel.
    const KeyWindowKeeper typedIn;
    const std::unique_ptr<QFileDialog> dialog(makeDialog(typedIn.window(), m_title.isEmpty() ? m_message : m_title));
    prepare(*dialog);
    dialog->setDirectory(directoryUrl().toLocalFile());
    if (!m_types.isEmpty())
        dialog->setNameFilter(nameFilter());
    configure(*dialog);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    const QList<QUrl> chosen = accepted ? chosenUrls(*dialog) : QList<QUrl>();
    return finish(chosen);
}

bool SavePanel::acceptChoice()
{
    QString message;
    if (!m_validator || m_validator(url(), &message))
        return true;
    Alert alert;
    alert.setMessageText(message);
    alert.runModal();
    const QFileInfo refused(url().toLocalFile());
    m_directory = QUrl::fromLocalFile(refused.absolutePath());
    m_name = refused.fileName();
    m_urls.clear();
    return false;
}

int SavePanel::runModal()
{
    // A test's panel that keeps choosing refused places gives up, as a user would.
    for (int attempt = 0; !savePanelResponder() || attempt < 10; ++attempt) {
        if (runOnce() != OK)
            return Cancel;
        if (acceptChoice())
            return OK;
    }
    return Cancel;
}

void SavePanel::beginSheetModalForWindow(Window *window, Completion completion)
{
    if (!window || savePanelResponder()) {
        const int response = runModal();
        if (completion)
            completion(response);
        return;
    }
    QFileDialog *dialog = makeDialog(window, m_title.isEmpty() ? m_message : m_title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    prepare(*dialog);
    dialog->setDirectory(directoryUrl().toLocalFile());
    if (!m_types.isEmpty())
        dialog->setNameFilter(nameFilter());
    configure(*dialog);
    QPointer<SavePanel> self = this;
    QPointer<Window> parent = window;
    connect(dialog, &QDialog::finished, dialog, [self, parent, dialog, completion](int result) {
        int response = Cancel;
        if (self)
            response = self->finish(result == QDialog::Accepted ? self->chosenUrls(*dialog) : QList<QUrl>());
        if (response == OK && self && !self->acceptChoice()) {
            // Asked again, over the same window.
            self->beginSheetModalForWindow(parent, completion);
            return;
        }
        if (completion)
            completion(response);
    });
    dialog->open();
}

} // namespace platform
