#include "platform/ui/OpenPanel.h"

#include <QFileDialog>

namespace platform {

OpenPanel::OpenPanel(QObject *parent) : SavePanel(parent)
{
}

void OpenPanel::configure(QFileDialog &dialog) const
{
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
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
