#pragma once

#include "platform/graphics/Font.h"
#include "platform/graphics/StyledText.h"
#include "platform/ui/View.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QStringList>
#include <functional>

class FHInvoiceElementClass;
class FHInvoiceTemplateView;

// The view of one element on the template canvas: the dashed border of its
// area, the eight resize handles while it is selected, moving and resizing
// with the mouse inside the canvas, deleting (by hiding the element), the
// stacking-order menu and copying. The frame is written back into the
// element after every mouse interaction. Subclasses draw the content in
// drawSubview().
//
// The two rectangle class operations are the element geometry the invoice
// renderer shares with the canvas.
class FHDraggableContainer : public platform::View {
public:
    // Handle numbers: 1 top-left, 2 top-right, 3 bottom-right, 4 bottom-left,
    // 5 top middle, 6 right middle, 7 bottom middle, 8 left middle.
    static constexpr double DragMargin = 4;
    static constexpr double MinimumSize = 15;
    static constexpr double MinimumSideWidth = 8;
    static constexpr double HandleSize = 5;

    explicit FHDraggableContainer(const QRectF &frame = QRectF());
    ~FHDraggableContainer() override;

    // ---- Geometry -------------------------------------------------------
    static QRectF getInsideRectFromRect(const QRectF &rect);        // x + 2, y + 2, w - 5, h - 5
    static QRectF getInsideRectNoBorderFromRect(const QRectF &rect); // x + 1, y + 1, w - 2, h - 2
    QRectF getInsideRect() const;
    virtual QRectF getInsideRectNoBorder() const;
    // The rectangle of a handle for a view of that size.
    static QRectF handleRect(int handle, const QSizeF &size);
    // The cursor kind of a handle: 0 "resizeLU", 1 "resizeUD", 2 "resizeRU", 3 "resizeLR".
    static int cursorKind(int handle);
    static QSet<int> availableCornersForSize(const QSizeF &size);
    virtual QSet<int> availableCorners() const;
    // The tolerant point-in-handle test: the right and bottom edges count,
    // compared on a grid of tenths of a point.
    static bool pointInRect(const QPointF &point, const QRectF &rect);
    // The frame a drag gives: from the mouse-down frame `start`, the mouse
    // movement (dx right, dy down) and the canvas size. Handle 0 moves.
    static QRectF draggedFrame(int handle, const QRectF &start, double dx, double dy, const QSizeF &canvas);

    bool isFlipped() const override { return true; }
    bool acceptsFirstResponder() const override { return true; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    // ---- Element and selection ----------------------------------------
    FHInvoiceElementClass *element() const { return m_element; }
    virtual void setElementas(FHInvoiceElementClass *element);
    int tag() const override { return m_tag; }
    void setTag(int tag);
    bool isSelected() const { return m_isSelected; }
    void setIsSelected(bool selected) { m_isSelected = selected; }
    int clickedCorner() const { return m_clickedCorner; }
    // The canvas this view lies on; null when none.
    FHInvoiceTemplateView *canvas() const;

    // Writes the frame into the element when its text differs.
    virtual void frameChanged();

    // ---- Drawing --------------------------------------------------------
    void drawRect(const QRectF &dirtyRect) override;
    virtual bool drawBorder() const;
    virtual void drawSubview();
    void drawCornerPointInRect(const QRectF &rect);
    void resetCursorRects() override;
    // The handle rectangles of the last drawing, as rectangle texts.
    const QStringList &allCornerRects() const { return m_allCornerRects; }
    const QStringList &cornerRects() const { return m_cornerRects; }
    const QList<int> &cornerTypes() const { return m_cornerTypes; }

    // ---- Mouse and keys ------------------------------------------------
    virtual void doubleClickAction();
    void mouseDown(const platform::Event &event) override;
    void mouseDragged(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;
    void keyDown(const platform::Event &event) override;
    // Hides the element (not undoable) and takes the view off the canvas.
    // The view is deleted later; touch nothing of it after this call.
    void removeFromView();

    // ---- Stacking order ------------------------------------------------
    void sendBack();
    void sendFront();
    void sendBackward();
    void sendForward();
    platform::Menu *menuForEvent(const platform::Event &event) override;
    // The stacking commands and copy: answered by name, not registered with
    // each of the thousands of views of a page (each would hold a table).
    bool respondsToAction(const QByteArray &action) const override;
    bool performAction(const QByteArray &action, QObject *sender) override;
    void saveOrderNr();
    void willRemoveFromSuperview();

    // ---- Text attributes and copying -----------------------------------
    using FontConversion = std::function<platform::Font(const platform::Font &)>;
    using AttributesConversion = std::function<platform::TextAttributes(const platform::TextAttributes &)>;
    virtual void changeFont(const FontConversion &convert);
    virtual void changeAttributes(const AttributesConversion &convert);
    // Puts the element's description on the clipboard.
    void copy();

protected:
    void postPreviewNeedsUpdate();

private:
    void moveInCanvas(int steps);

    FHInvoiceElementClass *m_element = nullptr;
    int m_tag = -1;
    bool m_isSelected = false;
    int m_clickedCorner = 0;
    QPointF m_dragPoint;
    QRectF m_clickRect;
    QStringList m_allCornerRects;
    QStringList m_cornerRects;
    QList<int> m_cornerTypes;
};
