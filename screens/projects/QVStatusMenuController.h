#pragma once

class QVDocument;

// The owner of the menu-bar timer item. The item itself is not built yet;
// the controller keeps whether it is shown.
class QVStatusMenuController {
public:
    static QVStatusMenuController *sharedInstance();

    // Shows the item unless it is shown already.
    void showStatusMenu(QVDocument *document);
    // Removes the item when it is shown.
    void hideStatusMenu(QVDocument *document);
    bool isStatusMenuShown() const { return m_shown; }

private:
    QVStatusMenuController() = default;
    bool m_shown = false;
};
