#pragma once

#include "platform/ui/View.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace platform {

// A tabless tab view: a stack of item views of which only the selected one
// shows, filling the tab view. Items are told apart by their identifiers.
// The tab view owns the views of its items. A view that several tab views
// share (one editor shown by two screens) lives in the one that took it
// last: the others leave it alone until it is given to them again.
class TabView : public View {
    Q_OBJECT
public:
    class Item {
    public:
        explicit Item(const QVariant &identifier = QVariant()) : m_identifier(identifier) {}
        QVariant identifier() const { return m_identifier; }
        void setIdentifier(const QVariant &identifier) { m_identifier = identifier; }
        QString label() const { return m_label; }
        void setLabel(const QString &label) { m_label = label; }
        View *view() const { return m_view.data(); }
        TabView *tabView() const { return m_tabView; }

    private:
        friend class TabView;
        QVariant m_identifier;
        QString m_label;
        QPointer<View> m_view;
        TabView *m_tabView = nullptr;
    };

    explicit TabView(const QRectF &frame = QRectF());
    ~TabView() override;

    int numberOfTabViewItems() const { return int(m_items.size()); }
    Item *tabViewItemAtIndex(int index) const;
    // -1 when no item has the identifier.
    int indexOfTabViewItemWithIdentifier(const QVariant &identifier) const;
    int indexOfTabViewItem(const Item *item) const;

    // Adds an item (with the given view, which the tab view takes); answers it.
    Item *addTabViewItem(const QVariant &identifier, View *view = nullptr);
    Item *insertTabViewItem(const QVariant &identifier, View *view, int index);
    // Removes the item and deletes its view; a selected item hands the
    // selection to the first item left.
    void removeTabViewItemAtIndex(int index);

    // Gives the item a view (taken by the tab view); the view it had goes away.
    // Given the view it already has, the item takes it back from wherever
    // another tab view put it.
    void setViewOfItemAtIndex(int index, View *view);

    Item *selectedTabViewItem() const;
    int indexOfSelectedTabViewItem() const { return m_selected; }
    void selectTabViewItemAtIndex(int index);
    // Nothing happens for an unknown identifier.
    void selectTabViewItemWithIdentifier(const QVariant &identifier);
    void selectFirstTabViewItem() { selectTabViewItemAtIndex(0); }

    void setFrame(const QRectF &frame) override;

signals:
    void willSelectTabViewItem(platform::TabView *tabView, int index);
    void didSelectTabViewItem(platform::TabView *tabView, int index);

private:
    void adopt(View *view);
    // The item's view while it is in this tab view, else null.
    View *heldView(const Item *item) const;
    void layoutItemView(View *view);

    std::vector<std::unique_ptr<Item>> m_items;
    int m_selected = -1;
};

} // namespace platform
