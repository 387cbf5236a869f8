/*
 * Finds the in-place editors under a widget and gives editors one shared way to announce changed
 * typing.
 */
#include "platform/ui/InPlaceEditor.h"

#include "platform/foundation/NotificationCenter.h"

#include <QWidget>

namespace platform {

const char *const InPlaceEditor::typingDidChangeNotification = "InPlaceEditorTypingDidChangeNotification";

InPlaceEditor::~InPlaceEditor() = default;

QList<InPlaceEditor *> InPlaceEditor::editorsIn(const QWidget *root)
{
    QList<InPlaceEditor *> editors;
    if (!root)
        return editors;
    QList<QWidget *> pending{const_cast<QWidget *>(root)};
    while (!pending.isEmpty()) {
        QWidget *widget = pending.takeLast();
        // InPlaceEditor is no QObject, so qobject_cast cannot find it; dynamic_cast crosses from
        // the widget to its other base.
        if (auto *editor = dynamic_cast<InPlaceEditor *>(widget))
            editors.append(editor);
        // Only children are tested, so a root that is itself a window is still searched, while a
        // child window is skipped with its whole subtree.
        for (QWidget *child : widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (!child->isWindow())
                pending.append(child);
    }
    return editors;
}

void InPlaceEditor::postTypingDidChange(QObject *view)
{
    NotificationCenter::defaultCenter().postNotificationName(QString::fromLatin1(typingDidChangeNotification), view);
}

} // namespace platform
