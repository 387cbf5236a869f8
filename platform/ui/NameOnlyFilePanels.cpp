#include "platform/ui/NameOnlyFilePanels.h"

#include "platform/ui/NameOnlyIconProvider.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPointer>

namespace platform {

namespace {

void tellKindsByName(QAbstractItemModel *model)
{
    if (auto *files = qobject_cast<QFileSystemModel *>(model); files && files->iconProvider() != NameOnlyIconProvider::shared())
        files->setIconProvider(NameOnlyIconProvider::shared());
}

void tellKindsByName(QCompleter *completer)
{
    if (completer)
        tellKindsByName(completer->model());
}

} // namespace

void NameOnlyFilePanels::install()
{
    static QPointer<NameOnlyFilePanels> installed;
    if (installed || !qApp)
        return;
    // A panel of the desktop's own (GTK's, KDE's) reads a file of a kind it
    // does not know by its name, and gives no way to stop it: Qt's own
    // panels are used wherever Qt would offer one of those, as our panels
    // do (SavePanel, OpenPanel).
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    installed = new NameOnlyFilePanels(qApp);
    qApp->installEventFilter(installed);
}

bool NameOnlyFilePanels::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Polish || !watched->isWidgetType())
        return false;
    // A file panel's list, and its name field's completer, share its model.
    if (auto *panel = qobject_cast<QFileDialog *>(watched)) {
        if (panel->iconProvider() != NameOnlyIconProvider::shared())
            panel->setIconProvider(NameOnlyIconProvider::shared());
        return false;
    }
    // A name field that completes from a list of files of its own (the
    // print panel's keeps that list as its child).
    if (auto *field = qobject_cast<QLineEdit *>(watched))
        tellKindsByName(field->completer());
    else if (auto *box = qobject_cast<QComboBox *>(watched))
        tellKindsByName(box->completer());
    for (QFileSystemModel *files : watched->findChildren<QFileSystemModel *>(Qt::FindDirectChildrenOnly))
        tellKindsByName(files);
    return false;
}

} // namespace platform
