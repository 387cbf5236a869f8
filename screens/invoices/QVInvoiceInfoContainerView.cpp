/*
 * Paints a white sheet with a line and a shadow near its top and keeps a status image in its
 * corner. The image view is made in the constructor but joins the subviews only in awakeFromNib,
 * which then calls reload. A reload picks the picture from the invoice and gives the stamp its
 * size, and the positioning step follows, as it does after each change of the sheet's frame. The
 * invoice is a plain pointer that is not owned here.
 */
#include "screens/invoices/QVInvoiceInfoContainerView.h"

#include "kit/ZVGraphics.h"
#include "kit/ZVImage.h"
#include "model/QVInvoice.h"
#include "model/QVRecurringInvoice.h"
#include "platform/foundation/StringTable.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"

using platform::Image;

QVInvoiceInfoContainerView::QVInvoiceInfoContainerView(const QRectF &frame) : View(frame)
{
    m_invoiceStatusImage = new ZVImage(QRectF());
    // The stamp lies over the corner of the first line: the line keeps its
    // drag handle and its clicks.
    m_invoiceStatusImage->setIgnoresMouse(true);
}

QVInvoiceInfoContainerView::~QVInvoiceInfoContainerView()
{
    // The stamp is ours until it joins the page.
    if (m_invoiceStatusImage && !m_invoiceStatusImage->superview())
        delete m_invoiceStatusImage.data();
}

void QVInvoiceInfoContainerView::awakeFromNib()
{
    // The superview test keeps a second call from adding the stamp again.
    if (m_invoiceStatusImage && !m_invoiceStatusImage->superview())
        addSubview(m_invoiceStatusImage);
    reload();
}

void QVInvoiceInfoContainerView::setFrame(const QRectF &frame)
{
    View::setFrame(frame);
    // The stamp's y is derived from the height of the sheet, so a new height would leave it too
    // low or too high without this.
    updateInvoiceStatusImagePosition();
}

void QVInvoiceInfoContainerView::setInvoice(QVInvoice *invoice)
{
    m_invoice = invoice;
    if (invoice && invoice->managedObjectContext())
        reload();
}

QString QVInvoiceInfoContainerView::stampImageKey(const QVInvoice *invoice)
{
    if (!invoice || dynamic_cast<const QVRecurringInvoice *>(invoice))
        return QString();
    // Overdue is asked before the status, so an overdue invoice gets this stamp whatever its
    // status value is.
    if (invoice->isOverdue())
        return QStringLiteral("invoiceStatusOverdue.png");
    // A missing status counts as 0 and, like every value other than 2 and 3, ends in the draft
    // stamp.
    const qint64 status = invoice->status().value_or(0);
    if (status == 2)
        return QStringLiteral("invoiceStatusSent.png");
    if (status == 3)
        return QStringLiteral("invoiceStatusPaid.png");
    return QStringLiteral("invoiceStatusDraft.png");
}

void QVInvoiceInfoContainerView::reload()
{
    ZVImage *stamp = m_invoiceStatusImage.data();
    if (!stamp)
        return;
    if (!m_invoice) {
        stamp->setHidden(true);
        return;
    }
    stamp->setHidden(false);
    if (dynamic_cast<QVRecurringInvoice *>(m_invoice))
        return;
    const QString key = stampImageKey(m_invoice);
    // The key goes through a string table of image names, so that a language can name a picture of
    // its own.
    const Image image = Image::named(platform::localized(key, QStringLiteral("LocalizableImages")));
    stamp->setImage(image);
    const QSizeF size = image ? image.size() : QSizeF();
    // The size must be set before the positioning, which reads the stamp's height from its frame.
    stamp->setFrame(QRectF(stamp->frame().topLeft(), size));
    updateInvoiceStatusImagePosition();
}

void QVInvoiceInfoContainerView::updateInvoiceStatusImagePosition()
{
    ZVImage *stamp = m_invoiceStatusImage.data();
    if (!stamp)
        return;
    // Unflipped: the stamp's top edge 3 points below the page's top edge.
    const QRectF f = stamp->frame();
    // On a sheet 500 high, a stamp 60 high gets y = 500 - 3 - 60 = 437.
    stamp->setFrame(QRectF(-1, bounds().height() - 3 - f.height(), f.width(), f.height()));
}

void QVInvoiceInfoContainerView::drawRect(const QRectF &)
{
    const QRectF b = bounds();
    const double w = b.width();
    const double h = b.height();
    platform::GraphicsContext *context = platform::GraphicsContext::current();
    // The top 5 points are left out of the white fill: the shadow is drawn into them, and the line
    // lies directly beneath.
    if (context)
        context->fillRect(QRectF(b.x(), b.y(), w, h - 5), platform::Color::white(), platform::CompositingOperation::SourceOver);
    const Image line = Image::named(QStringLiteral("invoiceLine.png"));
    if (line)
        ZVGraphics::drawHorizontalTile(line, this, QPointF(0, h - 5 - line.size().height()));
    Image shadow = Image::named(QStringLiteral("bottomShadowLine.png"));
    if (shadow) {
        // The image must have the same orientation as the view, or the shadow's gradient could
        // come out upside down.
        if (shadow.isFlipped() != isFlipped())
            shadow.setFlipped(isFlipped());
        shadow.drawInRect(QRectF(0, h - 5, w, 5), ZVGraphics::imageRect(shadow), platform::CompositingOperation::SourceOver, 1.0);
    }
}
