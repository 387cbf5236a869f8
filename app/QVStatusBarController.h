#pragma once

#include "app/QVStatusBarButton.h"
#include "app/QVStatusBarSearchButton.h"
#include "app/QVStatusBarView.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

class ZVGridList;

namespace platform {
class View;
}

// The bottom bar of a document window: it owns the bar's shared command
// buttons and its search item, and puts into the bar's three areas whatever
// views the current screen asks for. Each button exists once per window and
// moves between the areas and the screens; a screen registers its own
// handlers on the buttons it uses (the controller registers none).
//
// The controller keeps the search text in the window's restorable state.
class QVStatusBarController : public QObject {
    Q_OBJECT
public:
    explicit QVStatusBarController(QObject *parent = nullptr);
    ~QVStatusBarController() override;

    QVStatusBarSearchButton *searchButton() const { return m_searchButton.data(); }
    QVStatusBarButton *addButton() const { return m_addButton.data(); }
    QVStatusBarButton *payButton() const { return m_payButton.data(); }
    QVStatusBarButton *infoButton() const { return m_infoButton.data(); }
    QVStatusBarButton *duplicateButton() const { return m_duplicateButton.data(); }
    QVStatusBarButton *styleButton() const { return m_styleButton.data(); }
    QVStatusBarButton *textBoxButton() const { return m_textBoxButton.data(); }
    QVStatusBarButton *shapesButton() const { return m_shapesButton.data(); }
    QVStatusBarButton *colorsButton() const { return m_colorsButton.data(); }
    QVStatusBarButton *fontsButton() const { return m_fontsButton.data(); }
    QVStatusBarButton *printButton() const { return m_printButton.data(); }
    QVStatusBarButton *sendButton() const { return m_sendButton.data(); }
    QVStatusBarButton *invoiceButton() const { return m_invoiceButton.data(); }
    QVStatusBarButton *clientButton() const { return m_clientButton.data(); }
    QVStatusBarButton *projectButton() const { return m_projectButton.data(); }
    QVStatusBarButton *inventoryButton() const { return m_inventoryButton.data(); }
    QVStatusBarButton *invoicesButton() const { return m_invoicesButton.data(); }
    QVStatusBarButton *previewButton() const { return m_previewButton.data(); }
    // The seventeen shared buttons in the order they are made.
    QList<QVStatusBarButton *> buttons() const;

    // The bar view (part of the window; set once as the window is made).
    QVStatusBarView *bar() const { return m_bar.data(); }
    void setBar(QVStatusBarView *bar);

    // Replace the views of one area (an empty list empties it) and lay the
    // bar out. The left area begins with the search item while search is
    // enabled. Every shared button placed comes out enabled.
    void setLeftViews(const QList<platform::View *> &views);
    void setCenterViews(const QList<platform::View *> &views);
    void setRightViews(const QList<platform::View *> &views);
    void setLeftViewsCenterViewsRightViews(const QList<platform::View *> &left, const QList<platform::View *> &center,
                                           const QList<platform::View *> &right);

    bool searchEnabled() const { return m_searchEnabled; }
    // Puts the search item at the head of the left area or takes it out (it
    // then forgets its target); lays out the left area alone.
    void setSearchEnabled(bool enabled);

    void encodeRestorableStateWithCoder(QVariantMap &coder) const;
    void restoreStateWithCoder(const QVariantMap &coder);

private:
    void fillArea(ZVGridList *grid, const QList<platform::View *> &views, bool left);

    QPointer<QVStatusBarSearchButton> m_searchButton;
    QPointer<QVStatusBarButton> m_addButton;
    QPointer<QVStatusBarButton> m_payButton;
    QPointer<QVStatusBarButton> m_infoButton;
    QPointer<QVStatusBarButton> m_duplicateButton;
    QPointer<QVStatusBarButton> m_styleButton;
    QPointer<QVStatusBarButton> m_textBoxButton;
    QPointer<QVStatusBarButton> m_shapesButton;
    QPointer<QVStatusBarButton> m_colorsButton;
    QPointer<QVStatusBarButton> m_fontsButton;
    QPointer<QVStatusBarButton> m_printButton;
    QPointer<QVStatusBarButton> m_sendButton;
    QPointer<QVStatusBarButton> m_invoiceButton;
    QPointer<QVStatusBarButton> m_clientButton;
    QPointer<QVStatusBarButton> m_projectButton;
    QPointer<QVStatusBarButton> m_inventoryButton;
    QPointer<QVStatusBarButton> m_invoicesButton;
    QPointer<QVStatusBarButton> m_previewButton;
    QPointer<QVStatusBarView> m_bar;
    bool m_searchEnabled = true;
};
