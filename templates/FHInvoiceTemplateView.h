#pragma once

#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/View.h"
#include "templates/QVTemplateEditorController.h"

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QVariantMap>
#include <functional>
#include <optional>

class FHDraggableContainer;
class FHInvoiceElementClass;
class FHInvoiceElementsView;
class FHInvoiceTemplateClass;
class FHInvoiceTemplatePageClass;
class QMimeData;
class QVDocumentService;


namespace platform {
class Context;
}

// The working surface of the template editor: one page of the selected
// template at paper size with its background and one element view per
// visible element, in stacking order (the last subview in front). It keeps
// no model data: it reads and writes the template entities by key.
//
// It also brings elements onto the page (palette clicks and drops, toolbar
// commands, dropped images, pasted elements), renders the page thumbnails
// and answers the page list. An offscreen canvas in render-only mode draws
// one fixed page for a thumbnail.
class FHInvoiceTemplateView : public platform::View {
public:
    explicit FHInvoiceTemplateView(const QRectF &frame = QRectF());
    ~FHInvoiceTemplateView() override;

    bool isFlipped() const override { return true; }
    bool acceptsFirstResponder() const override { return true; }
    bool becomeFirstResponder() override;

    // ---- Connections ------------------------------------------------------
    QVTemplateEditorController *templateDelegate() const { return m_delegate.data(); }
    void setDelegate(QVTemplateEditorController *delegate);
    QVDocumentService *document() const { return m_document; }
    void setDocument(QVDocumentService *document) { m_document = document; }
    FHInvoiceElementsView *elementsView() const;
    void setElementsView(FHInvoiceElementsView *view);
    bool isRenderOnly() const { return m_renderOnly; }
    void setRenderOnly(bool renderOnly) { m_renderOnly = renderOnly; }
    bool isReload() const { return m_reloading; }
    // While the page prints: the sheet it is on and the sheets of the job,
    // which its page-number elements show instead of their sample; 0 and 0
    // on screen and in thumbnails.
    int printedPage() const { return m_printedPage; }
    int printedPageCount() const { return m_printedPageCount; }
    void setPrintedPage(int page, int pageCount);

    // ---- Template and page -----------------------------------------------
    FHInvoiceTemplateClass *selectedTemplate() const;
    // Null on an offscreen canvas, and when the page list selects no page.
    FHInvoiceTemplatePageClass *selectedPage() const;
    // The fixed page of an offscreen canvas; builds its element views.
    void setPage(FHInvoiceTemplatePageClass *page);

    // ---- Element views ----------------------------------------------------
    void initSubviews();
    void addSubviewInFront(platform::View *view);
    void removeAllSubviews();
    void reloadAllSubviews();
    // Every element's order number becomes its view's index (not undoable).
    void saveSubviewsOrder();
    QList<FHDraggableContainer *> elementViews() const;
    // Whether the view's element shows on the page: it is not hidden and
    // some of it lies on the paper (a smaller paper leaves elements beyond
    // its edges, where nothing of them is drawn or printed).
    bool showsOnPage(const FHDraggableContainer *view) const;
    // The frame moved, at its size, to where at least all but 4 points of
    // it lie on the paper.
    QRectF frameKeptOnPage(const QRectF &wanted) const;
    // Has the palette of this canvas mark the element types shown on the page.
    void updatePaletteMarks();

    // ---- Selection and inspector --------------------------------------
    void updateSelection(FHDraggableContainer *selected);
    FHDraggableContainer *selectedElementView() const;
    void initControls();
    // The template name field: every change is stored (a blank for an empty
    // text); the end of editing stores the untitled text for an empty one.
    void nameTextDidChange(const QString &text);
    void nameTextDidEndEditing(const QString &text);
    void tableStyleChanged(int style);

    // ---- Page geometry -----------------------------------------------------
    QSizeF pageSize() const;
    QSizeF pageSizeWithMargins() const { return pageSize(); }
    QRectF rectForPage(qint64 page) const;
    void reloadPageSize();

    // ---- Drawing -------------------------------------------------------
    void drawRect(const QRectF &dirtyRect) override;
    void drawPages();
    void drawContent();
    void drawBackgroundInRect(const QRectF &pageRect);

    // ---- Background ----------------------------------------------------
    // An absent colour or image clears the stored one.
    void changeBackground1(const std::optional<platform::Color> &color);
    void changeBackground2(const std::optional<platform::Color> &color);
    void swapBackgroundGradientColors();
    void imageChanged(const platform::Image &image);
    void imageTypeChanged(int type);

    // ---- Placement -------------------------------------------------------
    // The view class and, for a rectangle without size, the default frame
    // (at the origin) of an element type.
    FHDraggableContainer *createElementFromTag(int type, const QRectF &frame);
    static QSizeF defaultSizeForTag(int type, double canvasWidth);
    bool canAddElementWithTag(int type) const;
    void addElementWithTag(int type);
    void removeElementWithTag(int type);
    // The toolbars' shape items carry the tags 7780 to 7783.
    void addShape(int senderTag);
    void addTextBox();
    FHDraggableContainer *createContainerWithNewImage(const platform::Image &image, const QPointF &point);
    // A drop of palette elements, picture data or picture files at a point
    // of the canvas.
    bool performDragOperation(const QMimeData *data, const QPointF &point);
    void paste();
    void addElementFromDict(const QVariantMap &description);

    // ---- Thumbnails -------------------------------------------------------
    static QSize thumbnailSize(const QSizeF &pictureSize);
    // A picture of the page scaled into the thumbnail size with its frame.
    static QImage thumbnailFromImage(const QImage &page);
    // The canvas as drawn for a thumbnail (no shadow, no dashed borders).
    QImage renderedImage();
    void updatePreviewImage(const void *sender = nullptr);
    void updateAllPreviewImages();
    void updateAllImagesAfterDelay();
    void updateAllImages();
    qint64 pendingUpdates() const { return m_updateCount; }
    // How the delayed refresh is scheduled; tests run it by hand.
    using Scheduler = std::function<void(int milliseconds, QObject *context, std::function<void()> call)>;
    static void setScheduler(Scheduler scheduler);

    // ---- Page list ---------------------------------------------------------
    int numberOfPageRows() const;
    QString titleForPageRow(int row) const;
    platform::Image imageForPageRow(int row) const;
    void pagesSelectionDidChange();
    // The drag of a page row: the row number as text.
    QByteArray pageDragData(int row) const;
    // Whether a page dragged from `from` may be dropped above row `proposed`.
    bool validatePageDrop(int from, int proposed, bool onRow) const;
    // Moves the page; only drags from our own list with a row in range.
    bool acceptPageDrop(const QMimeData *data, QObject *source, int proposed);
    bool movePage(int from, int proposed);
    void removeSelectedPage();
    void addPageFromDict(const QVariantMap &description, int index);
    void copyPage();
    void pastePage();

    static const QString PageDragType;     // "FH_InvoicePageDragType"
    static const QString ElementsDragType; // "FHInvoiceElementsDragType"

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Lets the elements go and deletes their views.
    void takeDownElementViews();
    void changeBackground(const QString &key, const std::optional<platform::Color> &color);
    void placeNewElementView(FHDraggableContainer *view, int type, FHInvoiceElementClass *element);
    bool isDraggingInWindow() const;
    platform::Context *context() const;
    void beep() const;
    void storeThumbnail(FHInvoiceTemplatePageClass *page, const QImage &thumbnail);
    void reloadPagesList();

    QPointer<QVTemplateEditorController> m_delegate;
    QVDocumentService *m_document = nullptr;
    QPointer<platform::View> m_elementsView;
    FHInvoiceTemplatePageClass *m_page = nullptr;
    bool m_reloading = false;
    bool m_renderOnly = false;
    qint64 m_updateCount = 0;
    int m_printedPage = 0;
    int m_printedPageCount = 0;
};
