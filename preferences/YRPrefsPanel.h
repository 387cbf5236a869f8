#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <functional>

#include "platform/graphics/Image.h"
#include "platform/ui/TabView.h"
#include "platform/ui/View.h"

// The strip of pane buttons at the top of the preferences window: one icon
// with its label per pane of the tab view, the shown pane framed. Pressing a
// button switches the pane, sizes the window to the pane's size with its top
// edge kept, and titles the window with the pane's label.
class YRPrefsPanel : public platform::View {
    Q_OBJECT
public:
    static constexpr double Height = 58;
    static constexpr double ItemWidth = 72;

    explicit YRPrefsPanel(const QRectF &frame = QRectF());
    ~YRPrefsPanel() override;

    bool isFlipped() const override { return true; }

    platform::TabView *tabView() const { return m_tabView.data(); }
    void setTabView(platform::TabView *tabView);

    // Asked before every switch after the first; told after the new pane is
    // selected (the preferences fill it then).
    void setWillChangePanes(std::function<void()> hook) { m_willChangePanes = std::move(hook); }
    void setDidSelectPane(std::function<void()> hook) { m_didSelectPane = std::move(hook); }
    // The number of custom lines of the My Info pane, for its height.
    void setCustomLineCount(std::function<int()> count) { m_customLineCount = std::move(count); }

    // Rebuilds the buttons from the tab view's items, then shows the first
    // pane without asking and without retitling (the title is the selected
    // pane's label already).
    void mapTabsToToolbar();
    void awake();

    // Switches to the pane at `index`; an index out of range changes nothing.
    void changePanes(int index);
    // While a switch made by a pane button pressed from the keyboard (Space
    // on it) runs: the button keeps the keyboard.
    bool isSwitchingByButtonKey() const { return m_switchingByButtonKey; }
    // Switches to the next enabled pane (`step` 1) or the previous one (-1),
    // round from the last to the first: what Control-Tab and Control-Page
    // Down ask of the window's pane chooser.
    void selectNeighbourPane(int step);
    // The window size of a pane by its label.
    QSizeF sizeForLabel(const QString &label) const;

    // Buttons: enabled ones switch panes, disabled ones do nothing.
    int numberOfItems() const { return int(m_items.size()); }
    QString itemIdentifier(int index) const;
    bool isItemEnabled(int index) const;
    void setItemEnabled(int index, bool enabled);
    QRectF itemRect(int index) const;

    static platform::Image getImageFromIdent(const QString &identifier);
    static void disableAnimation() { s_animationEnabled = false; }
    static void enableAnimation() { s_animationEnabled = true; }
    static bool animationEnabled() { return s_animationEnabled; }

    void mouseDown(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;
    void drawRect(const QRectF &dirtyRect) override;

private:
    struct Item {
        QString identifier;
        QString label;
        bool enabled = true;
    };
    int itemAtPoint(const QPointF &point) const;

    QPointer<platform::TabView> m_tabView;
    QList<Item> m_items;
    QHash<QString, QSizeF> m_viewSizes;
    bool m_firstLaunchEnded = false;
    int m_pressed = -1;
    bool m_switchingByButtonKey = false;
    std::function<void()> m_willChangePanes;
    std::function<void()> m_didSelectPane;
    std::function<int()> m_customLineCount;
    static bool s_animationEnabled;
};
