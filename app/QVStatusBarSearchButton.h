#pragma once

#include "kit/ZVActionList.h"
#include "kit/ZVGridListItem.h"
#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/View.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <memory>

class QVSearchable;

namespace platform {
class Menu;
class MenuItem;
class TextField;
} // namespace platform

// The bottom bar's search item: a search field whose menu lists the search
// categories of the list it drives (its target). Typing, clearing and
// choosing a category tell the target to search; the target then reads the
// phrase and the category from here.
//
// Three states: no target (no menu, no category), a target without
// categories (no menu), a target with categories (the menu, one of them
// ticked; the first right after the target was set).
class QVStatusBarSearchButton : public platform::View, public ZVGridListItem, public platform::TextFieldDelegate {
    Q_OBJECT
public:
    static constexpr double Width = 150;
    static constexpr double Height = 45;

    explicit QVStatusBarSearchButton(const QRectF &frame = QRectF());
    ~QVStatusBarSearchButton() override;

    // 150 by 45 at the same place; the field fills the item.
    void sizeToFit() override;

    // The list searches go to (not owned). Setting a list makes the
    // category menu from its categories, ticks the first and runs no search;
    // setting none leaves everything as it was.
    void setTarget(QVSearchable *target);
    QVSearchable *target() const;

    // Empties the text; no search runs and the category stays.
    void resetSearch();
    // The text, or a null string while the field is empty.
    QString searchPhrase() const;
    // Ticks the category at the index; an index outside the menu is ignored.
    // No search runs.
    void setCategoryIndex(qint64 index);
    // The ticked category's index, or -1 when none is ticked.
    qint64 selectedCategoryIndex() const;
    // Tells the receivers (the target) to search, with this item as sender.
    void doSearch(QObject *sender);
    // The action of the category entries: ticks the entry alone, then searches.
    void setSearchCategory(platform::MenuItem *item);

    platform::TextField *searchField() const;
    // The field's category menu; null while the target gives no categories.
    platform::Menu *searchMenuTemplate() const;
    ZVActionList *actions() const { return m_actions.get(); }

    // The field tells its text changes and the Esc key here. Text changes
    // that follow each other within the typing pause make one search, run
    // once the typing pauses; any other search runs at once and takes the
    // waiting one's place. The pause is as long as the last search took,
    // and TypingPause at most (or before the first search): waiting longer
    // than a search takes saves the typist nothing, since a key that comes
    // while a search runs waits no longer than the search, and a fast
    // search so shows its result within twice its own time.
    static constexpr int TypingPause = 40; // milliseconds
    // The pause the next typed text waits for.
    int typingPause() const;
    void controlTextDidChange(platform::TextField *field) override;
    // Whether a search for typed text waits for the typing to pause.
    bool isSearchPending() const;
    bool doCommandBySelector(platform::TextField *field, const QByteArray &command) override;

private:
    class SearchField;
    void setSearchMenuTemplate(std::unique_ptr<platform::Menu> menu);

    std::unique_ptr<ZVActionList> m_actions;
    SearchField *m_searchField = nullptr;
    QPointer<platform::MenuItem> m_selectedMenuItem;
    QVSearchable *m_target = nullptr;
    QPointer<QObject> m_targetGuard;
    QTimer *m_typingTimer = nullptr;
    // How long the last search took; negative before the first one.
    qint64 m_lastSearchMilliseconds = -1;
};
