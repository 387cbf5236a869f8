#pragma once

// The pop-up that lists an invoice's history records. The pop-up itself is
// not built yet: it is never visible.
class QVHistoryPopUp {
public:
    static QVHistoryPopUp *sharedInstance();

    bool isVisible() const { return m_visible; }
    // Hides the pop-up and empties its records.
    void hide();

private:
    QVHistoryPopUp() = default;
    bool m_visible = false;
};
