#include "controls/QVTextView.h"

#include "platform/store/TypedValues.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <QPointer>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>
#include <cmath>

#include "platform/graphics/GraphicsContext.h"

QVTextView::QVTextView(const QRectF &frame)
    : ZVTextView(frame),
      m_becomeActiveActions(std::make_unique<ZVActionList>()),
      m_resignResponderActions(std::make_unique<ZVActionList>()),
      m_frameDidChangeActions(std::make_unique<ZVActionList>()),
      m_textChangedActions(std::make_unique<ZVActionList>()),
      m_endEditingActions(std::make_unique<ZVActionList>())
{
    setPostsFrameChangedNotifications(true);
    enableFrameUpdating();
    // Nothing is dropped on the view.
    editor()->setAcceptDrops(false);
    setCaretShown(false);
}

QVTextView::~QVTextView()
{
    disableFrameUpdating();
}

void QVTextView::enableFrameUpdating()
{
    if (m_frameConnection)
        return;
    m_frameConnection = connect(this, &platform::View::frameDidChange, this, [this] { frameDidChange(); });
}

void QVTextView::disableFrameUpdating()
{
    if (m_frameConnection)
        disconnect(m_frameConnection);
    m_frameConnection = QMetaObject::Connection();
}

void QVTextView::frameDidChange()
{
    if (window())
        m_frameDidChangeActions->inform(this);
}

double QVTextView::textHeight() const
{
    std::unique_ptr<QTextDocument> measure(editor()->document()->clone());
    measure->setDocumentMargin(0);
    measure->setDefaultFont(editor()->font());
    const double width = std::max(0.0, frame().width() - textContainerOrigin().x());
    measure->setTextWidth(width);
    return std::ceil(measure->size().height()) + textContainerOrigin().y();
}

void QVTextView::sizeToFit()
{
    QRectF f = frame();
    if (m_horizontallyResizable) {
        std::unique_ptr<QTextDocument> measure(editor()->document()->clone());
        measure->setDocumentMargin(0);
        measure->setDefaultFont(editor()->font());
        const double wanted = std::ceil(measure->idealWidth()) + textContainerOrigin().x();
        f.setWidth(std::clamp(wanted, m_minSize.width(), std::max(m_minSize.width(), m_maxSize.width())));
    }
    if (m_verticallyResizable) {
        // Measured at the width the view has now (it may just have changed).
        const QRectF saved = frame();
        const double wanted = [&] {
            if (f.width() == saved.width())
                return textHeight();
            std::unique_ptr<QTextDocument> measure(editor()->document()->clone());
            measure->setDocumentMargin(0);
            measure->setDefaultFont(editor()->font());
            measure->setTextWidth(std::max(0.0, f.width() - textContainerOrigin().x()));
            return std::ceil(measure->size().height()) + textContainerOrigin().y();
        }();
        f.setHeight(std::clamp(wanted, m_minSize.height(), std::max(m_minSize.height(), m_maxSize.height())));
    }
    setFrame(f);
}

double QVTextView::heightFittingText(const QString &text, double width) const
{
    if (!m_verticallyResizable)
        return frame().height();
    const double textWidth = std::max(0.0, width - textContainerOrigin().x());
    const QFont font = editor()->font();
    const auto measured = [&](const QString &content) {
        std::unique_ptr<QTextDocument> measure(editor()->document()->clone());
        measure->setDocumentMargin(0);
        measure->setDefaultFont(font);
        measure->setPlainText(content);
        measure->setTextWidth(textWidth);
        return std::ceil(measure->size().height()) + textContainerOrigin().y();
    };
    double wanted = 0;
    // Most texts are one short line: they take the height of any one line,
    // found once per font, without laying out a document. The pixel of room
    // keeps rounding from deciding a line that only just fits.
    static const QRegularExpression breaks(QStringLiteral("[\\n\\r\\x{2028}\\x{2029}\\t]"));
    if (!text.contains(breaks) && QFontMetricsF(font).horizontalAdvance(text) + 1 < textWidth) {
        const QString key = font.key();
        if (key != m_oneLineFont) {
            m_oneLineFont = key;
            m_oneLineHeight = measured(QStringLiteral("X"));
        }
        wanted = m_oneLineHeight;
    } else {
        wanted = measured(text);
    }
    return std::clamp(wanted, m_minSize.height(), std::max(m_minSize.height(), m_maxSize.height()));
}

void QVTextView::autoheight()
{
    QRectF f = frame();
    f.setHeight(0);
    disableFrameUpdating();
    setFrame(f);
    enableFrameUpdating();
    sizeToFit();
}

void QVTextView::textDidChange()
{
    QPointer<QVTextView> self(this);
    autoheight();
    if (!self)
        return;
    m_text = string();
    if (m_isFirstResponder)
        m_editing = true;
    m_textChangedActions->inform(this);
}

bool QVTextView::becomeFirstResponder()
{
    if (!ZVTextView::becomeFirstResponder())
        return false;
    QPointer<QVTextView> self(this);
    m_becomeActiveActions->inform(this);
    if (!self)
        return true;
    m_isFirstResponder = true;
    m_editing = false;
    setCaretShown(true);
    return true;
}

void QVTextView::sendEndEditingAction(QObject *sender)
{
    m_endEditingActions->inform(sender);
}

void QVTextView::commitEditingInPlace()
{
    if (!m_editing)
        return;
    m_editing = false;
    endTyping();
}

void QVTextView::endTyping()
{
    QPointer<QVTextView> self(this);
    m_endingTyping = true;
    sendEndEditingAction(nullptr);
    if (self)
        m_endingTyping = false;
}

bool QVTextView::resignFirstResponder()
{
    if (!ZVTextView::resignFirstResponder())
        return false;
    QPointer<QVTextView> self(this);
    // The text system ends an editing session before the view lets go of the
    // focus; that end is told without a sender.
    if (m_editing) {
        m_editing = false;
        endTyping();
        if (!self)
            return true;
    }
    {
        // What was typed went with the end of the typing above: leaving
        // tells only what the view shows, which its listeners never write.
        platform::ShownValues shown;
        sendEndEditingAction(this);
        if (!self)
            return true;
        m_resignResponderActions->inform(this);
        if (!self)
            return true;
    }
    m_isFirstResponder = false;
    setCaretShown(false);
    return true;
}

void QVTextView::setCaretShown(bool shown)
{
    editor()->setCursorWidth(shown ? 1 : 0);
}

void QVTextView::setText(const QString &text)
{
    m_text = text;
    disableFrameUpdating();
    setString(text.isNull() ? QString() : text);
    enableFrameUpdating();
    autoheight();
}

void QVTextView::updateTextAttributes()
{
    if (!m_shadowColor)
        return;
    m_appliedShadowColor = m_shadowColor;
    m_appliedShadowOffset = m_yShadowOffset;
    update();
}

void QVTextView::setShadowColor(const platform::Color &color)
{
    m_shadowColor = color;
    updateTextAttributes();
}

void QVTextView::setYShadowOffset(double offset)
{
    m_yShadowOffset = offset;
    updateTextAttributes();
}

void QVTextView::drawRect(const QRectF &dirtyRect)
{
    ZVTextView::drawRect(dirtyRect);
    if (!m_appliedShadowColor || m_appliedShadowColor.alphaComponent() <= 0)
        return;
    platform::GraphicsContext *context = platform::GraphicsContext::current();
    QPainter *painter = context ? context->painter() : nullptr;
    if (!painter)
        return;
    // The shadow is a copy of the text in the shadow's colour beneath the
    // editor's own text; a positive offset lifts it, as the other platform's
    // shadows do.
    QTextDocument *document = editor()->document();
    QAbstractTextDocumentLayout::PaintContext paint;
    paint.palette = editor()->palette();
    paint.palette.setColor(QPalette::Text, m_appliedShadowColor.toQColor());
    const QRectF area(QPointF(0, 0), frame().size());
    context->beginUpright(area);
    painter->setClipRect(QRectF(QPointF(0, 0), area.size()), Qt::IntersectClip);
    const QPointF origin = textContainerOrigin();
    painter->translate(origin.x(), origin.y() - m_appliedShadowOffset);
    document->documentLayout()->draw(painter, paint);
    context->endUpright();
}
