#pragma once

#include "app/QVController.h"
#include "kit/QVItemListHeaderView.h"
#include "platform/ui/ScrollView.h"
#include "kit/QVTitleView.h"
#include "screens/projects/QVInventoryView.h"

#include <QList>
#include <QPointer>
#include <QVariantMap>
#include <memory>

class QVInventory;
class QVInvoice;

namespace platform {
class Menu;
class MenuItem;
class ScrollView;
} // namespace platform

// The inventory screen of a document window: the catalogue of reusable
// entries in one editable list under a title bar and a column header. It
// fills the bottom bar when the sidebar makes it current, runs the screen's
// commands (new, cut, copy, paste, delete, duplicate, select all, and an
// invoice from the selected entries), turns dropped invoice and project
// items into entries and keeps the selection in the window's state.
//
// Copies travel on the clipboard as "InventoryCopy": our archive of the copy
// dictionaries of the selected entries. What comes back from the clipboard or
// a drop may come from any program; only copy dictionaries of entries are
// built from it, and links resolve only to objects of this document.
class QVInventoryController : public QVController {
    Q_OBJECT
public:
    static QVInventoryController *controllerWithNib();
    ~QVInventoryController() override;

    static QString copyType() { return QStringLiteral("InventoryCopy"); }

    void switchIn() override;
    void switchOut() override;
    void reload() override;
    void clean() override;

    // Commands.
    void addClicked(QObject *sender);
    void cut(QObject *sender);
    void copy(QObject *sender);
    void paste(QObject *sender);
    void deleteInventories(QObject *sender);
    void selectAll(QObject *sender);
    void actionNewInventory(QObject *sender);
    void actionRemove(QObject *sender);
    void actionDuplicate(QObject *sender);
    // One invoice holding an item per selected entry; the invoices screen
    // opens on it. Answers the invoice (null when there is no document).
    QVInvoice *actionCreateInvoice(QObject *sender);
    bool validateMenuItem(platform::MenuItem *item) override;

    // The list's selected display items (may hold the placeholder of a
    // pending new row), and selecting entries.
    QVariantList selectedInventories() const;
    void selectInventories(const QList<QVInventory *> &inventories);

    // Dropped invoice or project items: one catalogue entry per item.
    void addInventoriesFromItemsData(const QByteArray &data);
    // Dropped entries of another document's list: copies of them here.
    void addInventoriesFromAnotherDocumentFromInventoriesData(const QByteArray &data);
    // The drag payload of the selected entries.
    QByteArray dragPasteboardData() const;

    void encodeRestorableStateWithCoder(QVariantMap &coder) const override;
    void restoreStateWithCoder(const QVariantMap &coder) override;

    QVTitleView *title() const { return m_title.data(); }
    QVInventoryView *inventoryView() const { return m_inventoryView.data(); }
    QVItemListHeaderView *header() const { return m_header.data(); }
    platform::Menu *rightClickMenu() const { return m_rightClickMenu.get(); }

private:
    explicit QVInventoryController(QObject *parent = nullptr);
    void buildView();
    void installInWindow();
    QList<QVInventory *> selectedEntries() const;
    QByteArray archiveOfSelection() const;

    QPointer<QVTitleView> m_title;
    QPointer<QVInventoryView> m_inventoryView;
    QPointer<QVItemListHeaderView> m_header;
    std::unique_ptr<platform::Menu> m_rightClickMenu;
};
