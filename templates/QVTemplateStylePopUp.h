#pragma once

#include "templates/QVTemplateEditorController.h"

#include "platform/store/ManagedObject.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class QVBlackPopUpWindow;
class QVTemplateStylePopUpArrow;
class QVTemplateStylePopUpList;
class QVTemplateStylePopUpListItem;
class QVTemplateStylePopUpScrollView;
class QVTemplateStylePopUpSeparator;

namespace platform {
class View;
}

// The picker through which the invoice screens give the selected invoices
// another template: a dark pop-up with one row per template (cover and name,
// a check mark on the templates those invoices use), then "Template Editor".
// With more than ten templates ten rows show at a time; the list scrolls
// with the wheel or while the pointer rests over the arrows.
class QVTemplateStylePopUp : public QObject {
public:
    explicit QVTemplateStylePopUp(QVTemplateEditorController *controller);
    ~QVTemplateStylePopUp() override;

    // The height of the pop-up for n template rows.
    static double contentHeight(int rows);

    QVTemplateEditorController *controller() const { return m_controller.data(); }
    const platform::ObjectList &selectedItems() const { return m_selectedItems; }
    void setSelectedItems(const platform::ObjectList &templates);

    QVBlackPopUpWindow *popUp() const { return m_popUp; }
    QVTemplateStylePopUpScrollView *scrollview() const { return m_scrollview; }
    QVTemplateStylePopUpList *templateList() const;
    QVTemplateStylePopUpListItem *editorItem() const { return m_editorItem; }
    QVTemplateStylePopUpSeparator *separator() const { return m_separator; }
    QVTemplateStylePopUpArrow *upImage() const { return m_upImage; }
    QVTemplateStylePopUpArrow *downImage() const { return m_downImage; }

    // Rebuilds the content; shows the pop-up at the view when there is one.
    void showForView(platform::View *view);
    void hide();
    void windowResigned(QObject *sender);
    void updateButtons();
    bool isScrolling() const { return m_scrollsUp || m_scrollsDown; }
    void deselectAllItems();
    // The hover zones over the arrows, for a point in the pop-up window's
    // own top-down coordinates.
    void moveToPoint(const QPointF &point);
    void handleTimer();
    bool isTimerRunning() const { return m_scrollTimer.isActive(); }

private:
    void fireTimer();
    void invalidateTimer();
    void removeMonitor();

    QPointer<QVTemplateEditorController> m_controller;
    QVBlackPopUpWindow *m_popUp = nullptr;
    QVTemplateStylePopUpScrollView *m_scrollview = nullptr;
    QVTemplateStylePopUpListItem *m_editorItem = nullptr;
    QVTemplateStylePopUpArrow *m_upImage = nullptr;
    QVTemplateStylePopUpArrow *m_downImage = nullptr;
    QVTemplateStylePopUpArrow *m_gap = nullptr;
    QVTemplateStylePopUpSeparator *m_separator = nullptr;
    platform::ObjectList m_selectedItems;
    QTimer m_scrollTimer;
    bool m_scrollsUp = false;
    bool m_scrollsDown = false;
    int m_moveMonitor = 0;
};
