/*
 * Makes the search item and the buttons of the bottom bar once, then moves them in and out of the
 * bar's left, center and right areas as callers ask. The bar must be set first, since the area
 * setters do nothing without one. All three setters go through fillArea(), which keeps a view in
 * one area at a time. Views that stand in no parent stay this object's to delete. The search text
 * is the only thing saved and restored.
 */
#include "app/QVStatusBarController.h"

#include "app/QVStatusBarButton.h"
#include "app/QVStatusBarSearchButton.h"
#include "app/QVStatusBarView.h"
#include "kit/ZVGridList.h"
#include "platform/foundation/StringTable.h"
#include "platform/graphics/Image.h"
#include "platform/ui/TextField.h"

namespace {

// Names the entry in the saved state for both writing and reading; with another name, text saved
// earlier would no longer be found.
const QString StatusStateKey = QStringLiteral("QVStatusBarController");

// One button's recipe. `field` points to the controller's member that receives the button, so a
// single loop can fill them all. A null picture name means the button has no picture for that
// state.
struct ButtonRow {
    QPointer<QVStatusBarButton> QVStatusBarController::*field;
    const char *title;
    const char *image;
    const char *pressed;
    const char *down;
    const char *downPressed;
    const char *disabled;
    QRectF imageRect;
    double minimumWidth;
};

} // namespace

// The search item and the buttons are made without a parent, so until they are placed only the
// destructor here frees them.
QVStatusBarController::QVStatusBarController(QObject *parent) : QObject(parent)
{
    m_searchEnabled = true;
    m_searchButton = new QVStatusBarSearchButton(QRectF());
    m_searchButton->setAutoresizingMask(platform::View::MinXMargin | platform::View::MaxYMargin);

    using C = QVStatusBarController;
    // Of each picture's rectangle, the y and the size last; QVStatusBarButton::sizeToFit() centres
    // x anew. Pay's picture starts at 12, but on a 45 point button it moves to (45 - 19) / 2 = 13.
    const ButtonRow rows[] = {
        {&C::m_addButton, "Add", "addButton.png", "addButtonPressed.png", nullptr, nullptr, nullptr,
         QRectF(0, 0, 45, 45), 45},
        {&C::m_payButton, "Pay", "payButton.png", "payButtonPressed.png", nullptr, nullptr, "payButtonDisabled.png",
         QRectF(12, 5, 19, 20), 45},
        {&C::m_infoButton, "Info", "infoButton.png", "infoButtonPressed.png", "infoButtonDown.png",
         "infoButtonDownPressed.png", nullptr, QRectF(12, 5, 19, 20), 45},
        {&C::m_duplicateButton, "Copy", "duplicateButton.png", "duplicateButtonPressed.png", nullptr, nullptr, nullptr,
         QRectF(15, 5, 17, 20), 45},
        {&C::m_styleButton, "Style", "styleButton.png", "styleButtonPressed.png", nullptr, nullptr, nullptr,
         QRectF(12, 5, 18, 20), 45},
        {&C::m_textBoxButton, "Text", "textButton.png", "textButtonPressed.png", nullptr, nullptr, nullptr,
         QRectF(10, 2, 26, 27), 45},
        {&C::m_shapesButton, "Shapes", "shapesButton.png", "shapesButtonPressed.png", nullptr, nullptr, nullptr,
         QRectF(12, 4, 22, 23), 45},
        {&C::m_colorsButton, "Colors", "colorsButton.png", "colorsButtonPressed.png", nullptr, nullptr, nullptr,
         QRectF(9, 5, 26, 20), 45},
        {&C::m_fontsButton, "Fonts", "fontsButton.png", "fontsButtonPressed.png", nullptr, nullptr, nullptr,
         QRectF(10, 4, 23, 22), 45},
        {&C::m_printButton, "Print", "printButton.png", "printButtonPressed.png", nullptr, nullptr,
         "printButtonDisabled.png", QRectF(12, 5, 18, 20), 45},
        {&C::m_sendButton, "Send", "sendButton.png", "sendButtonPressed.png", nullptr, nullptr,
         "sendButtonDisabled.png", QRectF(12, 5, 18, 20), 45},
        {&C::m_invoiceButton, "Invoice", "invoiceButton.png", "invoiceButtonPressed.png", nullptr, nullptr, nullptr,
         QRectF(14, 7, 15, 20), 45},
        {&C::m_clientButton, "Client", "clientButton.png", "clientButtonPressed.png", "clientButtonDown.png", nullptr,
         nullptr, QRectF(13, 5, 20, 20), 45},
        {&C::m_projectButton, "Projects", "projectsButton.png", "projectsButtonPressed.png", "projectsButtonDown.png",
         nullptr, nullptr, QRectF(13, 5, 21, 20), 45},
        {&C::m_inventoryButton, "Inventory", "inventoryButton.png", "inventoryButtonPressed.png",
         "inventoryButtonDown.png", nullptr, nullptr, QRectF(17, 5, 20, 20), 55},
        {&C::m_invoicesButton, "Invoices", "invoicesButton.png", "invoicesButtonPressed.png", "invoicesButtonDown.png",
         nullptr, nullptr, QRectF(19, 5, 15, 20), 55},
        {&C::m_previewButton, "Preview", "previewButton.png", "previewButtonPressed.png", nullptr, nullptr,
         "previewButtonDisabled.png", QRectF(12, 5, 18, 21), 45},
    };
    auto image = [](const char *name) {
        return name ? platform::Image::named(QString::fromLatin1(name)) : platform::Image();
    };
    for (const ButtonRow &row : rows) {
        auto *button = new QVStatusBarButton(QRectF());
        button->setImage(image(row.image));
        button->setPressedImage(image(row.pressed));
        if (row.down)
            button->setDownImage(image(row.down));
        if (row.downPressed)
            button->setDownPressedImage(image(row.downPressed));
        if (row.disabled)
            button->setDisabledImage(image(row.disabled));
        button->setTitle(platform::localized(QString::fromLatin1(row.title)));
        button->setImageFrame(row.imageRect);
        button->setAutoresizingMask(platform::View::MinXMargin | platform::View::MaxYMargin);
        // A new button already has a minimum of 45. setWidth() measures the title again, so it may
        // follow setTitle(): with a minimum of 55, a title 50 wide gives 55 and one 60 wide gives
        // 66.
        if (row.minimumWidth != 45)
            button->setWidth(row.minimumWidth);
        this->*row.field = button;
    }
    // Holds only until Print is placed, as fillArea() enables each button it adds.
    m_printButton->setDisabled(true);
}

QVStatusBarController::~QVStatusBarController()
{
    // What stands in the bar belongs to the window until it goes; the rest
    // is ours.
    QList<platform::View *> owned = {m_searchButton.data()};
    for (QVStatusBarButton *button : buttons())
        owned.append(button);
    // A pointer is null if its view has already been deleted, and a view with a parent is left for
    // that parent to delete.
    for (platform::View *view : owned)
        if (view && !view->parentWidget())
            delete view;
}

// The destructor frees what this list names, so a new button needs an entry here as well as a row
// in the constructor. Entries may be null once a window has deleted its buttons.
QList<QVStatusBarButton *> QVStatusBarController::buttons() const
{
    return {m_addButton,       m_payButton,    m_infoButton,   m_duplicateButton, m_styleButton,
            m_textBoxButton,   m_shapesButton, m_colorsButton, m_fontsButton,     m_printButton,
            m_sendButton,      m_invoiceButton, m_clientButton, m_projectButton,  m_inventoryButton,
            m_invoicesButton,  m_previewButton};
}

// Only remembers the bar; the areas must be set again to fill it.
void QVStatusBarController::setBar(QVStatusBarView *bar)
{
    m_bar = bar;
}

// Replaces the content of one area. Callers must have checked m_bar, which is used here without a
// test. Null entries in `views` are skipped, and an empty list clears the area, except for the
// search item on the left.
void QVStatusBarController::fillArea(ZVGridList *grid, const QList<platform::View *> &views, bool left)
{
    if (!grid)
        return;
    grid->removeAllViews();
    // The search item goes in ahead of the given views, so callers do not list it themselves.
    if (left && m_searchEnabled && m_searchButton)
        grid->addView(m_searchButton);
    for (platform::View *view : views) {
        if (!view)
            continue;
        // A view stands in one area at a time: one that moves here leaves the
        // area it stood in, which would otherwise still place it.
        for (ZVGridList *other : {m_bar->leftGrid(), m_bar->centerGrid(), m_bar->rightGrid()}) {
            if (other != grid && other->views().contains(view))
                other->removeView(view);
        }
        // Placing a button enables it, whatever state it was left in. A caller that wants it
        // disabled must do that after setting the areas.
        if (auto *button = qobject_cast<QVStatusBarButton *>(view))
            button->setDisabled(false);
        grid->addView(view);
    }
    m_bar->sizeToFit();
}

// Without a bar the views are dropped, not kept for a later setBar().
void QVStatusBarController::setLeftViews(const QList<platform::View *> &views)
{
    if (m_bar)
        fillArea(m_bar->leftGrid(), views, true);
}

void QVStatusBarController::setCenterViews(const QList<platform::View *> &views)
{
    if (m_bar)
        fillArea(m_bar->centerGrid(), views, false);
}

void QVStatusBarController::setRightViews(const QList<platform::View *> &views)
{
    if (m_bar)
        fillArea(m_bar->rightGrid(), views, false);
}

// The order decides when a view is named twice: one given for both left and right ends up on the
// right, because the later call takes it out of the earlier area.
void QVStatusBarController::setLeftViewsCenterViewsRightViews(const QList<platform::View *> &left,
                                                              const QList<platform::View *> &center,
                                                              const QList<platform::View *> &right)
{
    setLeftViews(left);
    setCenterViews(center);
    setRightViews(right);
}

// The flag is kept even without a bar, and the next fill of the left area follows it.
void QVStatusBarController::setSearchEnabled(bool enabled)
{
    m_searchEnabled = enabled;
    ZVGridList *grid = m_bar ? m_bar->leftGrid() : nullptr;
    if (!grid || !m_searchButton)
        return;
    // Checking whether the item already stands there makes repeated calls harmless: it is neither
    // inserted twice nor removed when absent.
    const bool standing = grid->views().contains(m_searchButton.data());
    if (enabled && !standing) {
        grid->insertView(m_searchButton, 0);
    } else if (!enabled && standing) {
        grid->removeView(m_searchButton);
        // Taking the item out also cuts it off from its target; enabling it again does not bring
        // the target back, so the caller has to set it.
        m_searchButton->setTarget(nullptr);
    }
    grid->sizeToFit();
}

void QVStatusBarController::encodeRestorableStateWithCoder(QVariantMap &coder) const
{
    const QString text = m_searchButton ? m_searchButton->searchField()->stringValue() : QString();
    // The entry is written in every case, with an empty string when there is no text or no search
    // item.
    coder.insert(StatusStateKey, text.isNull() ? QStringLiteral("") : text);
}

// A missing entry, or one that is not a string, leaves the field as it is. The category and the
// enabled flag are not part of the state.
void QVStatusBarController::restoreStateWithCoder(const QVariantMap &coder)
{
    const auto entry = coder.constFind(StatusStateKey);
    if (entry == coder.constEnd() || entry->typeId() != QMetaType::QString || !m_searchButton)
        return;
    m_searchButton->searchField()->setStringValue(entry->toString());
}
