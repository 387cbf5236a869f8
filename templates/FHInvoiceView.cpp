/*
 * Draws an invoice through its template, as sheets one below the other, for the screen, for print
 * and for pictures of single pages. Each drawing pass goes from drawRect through drawPassInto,
 * which counts the sheets, paints the blank paper and then walks the sheets from the first to the
 * last. The invoice lines run on from sheet to sheet through the counter m_drawnItems, so a sheet
 * can be drawn rightly only after the ones before it have been laid out. The counting and the
 * drawing must use the same table measures, or lines would be lost or sheets left over.
 */
#include "templates/FHInvoiceView.h"

#include "templates/FHInvoiceElementClass.h"
#include "templates/FHInvoiceTableLayout.h"
#include "templates/FHInvoiceTemplateClass.h"
#include "templates/FHInvoiceTemplateColumnClass.h"
#include "templates/FHInvoiceTemplatePageClass.h"

#include "kit/ZVConvert.h"
#include "kit/ZVDate.h"
#include "kit/ZVFormatting.h"
#include "kit/ZVFunctions.h"
#include "model/QVClient.h"
#include "model/QVCurrency.h"
#include "model/QVDocumentService.h"
#include "model/QVInvoice.h"
#include "model/QVItem.h"
#include "model/QVMaterial.h"
#include "model/QVModelServices.h"
#include "model/QVPreferences.h"
#include "model/QVTimer.h"
#include "model/QVValueAccess.h"
#include "platform/foundation/StringTable.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/Shadow.h"
#include "platform/ui/Event.h"
#include "platform/ui/Window.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <vector>

using platform::Color;
using platform::CompositingOperation;
using platform::GraphicsContext;
using platform::StyledText;
using platform::TextAttributes;

namespace {

Color deskColor()
{
    return Color::calibratedRGB(172.0 / 255.0, 178.0 / 255.0, 187.0 / 255.0, 1.0);
}

Color lightGrey()
{
    return Color::calibratedWhite(2.0 / 3.0, 1.0);
}

// The fixed placeholders in the order they are replaced.
const QStringList &fixedPlaceholders()
{
    // An entry's position here is also its case number in getReplacementForPlaceholder, so
    // inserting or moving one means renumbering that switch.
    static const QStringList list = {
        QStringLiteral("[FULL NAME]"),        QStringLiteral("[COMPANY]"),         QStringLiteral("[PHONE]"),
        QStringLiteral("[EMAIL]"),            QStringLiteral("[ADDRESS]"),         QStringLiteral("[COMMENTS]"),
        QStringLiteral("[DUE DATE]"),         QStringLiteral("[DATE]"),            QStringLiteral("[INVOICE NUMBER]"),
        QStringLiteral("[PURCHASE ORDER]"),   QStringLiteral("[YOUR NAME]"),       QStringLiteral("[YOUR COMPANY]"),
        QStringLiteral("[YOUR COMPANY ID]"),  QStringLiteral("[YOUR TAX ID]"),     QStringLiteral("[YOUR PHONE]"),
        QStringLiteral("[YOUR EMAIL]"),       QStringLiteral("[YOUR ADDRESS]"),    QStringLiteral("[YOUR WEBSITE]"),
    };
    return list;
}

// The prefix is 8 characters long, and getReplacementForPlaceholder cuts the name out by that
// number.
const QString kCustomPrefix = QStringLiteral("[CUSTOM ");

// The text with the characters [start, start + length) replaced by a
// replacement that carries the given attributes.
StyledText replaced(const StyledText &text, int start, int length, const QString &replacement,
                    const TextAttributes &attributes)
{
    StyledText result = text.mid(0, start);
    result.appendString(replacement, attributes);
    result.append(text.mid(start + length, text.length() - start - length));
    return result;
}

// Turns a null string into an empty one that is not null, and leaves other text as it is.
QString orEmpty(const QString &text)
{
    return text.isNull() ? QString(QLatin1String("")) : text;
}

enum class RuleRow { Header, Row, LastRow };

// The thin rules of a table style under (or, for style 4, around) one row
// whose top is `top`, across the whole table rectangle.
void drawRules(int style, const QRectF &table, double top, int headerHeight, RuleRow row)
{
    GraphicsContext *context = GraphicsContext::current();
    if (!context)
        return;
    const double h = headerHeight;
    auto rule = [&](double y, double height, const Color &color) {
        context->fillRect(QRectF(table.x(), y, table.width(), height), color, CompositingOperation::SourceOver);
    };
    // With a row at 100 and a header height of 20, style 1 draws a thin rule at 122 under the
    // header and the rows, and a rule 2 points thick at 120 under the last row. A style without a
    // case draws no rules.
    switch (style) {
    case 1:
        if (row == RuleRow::Header)
            rule(top + h + 2, 1, Color::black());
        else if (row == RuleRow::Row)
            rule(top + h + 2, 1, lightGrey());
        else
            rule(top + h, 2, Color::black());
        break;
    case 2:
        // Style 2 closes the table with a single rule and leaves the header and the other rows
        // bare.
        if (row == RuleRow::LastRow)
            rule(top + h + 1, 1, Color::black());
        break;
    case 3:
        rule(top + h + 1, 1, lightGrey());
        break;
    case 4:
        // Style 4 frames the header alone. The totals table passes no row as a header, so it gets
        // no rules in this style.
        if (row == RuleRow::Header) {
            rule(top, 1, lightGrey());
            rule(top + h + 1, 1, lightGrey());
        }
        break;
    default:
        break;
    }
}

// Where the visible columns stand: each after the one before, the last one
// widened to the table's right edge (never narrowed).
struct ColumnPlace {
    double x = 0;
    double width = 0;
    TextAttributes attributes;
};

std::vector<ColumnPlace> columnPlaces(const QList<FHInvoiceTemplateColumnClass *> &columns, const QRectF &table)
{
    std::vector<ColumnPlace> places;
    places.reserve(size_t(columns.size()));
    double x = table.x();
    for (FHInvoiceTemplateColumnClass *column : columns) {
        double width = column->width();
        // A width that is not a finite number would spread through x to every column after it, so
        // it counts as 0.
        if (!std::isfinite(width))
            width = 0;
        places.push_back(ColumnPlace{x, width, column->getColumnAttributes()});
        x += width;
    }
    // For a table at 50 that is 500 wide, columns of 200, 100 and 100 stand at 50, 250 and 350,
    // and the last grows to 200 to end at 550. Columns that already reach past the edge keep their
    // widths.
    if (!places.empty()) {
        ColumnPlace &last = places.back();
        const double right = table.x() + table.width();
        if (last.x + last.width < right)
            last.width = right - last.x;
    }
    return places;
}

// What a cell holds: words may be cut, a number may not (cut, its digits
// read as another number).
enum class CellText { Words, Number };

// One cell, on one line of the row's height in the column less 4 points:
// words shortened with an ellipsis, a number drawn smaller until it fits.
void drawCell(const QString &text, const ColumnPlace &place, double top, int headerHeight,
              const TextAttributes &attributes, CellText kind = CellText::Words)
{
    if (text.isEmpty())
        return;
    const double width = place.width - 4;
    // The 4 points taken off the width leave 2 free on either side, so texts of neighbouring
    // columns do not touch.
    const QRectF cell(place.x + 2, top, width, headerHeight);
    if (kind == CellText::Number)
        platform::StyledText::shrunkToWidth(text, attributes, width).drawInRect(cell);
    else
        ZVConvert::attributedStringFromString(text, attributes, float(width)).drawInRect(cell);
}

// The line's columns of figures: all but the SKU and the description.
CellText itemCellText(const QString &identifier)
{
    // An identifier not named here counts as a number too, so its text is shrunk and not cut.
    return identifier == QLatin1String("_sku_") || identifier == QLatin1String("_description_") ? CellText::Words
                                                                                                  : CellText::Number;
}

} // namespace

// The view starts with one sheet and no extra ones. The first recalculatePages that finds a
// template replaces both counts.
FHInvoiceView::FHInvoiceView(const QRectF &frame) : platform::View(frame)
{
    m_numberOfPages = 1;
    m_extraPages = 0;
    initFonts();
}

FHInvoiceView::~FHInvoiceView() = default;

// getValueForItemColumn writes the quantity of a material with this formatter, hence a plain
// decimal style without a currency.
platform::NumberFormatter FHInvoiceView::totalFromatter()
{
    return platform::NumberFormatter(platform::NumberFormatter::Style::Decimal);
}

// Sets up the date formatter, a short date without a time, which the [DATE] and [DUE DATE]
// placeholders are written with. setNeedsToUpdateCache builds it anew each time.
void FHInvoiceView::initFonts()
{
    m_dateFormatter = platform::DateFormatter(platform::DateFormatter::Style::Short, platform::DateFormatter::Style::None);
}

// ---- The document and the invoice ---------------------------------------------

QVDocumentService *FHInvoiceView::document() const
{
    // A document that is a QObject is watched by the guard, so once it is destroyed this returns
    // null and not a dangling pointer. One that is no QObject cannot be watched, and whoever owns
    // it must set another document here before deleting it.
    if (m_documentIsObject && !m_documentGuard)
        return nullptr;
    return m_document;
}

void FHInvoiceView::setDocument(QVDocumentService *document)
{
    m_document = document;
    // The service interface need not be a QObject, so the cast may give null. m_documentIsObject
    // records which case it was, since a null guard alone could mean either a destroyed document
    // or one that was never watchable.
    QObject *object = dynamic_cast<QObject *>(document);
    m_documentGuard = object;
    m_documentIsObject = object != nullptr;
}

void FHInvoiceView::setInvoiceOverride(QVInvoice *invoice)
{
    m_invoiceOverride = invoice;
}

// Settings and paper size are looked up through this method, so that they are found for an invoice
// override as well. selectedInvoice stays with document(), because it needs the document only for
// the selection on the current screen.
QVDocumentService *FHInvoiceView::effectiveDocument() const
{
    if (QVDocumentService *set = document())
        return set;
    // An invoice given without a document still finds its own.
    if (m_invoiceOverride)
        return QVModelServices::documentByContext(m_invoiceOverride->managedObjectContext());
    return nullptr;
}

QVInvoice *FHInvoiceView::selectedInvoice() const
{
    // The override wins over the screen's selection. A deleted invoice is reported as none, which
    // lets the callers get by with a null check.
    QVInvoice *invoice = m_invoiceOverride;
    if (!invoice) {
        QVDocumentService *doc = document();
        invoice = doc ? doc->selectedInvoiceOnCurrentScreen() : nullptr;
    }
    if (invoice && invoice->isDeleted())
        return nullptr;
    return invoice;
}

FHInvoiceTemplateClass *FHInvoiceView::selectedTemplate() const
{
    QVInvoice *invoice = selectedInvoice();
    if (!invoice)
        return nullptr;
    // A template of another class fails the cast and counts as no template, just as a deleted one
    // does.
    auto *invoiceTemplate = dynamic_cast<FHInvoiceTemplateClass *>(invoice->invoiceTemplate());
    if (invoiceTemplate && invoiceTemplate->isDeleted())
        return nullptr;
    return invoiceTemplate;
}

// True when the invoice has a template to draw through. Otherwise drawContent puts nothing on the
// sheets, and setNeedsToUpdateCache reads the invoice's own style number.
bool FHInvoiceView::isNew() const
{
    return selectedTemplate() != nullptr;
}

bool FHInvoiceView::taxesEnabled() const
{
    QVDocumentService *doc = effectiveDocument();
    const QVPreferences *settings = doc ? doc->preferences() : nullptr;
    // No document, no preferences and a setting that was never stored all count as taxes switched
    // off.
    return settings && settings->taxesEnabled().value_or(false);
}

// ---- Pages --------------------------------------------------------------------

void FHInvoiceView::setIsRenderOnlyView(bool renderOnly)
{
    m_renderOnly = renderOnly;
}

// Call setIsRenderOnlyView(true) before this: outside render-only mode pageSize ignores the size
// given here and the frame is left alone.
void FHInvoiceView::setRenderOnlyPageSize(const QSizeF &size)
{
    // The size has to be in place before the pages are counted, because the page height decides
    // how many lines fit on a sheet.
    m_renderOnlyPageSize = size;
    if (FHInvoiceTemplateClass *invoiceTemplate = selectedTemplate()) {
        setTemplate(invoiceTemplate);
    } else {
        m_numberOfPages = 1;
        m_extraPages = 0;
    }
    // Beyond the count, this call gives a render-only view the frame that holds all its sheets.
    calculateRequiredPages();
}

// A render-only view returns the size it was given, even an empty one. On screen the document's
// paper counts, and the default paper stands in when there is no document or its size has no area.
QSizeF FHInvoiceView::pageSize() const
{
    if (m_renderOnly)
        return m_renderOnlyPageSize;
    QVDocumentService *doc = effectiveDocument();
    const QSizeF size = doc ? doc->templatePrintPageSize() : QSizeF();
    if (size.isValid() && size.width() > 0 && size.height() > 0)
        return size;
    return FHInvoiceTemplateClass::defaultPaperSize();
}

// On screen a gap of 8 points surrounds the sheets. Render-only sheets lie edge to edge, which is
// what setFrameForPages reckons with when it multiplies the height by the number of pages.
float FHInvoiceView::pageXSpace() const
{
    return m_renderOnly ? 0.0f : 8.0f;
}

float FHInvoiceView::pageYSpace() const
{
    return m_renderOnly ? 0.0f : 8.0f;
}

QRectF FHInvoiceView::rectForPage(qint64 page) const
{
    const QSizeF size = pageSize();
    // Pages count from 1. With sheets 842 high and a gap of 8, page 1 starts at 8 and page 2 at
    // 842 + 16 = 858; without the gap they start at 0 and 842.
    const float y = float(double(page - 1) * size.height() + double(pageYSpace()) * double(page));
    return QRectF(pageXSpace(), double(y), size.width(), size.height());
}

// Tells which template page, counted from 0, a sheet is drawn from; the extra sheets repeat the
// page with the items table. With the table on index 1 and 2 extra sheets, sheets 1 to 5 give 0,
// 1, 1, 1 and 2. While m_mainPage is -1, the sheets match the template pages one to one.
qint64 FHInvoiceView::templatePageIndexForPage(qint64 page) const
{
    qint64 index = qint64(qint32(page - 1));
    if (m_mainPage >= 0 && index > m_mainPage) {
        if (m_mainPage + m_extraPages <= index)
            index -= m_extraPages;
        else
            index = m_mainPage;
    }
    return std::max<qint64>(0, index);
}

// Besides returning the count, this sets m_mainPage to the first template page with a shown items
// table; pages after that one are not looked at. recalculatePages has to reset m_mainPage first,
// since it is left alone when no page has such a table.
int FHInvoiceView::getNumberOfExtraPagesForTemplate(FHInvoiceTemplateClass *invoiceTemplate)
{
    if (!invoiceTemplate)
        return 0;
    // Only the height is of interest here, and it is the same for every page number.
    const double pageHeight = rectForPage(0).height();
    const QList<FHInvoiceTemplatePageClass *> pages = invoiceTemplate->getSortedPages();
    for (qsizetype k = 0; k < pages.size(); ++k) {
        FHInvoiceTemplatePageClass *templatePage = pages.at(k);
        if (!templatePage)
            continue;
        const QList<FHInvoiceElementClass *> elements = templatePage->getSortedElements();
        FHInvoiceElementClass *itemsTable = nullptr;
        FHInvoiceElementClass *totalsTable = nullptr;
        // The last shown tables count: a hidden one behind a shown one must
        // not make the page look as if it had none, or lines would be lost.
        for (FHInvoiceElementClass *element : elements) {
            if (!element || element->isHidden())
                continue;
            if (element->type() == FHInvoiceElementClass::InvoiceItems)
                itemsTable = element;
            else if (element->type() == FHInvoiceElementClass::TotalAmounts)
                totalsTable = element;
        }
        if (!itemsTable)
            continue;
        m_mainPage = k;

        // The same rectangle, header and rows per page as the drawing uses.
        const QRectF area = FHInvoiceTableLayout::itemsDrawingRect(elements, itemsTable, pageHeight);
        // The columns must be picked just as drawMainTableInRect picks them, taxes included: they
        // determine the header height, and through it the rows per page.
        const int header =
            FHInvoiceTableLayout::headerHeight(FHInvoiceTableLayout::visibleColumns(itemsTable, !taxesEnabled()));
        const int perPage = FHInvoiceTableLayout::rowsPerPage(area.height(), header);

        QVInvoice *invoice = selectedInvoice();
        const qint64 items = invoice ? qint64(invoice->numberOfItems()) : 0;
        // -1 stands for a page without a shown totals table, as opposed to a table with 0 rows.
        int totalsRows = -1;
        if (totalsTable) {
            const int taxes = invoice ? int(invoice->differentTaxes().size()) : 0;
            // The lines shown against the template's wish are counted as well, because
            // getTotalsTableTexts prints them and they take up room.
            totalsRows = FHInvoiceTableLayout::totalsRowCount(totalsTable, taxes, totalsLinesShownAnyway(invoice));
        }
        const qint64 extra = FHInvoiceTableLayout::extraPagesForItems(items, perPage, totalsRows);
        // The cap of 1048576 keeps the narrowing to int, and sums with the result, within range.
        return int(std::min<qint64>(extra, 1 << 20));
    }
    return 0;
}

void FHInvoiceView::recalculatePages()
{
    // Reset before the count, so that a template without an items table does not keep the main
    // page of the one before.
    m_mainPage = -1;
    FHInvoiceTemplateClass *invoiceTemplate = selectedTemplate();
    if (!invoiceTemplate) {
        m_extraPages = 0;
        return;
    }
    m_extraPages = std::max(0, getNumberOfExtraPagesForTemplate(invoiceTemplate));
    m_numberOfPages = invoiceTemplate->getSortedPages().size();
}

void FHInvoiceView::setFrameForPages(qint64 pages)
{
    const QRectF wanted(0, 0, m_renderOnlyPageSize.width(), double(std::max<qint64>(0, pages)) * m_renderOnlyPageSize.height());
    // This can run in the middle of a drawing pass, by way of drawPassInto, so the frame is
    // touched only if it really changes. Three pages of 842 give a height of 2526.
    if (frame() != wanted)
        setFrame(wanted);
}

// Counts the sheets for the current invoice, template and paper. drawPassInto calls it ahead of
// each pass, so lines added or removed since the last one are taken into account.
void FHInvoiceView::calculateRequiredPages()
{
    if (selectedTemplate()) {
        // Render-only counts the template's pages again too, so that a
        // template changed since the size was set still prints whole.
        recalculatePages();
        if (m_renderOnly)
            setFrameForPages(m_numberOfPages + m_extraPages);
    } else {
        m_extraPages = 0;
        if (m_renderOnly)
            setFrameForPages(m_numberOfPages);
    }
}

// Gives the invoice the template and counts its sheets again. A null template leaves the invoice's
// own in place.
void FHInvoiceView::setTemplate(FHInvoiceTemplateClass *invoiceTemplate)
{
    QVInvoice *invoice = selectedInvoice();
    // The invoice is written to only for a real change, so calling this with the template it
    // already has, as setRenderOnlyPageSize does, does not modify it.
    if (invoice && invoiceTemplate && invoice->invoiceTemplate() != invoiceTemplate)
        invoice->setInvoiceTemplate(invoiceTemplate);
    recalculatePages();
    // On screen this class does not set its own frame, so the host is told through the handler
    // when the lines spill onto extra sheets. A view that is not placed in another one has nothing
    // to be fitted into.
    if (m_extraPages >= 1 && superview() && m_needsResize)
        m_needsResize(superview());
    setNeedsToUpdateCache(true);
    setNeedsDisplay(true);
}

// Marks the cached screen image as stale, or with false as current, and displays the view in
// either case. The flag, the style number and the date formatter have to be set before display(),
// as the drawing relies on them.
void FHInvoiceView::setNeedsToUpdateCache(bool flag)
{
    m_needsToUpdateCache = flag;
    if (!isNew()) {
        QVInvoice *invoice = selectedInvoice();
        // Without an invoice the last known style number stays.
        m_type = invoice ? int(invoice->style().value_or(0)) : m_type;
    }
    initFonts();
    display();
}

void FHInvoiceView::setNeedsResizeHandler(std::function<void(platform::View *)> handler)
{
    m_needsResize = std::move(handler);
}

// ---- Drawing ------------------------------------------------------------------

bool FHInvoiceView::inLiveResize() const
{
    platform::Window *hostWindow = window();
    return hostWindow && hostWindow->inLiveResize();
}

// Draws either directly or, on screen, through a cached image of the whole view. The cache spares
// laying out the invoice again for every repaint.
void FHInvoiceView::drawRect(const QRectF &dirtyRect)
{
    GraphicsContext *context = GraphicsContext::current();
    if (!context)
        return;
    const QSizeF size = frame().size();
    // The image fits one view size only, so a change of size makes it stale without anyone having
    // set the flag.
    if (m_cacheImage.isNull() || m_cacheSize != size)
        m_needsToUpdateCache = true;

    // Printing and pictures of the view (not drawn to the screen) are drawn
    // directly too: a copy of the screen image would print blurred.
    const bool liveResize = inLiveResize();
    // During a live resize the size changes from step to step, and an image would be outdated as
    // soon as it was made.
    if (m_renderOnly || liveResize || !context->isDrawingToScreen()) {
        context->fillRect(dirtyRect, deskColor(), CompositingOperation::SourceOver);
        drawPassInto(dirtyRect);
        // Printing leaves the flag as it is: it has not renewed the screen image, which may still
        // be stale.
        if (m_renderOnly || liveResize)
            m_needsToUpdateCache = false;
        return;
    }

    if (m_needsToUpdateCache) {
        // The image gets as many pixels as the screen shows: a view of 600 by 800 at a ratio of 2
        // needs 1200 by 1600. Rounding up and the minimum of 1 give even an empty view a valid
        // image.
        const double ratio = std::max(1.0, devicePixelRatioF());
        const int width = std::max(1, int(std::ceil(size.width() * ratio)));
        const int height = std::max(1, int(std::ceil(size.height() * ratio)));
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        {
            // The image's own pixel ratio scales the painter already.
            GraphicsContext imageContext(&image, size, true, true, 1.0);
            GraphicsContext::Scope scope(&imageContext);
            // The whole view is drawn and not just the dirty part, because later repaints of other
            // parts are served from the same image.
            const QRectF all(QPointF(0, 0), size);
            imageContext.fillRect(all, deskColor(), CompositingOperation::SourceOver);
            drawPassInto(all);
        }
        m_cacheImage = image;
        m_cacheSize = size;
        m_needsToUpdateCache = false;
    }
    const QRectF area = bounds();
    context->fillRect(area, deskColor(), CompositingOperation::SourceOver);
    if (QPainter *painter = context->painter())
        painter->drawImage(QRectF(area.topLeft(), size), m_cacheImage);
}

// Runs one complete pass over the sheets that touch the rectangle. The count comes first, since
// both loops run up to it. m_paintRect holds the limit for the length of the pass, and a null
// rectangle means no limit, which is why it is cleared at the end.
void FHInvoiceView::drawPassInto(const QRectF &dirtyRect)
{
    m_paintRect = dirtyRect;
    calculateRequiredPages();
    drawPages();
    drawContent();
    m_paintRect = QRectF();
}

// Draws a single sheet with its top left corner at the origin of the current context, as a printer
// or an image expects it.
void FHInvoiceView::drawPage(qint64 page)
{
    GraphicsContext *context = GraphicsContext::current();
    if (!context || !context->painter())
        return;
    const QRectF rect = rectForPage(page);
    context->save();
    // After the shift everything below still works in the view's coordinates: for page 2 at 858
    // the drawing moves up by 858, and the clip keeps the neighbouring sheets out.
    context->painter()->translate(-rect.x(), -rect.y());
    context->painter()->setClipRect(rect, Qt::IntersectClip);
    drawRect(rect);
    context->restore();
}

QImage FHInvoiceView::imageOfPage(qint64 page, double scale)
{
    const QSizeF size = pageSize();
    // Written as a negation so that a scale that is not a number is turned away along with 0 and
    // negative ones.
    if (!(scale > 0) || size.width() <= 0 || size.height() <= 0)
        return QImage();
    // Fractions of a pixel are rounded up so that no edge of the sheet is lost: 595 by 842 at a
    // scale of 1.5 gives 893 by 1263.
    QImage image(std::max(1, int(std::ceil(size.width() * scale))), std::max(1, int(std::ceil(size.height() * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    // The strip that rounding up can leave beside the sheet shows as white paper.
    image.fill(Qt::white);
    {
        GraphicsContext context(&image, size, true, false, scale);
        GraphicsContext::Scope scope(&context);
        drawPage(page);
    }
    return image;
}

// Paints the blank sheets, before drawContent puts anything on them.
void FHInvoiceView::drawPages()
{
    GraphicsContext *context = GraphicsContext::current();
    if (!context)
        return;
    context->save();
    const platform::Shadow shadow(QSizeF(0, 0), 15, Color::black());
    const qint64 pages = requiredNumberOfPages();
    for (qint64 p = 1; p <= pages; ++p) {
        const QRectF rect = rectForPage(p);
        // The shadow reaches beyond the sheet, so a sheet up to 15 points outside the painted part
        // still has to be drawn, or its shadow would be cut off there.
        if (!m_paintRect.isNull() && !rect.adjusted(-15, -15, 15, 15).intersects(m_paintRect))
            continue;
        // Render-only sheets adjoin each other, and a shadow would fall onto the next one.
        if (!m_renderOnly)
            context->drawBlurredRectShadow(rect, shadow);
        context->fillRect(rect, Color::white(), CompositingOperation::SourceOver);
    }
    context->restore();
}

// Walks the sheets in order and leaves in m_page and m_drawnItems how far the pass has come, for
// the methods it calls.
void FHInvoiceView::drawContent()
{
    GraphicsContext *context = GraphicsContext::current();
    // Every pass starts over from the first line and sheet, even if only sheet 3 is to be painted:
    // sheets 1 and 2 are laid out on the way to find the line that sheet 3 begins with.
    m_drawnItems = 0;
    m_page = 1;
    const bool hasTemplate = isNew();
    while (m_page <= requiredNumberOfPages()) {
        const QRectF rect = rectForPage(m_page);
        // Pages outside the part being drawn are only laid out, so that the
        // pages after them go on with the right line.
        m_layoutOnly = !m_paintRect.isNull() && !rect.intersects(m_paintRect);
        if (hasTemplate) {
            if (m_layoutOnly || !context) {
                drawFromTemplateInRect(rect);
            } else {
                context->save();
                // An element may lie partly beyond the paper, and without the clip it would show
                // on the desk or on the next sheet.
                platform::BezierPath::clipRect(rect);
                drawFromTemplateInRect(rect);
                context->restore();
            }
        }
        ++m_page;
    }
    m_layoutOnly = false;
}

void FHInvoiceView::drawFromTemplateInRect(const QRectF &pageRect)
{
    FHInvoiceTemplateClass *invoiceTemplate = selectedTemplate();
    if (!invoiceTemplate)
        return;
    if (!m_layoutOnly)
        drawBackgroundInRect(pageRect);
    // An index past the last template page leaves the sheet with its background alone.
    const qint64 index = templatePageIndexForPage(m_page);
    const QList<FHInvoiceTemplatePageClass *> pages = invoiceTemplate->getSortedPages();
    if (index < pages.size() && pages.at(index))
        drawElementsFromPage(pages.at(index), pageRect);
}

// Lays the template's background over the white sheet. A background type without a case, or a
// picture that is not valid, leaves the sheet white.
void FHInvoiceView::drawBackgroundInRect(const QRectF &pageRect)
{
    FHInvoiceTemplateClass *invoiceTemplate = selectedTemplate();
    GraphicsContext *context = GraphicsContext::current();
    if (!invoiceTemplate || !context)
        return;
    switch (invoiceTemplate->valueForKey(QStringLiteral("backgroundType")).toInt()) {
    case 1:
        context->fillRect(pageRect, invoiceTemplate->bgColor(), CompositingOperation::SourceOver);
        break;
    case 2: {
        // A stored angle of 90 is passed on as 270, and 0 as 360, which is the same direction.
        const float angle = float(invoiceTemplate->valueForKey(QStringLiteral("backgroundGradientAngle")).toInt());
        // In flipped coordinates the angle turns the other way.
        platform::Gradient(invoiceTemplate->bgColor(), invoiceTemplate->bgColor2())
            .drawInRect(pageRect, double(360.0f - angle));
        break;
    }
    case 3: {
        const platform::Image image = invoiceTemplate->bgImage();
        if (!image.isValid())
            break;
        const int placement = invoiceTemplate->valueForKey(QStringLiteral("backgroundImageType")).toInt();
        const QRectF destination = FHInvoiceTableLayout::backgroundImageRect(image.size(), pageRect, placement);
        // Drawn upright in the top-down page, without touching the image's own flag.
        if (!destination.isNull())
            image.drawInRect(destination, QRectF(), CompositingOperation::SourceOver, 1.0, true);
        break;
    }
    default:
        break;
    }
}

// Draws the elements in their sorted order, so a later one covers an earlier one. Element frames
// are relative to the sheet and are moved by its corner first.
void FHInvoiceView::drawElementsFromPage(FHInvoiceTemplatePageClass *templatePage, const QRectF &pageRect)
{
    GraphicsContext *context = GraphicsContext::current();
    if (!templatePage)
        return;
    const QList<FHInvoiceElementClass *> elements = templatePage->getSortedElements();
    const QPointF origin = pageRect.topLeft();
    for (FHInvoiceElementClass *element : elements) {
        if (!element || element->isHidden())
            continue;
        const int type = element->type();
        // Laying out needs the items table alone: it moves m_drawnItems on, while the other
        // elements have no effect on later sheets.
        if (m_layoutOnly && type != FHInvoiceElementClass::InvoiceItems)
            continue;
        const QRectF rect = element->frame().translated(origin);
        switch (type) {
        case FHInvoiceElementClass::CustomText:
            // Custom text is drawn as stored; placeholders are replaced only in the types listed
            // further down.
            element->attributedString().drawInRect(FHInvoiceTableLayout::textRect(rect));
            break;
        case FHInvoiceElementClass::TotalAmounts:
            // The totals are drawn from the items table's case, so they appear only on a page that
            // also shows an items table.
            break; // drawn after the items table
        case FHInvoiceElementClass::InvoiceNumber:
        case FHInvoiceElementClass::InvoiceDate:
        case FHInvoiceElementClass::DueDate:
        case FHInvoiceElementClass::YourInfo:
        case FHInvoiceElementClass::ClientInfo:
        case FHInvoiceElementClass::InvoiceComments:
        case FHInvoiceElementClass::PurchaseOrder:
        case FHInvoiceElementClass::PageNumber: {
            if (element->valueForKey(QStringLiteral("text")).toByteArray().isEmpty())
                break;
            const StyledText stored = element->attributedString();
            // The page number element counts sheets and has no placeholders, so it goes its own
            // way.
            const StyledText text = type == FHInvoiceElementClass::PageNumber
                ? getPageNumberAttributedStringFrom(stored)
                : getInvoiceAttributedStringFrom(stored);
            text.drawInRect(FHInvoiceTableLayout::textRect(rect));
            break;
        }
        case FHInvoiceElementClass::YourLogo: {
            const platform::Image logo = getLogo();
            if (!logo.isValid())
                break;
            // The logo is fitted into its rectangle first, whereas a picture element below is
            // given the whole of it.
            const QRectF fitted = FHInvoiceTableLayout::logoRect(logo.size(), FHInvoiceTableLayout::pictureRect(rect));
            if (!fitted.isNull())
                logo.drawInRect(fitted, QRectF(), CompositingOperation::SourceOver, 1.0);
            break;
        }
        case FHInvoiceElementClass::ImageElement: {
            const platform::Image picture = element->imageToDraw();
            if (!picture.isValid())
                break;
            picture.setFlipped(true);
            picture.drawInRect(FHInvoiceTableLayout::pictureRect(rect), QRectF(), CompositingOperation::SourceOver, 1.0);
            break;
        }
        case FHInvoiceElementClass::InvoiceItems: {
            const QRectF table = FHInvoiceTableLayout::tableRect(rect);
            const QRectF area =
                FHInvoiceTableLayout::itemsDrawingRect(elements, element, pageRect.height()).translated(origin);
            // This call draws the lines that fit, moves m_drawnItems past them and leaves the
            // height really used in m_tableFrame. The totals below depend on both.
            drawMainTableInRect(area, element);
            if (m_layoutOnly)
                break;
            QVInvoice *invoice = selectedInvoice();
            const qsizetype items = invoice ? invoice->sortedItemRelationships().size() : 0;
            // The totals wait for the sheet on which the last line has been drawn. An invoice
            // without lines meets this at once, with 0 on both sides.
            if (m_drawnItems != items)
                break;
            for (FHInvoiceElementClass *totals : elements) {
                if (!totals || totals->type() != FHInvoiceElementClass::TotalAmounts || totals->isHidden())
                    continue;
                QRectF place = FHInvoiceTableLayout::tableRect(totals->frame().translated(origin));
                // The totals follow the end of the lines. If the template's table is 300 high and
                // the lines used 120, they move up by 180; if the lines used 400, they move down
                // by 100.
                place.translate(0, m_tableFrame.height() - table.height());
                // When the totals need a sheet of their own, the lines are finished on the sheet
                // before it as well, and without this test the totals would be drawn twice.
                // m_mainPage counts from 0 and m_page from 1: index 1 with 2 extra sheets puts
                // them on sheet 4.
                if (m_mainPage < 0 || m_page == m_mainPage + 1 + m_extraPages)
                    drawTotalsTableInRect(place, totals);
            }
            break;
        }
        case FHInvoiceElementClass::RoundedRectangle:
        case FHInvoiceElementClass::Rectangle:
        case FHInvoiceElementClass::Oval:
        case FHInvoiceElementClass::Line: {
            if (!context)
                break;
            const QRectF shape = FHInvoiceTableLayout::shapeRect(rect, type);
            context->setFillColor(element->bgColor());
            // A line ends in the last branch like a rectangle, as a filled area of the shape that
            // shapeRect gives for its type.
            if (type == FHInvoiceElementClass::RoundedRectangle)
                platform::BezierPath::roundedRect(shape, 10, 10).fill();
            else if (type == FHInvoiceElementClass::Oval)
                platform::BezierPath::oval(shape).fill();
            else if (shape.width() > 0 && shape.height() > 0)
                platform::BezierPath::rect(shape).fill();
            break;
        }
        default:
            // An element type without a drawing shows as a red box.
            if (context) {
                context->setFillColor(Color::deviceRGB(1, 0, 0, 1));
                context->fillRect(rect);
            }
            break;
        }
    }
}

// Draws the header and as many of the remaining lines as fit into the rectangle. In a layout pass
// it goes through the same steps without painting, so that m_drawnItems and m_tableFrame come out
// the same.
void FHInvoiceView::drawMainTableInRect(const QRectF &rect, FHInvoiceElementClass *element)
{
    if (!element)
        return;
    const QList<FHInvoiceTemplateColumnClass *> columns = FHInvoiceTableLayout::visibleColumns(element, !taxesEnabled());
    const int header = FHInvoiceTableLayout::headerHeight(columns);
    const int pitch = FHInvoiceTableLayout::rowPitch(header);
    QVInvoice *invoice = selectedInvoice();
    const QList<QVItem *> items = invoice ? invoice->sortedItemRelationships() : QList<QVItem *>();
    const int count = int(std::min<qsizetype>(items.size(), 1 << 30));
    double used = 0;

    // Once all lines are drawn, not even the header is repeated. The used height stays 0, and
    // totals on a sheet of their own move up by the full height of the template's table.
    if (m_drawnItems < count) {
        const int perPage = FHInvoiceTableLayout::rowsPerPage(rect.height(), header);
        const bool paint = !m_layoutOnly;
        const int style = element->style();
        std::vector<ColumnPlace> places;
        if (paint) {
            // There is one place for each column in the same order, so both lists can be read with
            // the same index.
            places = columnPlaces(columns, rect);
            for (qsizetype c = 0; c < columns.size(); ++c)
                drawCell(orEmpty(columns.at(c)->name()), places[size_t(c)], rect.y(), header,
                         columns.at(c)->getBoldColumnAttributes());
            drawRules(style, rect, rect.y(), header, RuleRow::Header);
        }
        // The header takes up the first row: with a pitch of 25, ten lines end at 275.
        used = pitch;
        for (int row = 0; row < perPage && m_drawnItems < count; ++row) {
            if (paint) {
                const double top = rect.y() + used;
                // The index runs over the whole invoice and not over the sheet, which is how a
                // sheet goes on where the one before stopped.
                QVItem *item = items.at(m_drawnItems);
                for (qsizetype c = 0; c < columns.size(); ++c)
                    drawCell(getValueForItemIdentifier(item, columns.at(c)->colID()), places[size_t(c)], top, header,
                             places[size_t(c)].attributes, itemCellText(columns.at(c)->colID()));
                // The closing rule belongs to the last line of the invoice. The last line on a
                // sheet that is followed by more gets the ordinary one.
                drawRules(style, rect, top, header, m_drawnItems == count - 1 ? RuleRow::LastRow : RuleRow::Row);
            }
            ++m_drawnItems;
            used += pitch;
        }
    }
    m_tableFrame = QRectF(rect.x(), rect.y(), rect.width(), used);
}

// Counting the sheets and printing the totals both ask this method, so the room reserved and the
// rows printed agree.
QSet<QString> FHInvoiceView::totalsLinesShownAnyway(const QVInvoice *invoice)
{
    // A discount or second tax that changed the total prints as on screen,
    // even where a template switched its line off: without it the rows
    // printed would not add up to the total printed below them.
    QSet<QString> ids;
    if (!invoice)
        return ids;
    // An amount that is missing, not a number or zero changes nothing in the total. A negative one
    // counts.
    const auto nonZero = [](const std::optional<platform::Decimal> &amount) {
        return amount && !amount->isNaN() && amount->compare(platform::Decimal()) != 0;
    };
    if (nonZero(invoice->totalDiscount()))
        ids.insert(QStringLiteral("_total_table_discount_"));
    if (nonZero(invoice->totalTax2()))
        ids.insert(QStringLiteral("_total_table_tax2_"));
    return ids;
}

// Builds the cells of the totals table row by row, without drawing: the first column holds the
// title, the others the amount. Without an invoice there are no rows.
QList<QStringList> FHInvoiceView::getTotalsTableTexts(FHInvoiceElementClass *element) const
{
    QList<QStringList> rows;
    QVInvoice *invoice = selectedInvoice();
    if (!element || !invoice)
        return rows;
    QVCurrency *currency = invoice->currency();
    const QString code = currency ? currency->code() : QString();
    // A missing amount becomes an empty cell and not a zero.
    auto money = [&](const std::optional<platform::Decimal> &amount) {
        return amount ? ZVFormatting::currencyFormatter(*amount, code) : QString();
    };
    const qsizetype columns = FHInvoiceTableLayout::visibleColumns(element, false).size();

    const QList<QVariantMap> taxes = invoice->differentTaxes();
    const QString taxLine = QStringLiteral("_total_table_tax_");
    const QHash<QString, QString> amounts = {
        {QStringLiteral("_total_table_subtotal_"), money(invoice->subTotal())},
        {QStringLiteral("_total_table_tax2_"), money(invoice->totalTax2())},
        {QStringLiteral("_total_table_discount_"), money(invoice->totalDiscount())},
        {QStringLiteral("_total_table_total_"), money(invoice->total())},
        {QStringLiteral("_total_table_paid_"), money(invoice->paid())},
        {QStringLiteral("_total_table_left_"), money(invoice->left())},
    };

    const QSet<QString> shownAnyway = totalsLinesShownAnyway(invoice);
    // The second tax is titled by the tax the invoice charges, as the editor
    // titles it; the template's own title stands in while it has none.
    const QString secondTaxName = invoice->taxName();
    // Runs through the taxes across all tax rows and is moved on by the amount column. With two
    // taxes and two columns, the first row takes its name and amount from entry 0, the second from
    // entry 1.
    qsizetype tax = 0;
    for (FHInvoiceTemplateColumnClass *line : element->getRowsArray()) {
        if (!FHInvoiceTableLayout::totalsLineShows(line, shownAnyway))
            continue;
        const QString id = line->colID();
        const QString name = line->name();
        // The tax line stands for one row per different tax, none without taxes.
        const qsizetype copies = id == taxLine ? taxes.size() : 1;
        for (qsizetype copy = 0; copy < copies; ++copy) {
            QStringList cells;
            for (qsizetype c = 0; c < columns; ++c) {
                QString text;
                if (id == taxLine && tax < taxes.size()) {
                    const QVariantMap &entry = taxes.at(tax);
                    if (c == 0) {
                        const QVariant taxName = entry.value(QStringLiteral("taxName"));
                        // A tax without a name still gets a title, the general word in the user's
                        // language.
                        text = ZVFunctions::isEmptyString(taxName) ? platform::localized(QStringLiteral("Tax"))
                                                                    : taxName.toString();
                    } else {
                        const std::optional<platform::Decimal> amount =
                            QVValueAccess::toDecimal(entry.value(QStringLiteral("amount")));
                        text = amount ? ZVFormatting::currencyFormatter(*amount, code) : QString();
                    }
                    // With the amount column hidden every tax row keeps the first tax's name.
                    if (c == 1)
                        ++tax;
                } else if (c == 0 && id == QLatin1String("_total_table_tax2_") && !secondTaxName.isEmpty()) {
                    text = secondTaxName;
                } else if (c == 0 || id == taxLine || !amounts.contains(id)) {
                    // The title also stands in for the amount where the identifier has none in the
                    // table above.
                    text = name;
                } else {
                    text = amounts.value(id);
                }
                cells << orEmpty(text);
            }
            rows << cells;
        }
    }
    return rows;
}

// Draws the rows from getTotalsTableTexts from the top of the rectangle downwards. The table has
// no header row, so the first row starts right at the top.
void FHInvoiceView::drawTotalsTableInRect(const QRectF &rect, FHInvoiceElementClass *element)
{
    if (!element || !selectedInvoice())
        return;
    // The same call with the same arguments sets the number of cells in getTotalsTableTexts, so
    // places and cells match.
    const QList<FHInvoiceTemplateColumnClass *> columns = FHInvoiceTableLayout::visibleColumns(element, false);
    const int header = FHInvoiceTableLayout::headerHeight(columns);
    const int pitch = FHInvoiceTableLayout::rowPitch(header);
    const std::vector<ColumnPlace> places = columnPlaces(columns, rect);
    const QList<QStringList> rows = getTotalsTableTexts(element);
    const int style = element->style();
    double used = 0;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const double top = rect.y() + used;
        const QStringList &cells = rows.at(r);
        for (size_t c = 0; c < places.size() && qsizetype(c) < cells.size(); ++c)
            // The first column names the row; the others hold its amounts.
            drawCell(cells.at(qsizetype(c)), places[c], top, header, places[c].attributes,
                     c == 0 ? CellText::Words : CellText::Number);
        drawRules(style, rect, top, header, r + 1 == rows.size() ? RuleRow::LastRow : RuleRow::Row);
        used += pitch;
    }
}

// ---- Texts --------------------------------------------------------------------

QString FHInvoiceView::getReplacementForPlaceholder(const QString &placeholder) const
{
    const QStringList &fixed = fixedPlaceholders();
    // The position found here selects the case below; a placeholder that is not in the list gives
    // -1 and may still be a custom one.
    const qsizetype which = fixed.indexOf(placeholder);
    QVDocumentService *doc = effectiveDocument();
    QVPreferences *settings = doc ? doc->preferences() : nullptr;
    QString value;
    if (which >= 0) {
        QVInvoice *invoice = selectedInvoice();
        QVClient *client = invoice ? invoice->client() : nullptr;
        // An invoice without the date in question gets an empty text.
        auto date = [&](const std::optional<platform::Date> &d) { return d ? m_dateFormatter.string(*d) : QString(); };
        switch (which) {
        case 0: value = client ? client->fullNameValue() : QString(); break;
        case 1: value = client ? client->companyValue() : QString(); break;
        case 2: value = client ? client->phoneValue() : QString(); break;
        case 3: value = client ? client->emailValue() : QString(); break;
        case 4: value = client ? client->addressValue() : QString(); break;
        case 5: value = invoice ? invoice->notes() : QString(); break;
        case 6: value = invoice ? date(invoice->dueDate()) : QString(); break;
        case 7: value = invoice ? date(invoice->date()) : QString(); break;
        case 8: value = invoice ? invoice->identification() : QString(); break;
        case 9: value = invoice ? invoice->purchaseOrder() : QString(); break;
        case 10: value = settings ? settings->fullName() : QString(); break;
        case 11: value = settings ? settings->infoCompany() : QString(); break;
        case 12: value = settings ? settings->infoCompanyID() : QString(); break;
        case 13: value = settings ? settings->infoTaxID() : QString(); break;
        case 14: value = settings ? settings->infoPhone() : QString(); break;
        case 15: value = settings ? settings->infoEmail() : QString(); break;
        case 16: value = settings ? settings->fullAddress() : QString(); break;
        default: break; // the website: the settings keep none
        }
    } else if (placeholder.startsWith(kCustomPrefix) && placeholder.endsWith(QLatin1Char(']'))
               && placeholder.size() > 9) {
        // Takes off the 8 characters of the prefix and the closing bracket: [CUSTOM VAT] has 12
        // characters, so 3 are taken from position 8, giving VAT. The size test above turns away
        // [CUSTOM ], which has 9 characters and no name.
        const QString name = placeholder.mid(8, placeholder.size() - 9);
        value = settings ? settings->infoCustomValueForColumn(name) : QString();
    }
    // A placeholder that is unknown or has no value is replaced by nothing, so it does not show on
    // the invoice.
    return orEmpty(value);
}

// Fills in the placeholders one after the other, in the order of the list with the custom ones
// last. Each is replaced at its first occurrence. Text already put in is searched again for the
// placeholders that follow, so the order of the list has an effect on the result.
StyledText FHInvoiceView::getInvoiceAttributedStringFrom(const StyledText &text) const
{
    StyledText result = text;
    if (result.isNull())
        return result;
    QStringList placeholders = fixedPlaceholders();
    QVDocumentService *doc = effectiveDocument();
    if (QVPreferences *settings = doc ? doc->preferences() : nullptr) {
        for (const QVariantMap &entry : settings->infoCustomValues()) {
            const QVariant column = entry.value(QStringLiteral("column"));
            // Custom columns are looked for in capitals, whatever case the settings store them in,
            // and a column without a name is left out.
            if (!ZVFunctions::isEmptyString(column))
                placeholders << kCustomPrefix + column.toString().toUpper() + QLatin1Char(']');
        }
    }
    for (const QString &placeholder : placeholders) {
        const qsizetype at = result.string().indexOf(placeholder);
        if (at < 0)
            continue;
        // The replacement takes on the look of the placeholder's first character. It is read
        // before the text is changed, while the position still holds.
        const TextAttributes attributes = result.attributesAt(int(at));
        result = replaced(result, int(at), int(placeholder.size()), getReplacementForPlaceholder(placeholder),
                          attributes);
    }
    return result;
}

StyledText FHInvoiceView::getPageNumberAttributedStringFrom(const StyledText &text) const
{
    // m_page is the sheet that drawContent is working on, so this gives the right number only
    // during a pass.
    return pageNumberText(text, m_page, requiredNumberOfPages());
}

// Turns the sample text of a page number element into the real one: the first 1 becomes the page
// and the last 2 the number of pages, so "1 / 2" on sheet 3 of 5 becomes "3 / 5". A digit that is
// absent is passed over.
StyledText FHInvoiceView::pageNumberText(const StyledText &text, qint64 page, qint64 pageCount)
{
    StyledText result = text;
    if (result.isNull())
        return result;
    const qsizetype one = result.string().indexOf(QLatin1Char('1'));
    if (one >= 0)
        result = replaced(result, int(one), 1, QString::number(page), result.attributesAt(int(one)));
    // The search runs from the end to pass over a 2 that the page number has just brought in: on
    // sheet 12 of 15 the text is "12 / 2" by now and must become "12 / 15".
    const qsizetype two = result.string().lastIndexOf(QLatin1Char('2'));
    if (two >= 0)
        result = replaced(result, int(two), 1, QString::number(pageCount), result.attributesAt(int(two)));
    return result;
}

QString FHInvoiceView::getValueForItemIdentifier(QVItem *item, const QString &identifier) const
{
    // The position depends on whether taxes are on, and getValueForItemColumn allows for that with
    // its own look at the setting. An identifier that is not in the list gives -1 and so an empty
    // cell.
    const qsizetype position = FHInvoiceElementClass::itemColumnIdentifiers(taxesEnabled()).indexOf(identifier);
    return getValueForItemColumn(item, position < 0 ? -1 : qint64(position));
}

QString FHInvoiceView::getValueForItemColumn(QVItem *item, qint64 column)
{
    if (!item)
        return QString();
    // The settings come from the item's own document, since a static method has no view to ask.
    QVDocumentService *doc = QVModelServices::documentByContext(item->managedObjectContext());
    const QVPreferences *settings = doc ? doc->preferences() : nullptr;
    const bool taxes = settings && settings->taxesEnabled().value_or(false);
    // Without taxes the list of columns is one shorter from position 3 on. Moving on by one brings
    // the numbers back in line with the cases: 3 then means the discount, case 4, and 7 the total,
    // case 8.
    if (!taxes && column >= 3)
        ++column;
    auto money = [item](const platform::Decimal &amount) {
        QVCurrency *currency = item->currency();
        return ZVFormatting::currencyFormatter(amount, currency ? currency->code() : QString());
    };
    auto percent = [](const std::optional<platform::Decimal> &fraction) {
        return fraction ? ZVFormatting::percentFormatter(*fraction) : QString();
    };
    switch (column) {
    case 0:
        return item->sku();
    case 1:
        return item->name();
    case 2:
        if (auto *material = dynamic_cast<QVMaterial *>(item)) {
            // A material without a quantity shows 0.
            const double quantity = material->quantity().value_or(platform::Decimal::zero()).toDouble();
            return totalFromatter().stringFromNumber(platform::Decimal::fromDouble(quantity));
        }
        if (auto *timer = dynamic_cast<QVTimer *>(item))
            return ZVDate::secondsToHMString(timer->secondsIntegerValue());
        // An item that is neither a material nor a timer is shown as a time too, from its stored
        // seconds.
        return ZVDate::secondsToHMString(item->valueForKey(QStringLiteral("seconds")).toLongLong());
    case 3:
        return percent(item->tax());
    case 4:
        return percent(item->discount());
    case 5:
        return money(item->discountInCash());
    case 6:
        // A price that was never set leaves the cell empty, unlike one of 0, which is written as
        // an amount.
        return item->price() ? money(*item->price()) : QString();
    case 7:
        return money(item->priceWithDiscount());
    case 8:
        return money(item->total());
    default:
        return QString(QLatin1String(""));
    }
}

platform::Image FHInvoiceView::getLogo() const
{
    QVDocumentService *doc = effectiveDocument();
    const QVPreferences *settings = doc ? doc->preferences() : nullptr;
    if (!settings)
        return platform::Image();
    platform::Image logo = settings->infoPhotoValue();
    if (logo.isNull())
        return logo;
    // The view's coordinates run from the top down, and the flag makes the logo stand upright in
    // them.
    logo.setFlipped(true);
    return logo;
}

// ---- Events -------------------------------------------------------------------

void FHInvoiceView::mouseDown(const platform::Event &event)
{
    // A double click ends here; other clicks go on to the base class.
    if (event.clickCount() == 2) {
        editSelectedInvoice();
        return;
    }
    platform::View::mouseDown(event);
}

platform::Menu *FHInvoiceView::menuForEvent(const platform::Event &)
{
    // Null means that the view offers no context menu.
    return nullptr;
}

void FHInvoiceView::editSelectedInvoice() {}
