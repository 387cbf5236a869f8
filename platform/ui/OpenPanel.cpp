#include "platform/ui/OpenPanel.h"

#include <QFileDialog>
#include <QFileInfo>

namespace platform {

namespace {

// Qt's own dialog choosing an existing file, where "Choose" on a selected
// or typed folder takes that folder instead of opening it; a double click
// still opens it.
class FileOrFolderDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        const QStringList chosen = selectedFiles();
        if (chosen.size() == 1 && QFileInfo(chosen.constFirst()).isDir()) {
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
    }
};

} // namespace

OpenPanel::OpenPanel(QObject *parent) : SavePanel(parent)
{
}

QFileDialog *OpenPanel::makeDialog(QWidget *parent, const QString &title) const
{
    if (m_directories)
        return new FileOrFolderDialog(parent, title);
    return SavePanel::makeDialog(parent, title);
}

void OpenPanel::configure(QFileDialog &dialog) const
{
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (m_directories) {
        // The desktop's own dialogs choose either files or folders, never both.
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setLabelText(QFileDialog::Accept, QObject::tr("Choose"));
        return;
    }
    dialog.setFileMode(m_multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
}

QList<QUrl> OpenPanel::chosenUrls(const QFileDialog &dialog) const
{
    QList<QUrl> urls;
    for (const QString &file : dialog.selectedFiles())
        urls.append(QUrl::fromLocalFile(file));
    return urls;
}

} // namespace platform
