#pragma once

// Working an item list's rows as the user does: typing into a row's fields
// and reading which objects the list shows.

#include "controls/QVTextField.h"
#include "kit/QVTableView.h"
#include "kit/ZVTextField.h"
#include "platform/store/StoreValues.h"

#include <QStringList>

class ItemRowsTestHelper {
public:
    // Types into a field and ends its editing.
    static void type(QVTextField *field, const QString &text)
    {
        field->field()->becomeActiveActions()->inform(field->field());
        field->field()->setText(text);
        field->field()->textChangedActions()->inform(field->field());
        field->field()->endEditingActions()->inform(field->field());
    }
    // Enters a field and leaves it without typing.
    static void leave(QVTextField *field)
    {
        field->field()->becomeActiveActions()->inform(field->field());
        field->field()->endEditingActions()->inform(field->field());
    }
    // The row editor of a list's row, its view made when needed.
    template <class Editor>
    static Editor *editorAt(QVTableView *list, int row)
    {
        auto *rowView = qobject_cast<QVTableRowView *>(list->viewAtColumn(0, row, true));
        return rowView ? qobject_cast<Editor *>(rowView->item()) : nullptr;
    }
    // The SKUs of the listed objects in display order, "(new)" for the
    // pending new row.
    template <class Object>
    static QStringList skusOf(const QVTableView *list)
    {
        QStringList out;
        for (const QVariant &v : list->displayItems()) {
            auto *object = dynamic_cast<Object *>(platform::StoreValues::toObject(v));
            out.append(object ? object->sku() : QStringLiteral("(new)"));
        }
        return out;
    }
};
