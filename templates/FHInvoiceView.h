#pragma once

#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/StyledText.h"
#include "platform/ui/View.h"

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>

class FHInvoiceElementClass;
class FHInvoiceTemplateClass;
class FHInvoiceTemplatePageClass;
class QVDocumentService;
class QVInvoice;
class QVItem;

// Draws one invoice through its invoice template as a column of pages: each
// page white, with the template's background and the elements of the template
// page that belongs to it; the page that holds the items table is repeated as
// often as the lines need, and the totals follow the last line.
//
// On screen the pages stand 8 points apart on a grey-blue desk with a soft
// shadow, and the whole drawing is kept in an image that ordinary redraws
// copy. In render-only mode (printing and PDF) the pages abut from the top,
// the view's frame holds all of them and every draw lays the invoice out
// again. The view is flipped: y grows downward, as template frames do.
//
// The invoice drawn is the one set with setInvoiceOverride(), else the one
// the document selects on its current screen. The view never owns the
// document or the invoice.
class FHInvoiceView : public platform::View {
public:
    explicit FHInvoiceView(const QRectF &frame = QRectF());
    ~FHInvoiceView() override;

    // The decimal formatter of material quantities (the user's locale).
    static platform::NumberFormatter totalFromatter();
    // Makes the date formatter of the placeholders afresh (short date style).
    void initFonts();

    // ---- The document and the invoice ----------------------------------
    // Null when none was set or the document has gone away.
    QVDocumentService *document() const;
    void setDocument(QVDocumentService *document);
    // An invoice to draw in preference to the current screen's selection
    // (the print road passes the invoice it was asked to print); null
    // returns to the selection.
    QVInvoice *invoiceOverride() const { return m_invoiceOverride; }
    void setInvoiceOverride(QVInvoice *invoice);

    QVInvoice *selectedInvoice() const;
    FHInvoiceTemplateClass *selectedTemplate() const;
    // Whether the invoice drawn has a template.
    bool isNew() const;

    // ---- Pages ----------------------------------------------------------
    bool isFlipped() const override { return true; }
    bool isRenderOnlyView() const { return m_renderOnly; }
    void setIsRenderOnlyView(bool renderOnly);
    QSizeF renderOnlyPageSize() const { return m_renderOnlyPageSize; }
    // Counts the pages for that page size and sets the frame to hold them
    // all. Set the document (or the invoice) and render-only mode first.
    void setRenderOnlyPageSize(const QSizeF &size);

    // Render-only: the render-only size; on screen the page of the
    // document's template print settings.
    QSizeF pageSize() const;
    float pageXSpace() const;
    float pageYSpace() const;
    // View page p (from 1) in the view's coordinates.
    QRectF rectForPage(qint64 page) const;
    qint64 requiredNumberOfPages() const { return m_numberOfPages + m_extraPages; }
    qint64 numberOfPages() const { return m_numberOfPages; }
    qint64 extraPages() const { return m_extraPages; }
    qint64 mainPage() const { return m_mainPage; }
    // The legacy style of an invoice without a template.
    int type() const { return m_type; }
    // The template page (position from 0 in tag order) that view page p shows.
    qint64 templatePageIndexForPage(qint64 page) const;

    // The view pages that repeat the main template page for the invoice's
    // lines (may be negative: no lines); sets mainPage when the template has
    // a shown items table.
    int getNumberOfExtraPagesForTemplate(FHInvoiceTemplateClass *invoiceTemplate);
    void recalculatePages();
    void calculateRequiredPages();
    // Gives the invoice drawn that template when it has another one, counts
    // the pages again and redraws.
    void setTemplate(FHInvoiceTemplateClass *invoiceTemplate);

    bool needsToUpdateCache() const { return m_needsToUpdateCache; }
    void setNeedsToUpdateCache(bool flag);
    // Called with the superview when lines need more pages after a template
    // change, so that the host can size the view again.
    void setNeedsResizeHandler(std::function<void(platform::View *superview)> handler);

    // ---- Drawing --------------------------------------------------------
    void drawRect(const QRectF &dirtyRect) override;
    // Draws view page p into the current graphics context with the page's
    // top left corner at the origin, cut to the page.
    void drawPage(qint64 page);
    // View page p as a picture of scale pixels per point, drawn as for print.
    QImage imageOfPage(qint64 page, double scale = 1.0);

    void drawPages();
    void drawContent();
    void drawFromTemplateInRect(const QRectF &pageRect);
    void drawBackgroundInRect(const QRectF &pageRect);
    void drawElementsFromPage(FHInvoiceTemplatePageClass *templatePage, const QRectF &pageRect);
    void drawMainTableInRect(const QRectF &rect, FHInvoiceElementClass *element);
    void drawTotalsTableInRect(const QRectF &rect, FHInvoiceElementClass *element);

    // The texts of the totals table's rows as drawn, one list of cell texts
    // (visible columns, left to right) per row, top to bottom.
    QList<QStringList> getTotalsTableTexts(FHInvoiceElementClass *element) const;
    // The ids of the totals lines the invoice needs drawn even when hidden.
    static QSet<QString> totalsLinesShownAnyway(const QVInvoice *invoice);

    // The view page being drawn, the lines drawn so far in this pass and the
    // rectangle the last items table used.
    int page() const { return m_page; }
    // Every drawing pass sets it page by page; the page-number texts read it.
    void setPage(int page) { m_page = page; }
    int drawnItems() const { return m_drawnItems; }
    QRectF tableFrame() const { return m_tableFrame; }

    // ---- Texts ----------------------------------------------------------
    QString getReplacementForPlaceholder(const QString &placeholder) const;
    // Copies with the placeholders (first occurrence of each) replaced, and
    // with the page number and count put in.
    platform::StyledText getInvoiceAttributedStringFrom(const platform::StyledText &text) const;
    platform::StyledText getPageNumberAttributedStringFrom(const platform::StyledText &text) const;
    // The text with its first "1" made the page number and its last "2" the
    // page count, each in the attributes of the character it replaces.
    static platform::StyledText pageNumberText(const platform::StyledText &text, qint64 page, qint64 pageCount);
    // The cell text of an item in the column of that identifier; null when
    // the value shown is unset.
    QString getValueForItemIdentifier(QVItem *item, const QString &identifier) const;
    // The same by column number (0 to 8, counted without the tax column
    // while the item's document has taxes off).
    static QString getValueForItemColumn(QVItem *item, qint64 column);
    // The business logo, flipped to draw upright here; absent when none.
    platform::Image getLogo() const;

    // ---- Events ---------------------------------------------------------
    void mouseDown(const platform::Event &event) override;
    platform::Menu *menuForEvent(const platform::Event &event) override;
    // Called on a double click; does nothing here.
    virtual void editSelectedInvoice();

private:
    QVDocumentService *effectiveDocument() const;
    bool taxesEnabled() const;
    bool inLiveResize() const;
    void drawPassInto(const QRectF &dirtyRect);
    void setFrameForPages(qint64 pages);

    QVDocumentService *m_document = nullptr;
    // Set when the document is a QObject, so that a document gone away reads as none.
    QPointer<QObject> m_documentGuard;
    bool m_documentIsObject = false;
    QVInvoice *m_invoiceOverride = nullptr;

    platform::DateFormatter m_dateFormatter;
    QImage m_cacheImage;
    QSizeF m_cacheSize;
    qint64 m_numberOfPages = 1;
    qint64 m_extraPages = 0;
    qint64 m_mainPage = 0;
    int m_page = 1;
    int m_type = 0;
    bool m_needsToUpdateCache = false;
    int m_drawnItems = 0;
    bool m_renderOnly = false;
    QSizeF m_renderOnlyPageSize;
    QRectF m_tableFrame;
    // The part of the view being drawn; pages outside it are only laid out
    // (their lines counted), not painted.
    QRectF m_paintRect;
    bool m_layoutOnly = false;
    std::function<void(platform::View *)> m_needsResize;
};
