#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "controls/QVFilteredTablePopUp.h"
#include "platform/ui/Window.h"
#include "kit/ZVActionList.h"

class QVDocumentService;
class QVInventory;
class QVItemPopUpTableView;

// The list that opens under the SKU field of an item row while the user
// types: the document's catalogue entries whose SKU or name contains the
// typed text, ignoring case and diacritics ("e" finds "é"), sorted by SKU
// with upper case before lower case. The arrow keys move through it and
// Return or Enter picks, without reaching the field; Tab and typing go on to
// the field. One list serves the whole process.
//
// The typed text is only ever compared in memory (ICU folding); it never
// becomes part of a query.
class QVItemsPopUp : public QVFilteredTablePopUp {
    Q_OBJECT
public:
    static QVItemsPopUp *sharedInstance();
    // Hides the shared pop-up when it lists the document's entries: a
    // document going away must not leave it behind.
    static void forgetDocument(const QVDocumentService *document);
    QVItemsPopUp();
    ~QVItemsPopUp() override;

    bool isEdited() const { return m_edited; }
    void setEdited(bool edited) { m_edited = edited; }
    QVItemPopUpTableView *itemsTable() const;

    void reload() override;
    void show();
    void hide() override;
    // The entry the selected row stands for, or none.
    QVInventory *selectedEntry() const;

    // The entries sorted by SKU (by character values) and, with a filter,
    // those whose SKU or name contains it ignoring case and diacritics.
    static QList<QVInventory *> filteredEntries(QList<QVInventory *> entries, const QString &filter);
    // The text folded for comparison: case folded, accents taken off.
    static QString foldedForSearch(const QString &text);

private:
    bool m_edited = true;
    // What the list was last filled for while open: a field asks for a
    // filter and then for the list to show, one reload is enough.
    std::optional<QString> m_shownFilter;
    const QVDocumentService *m_shownDocument = nullptr;
    bool m_shownEdited = true;
};
