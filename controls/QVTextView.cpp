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
#include "platform/ui/Application.h"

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
    m_told = false;
    m_typedOverChange = false;
    m_keptOverChange = false;
    m_shownUnderTyping = string();
    setCaretShown(true);
    return true;
}

void QVTextView::sendEndEditingAction(QObject *sender)
{
    m_endEditingActions->inform(sender);
}

void QVTextView::commitEditingInPlace()
{
    if (!m_editing && !m_keptOverChange)
        return;
    m_editing = false;
    QPointer<QVTextView> self(this);
    endTyping();
    // The typing goes on, told: a follow after this save keeps it too,
    // and what it told is what the view shows under it now (a revert to
    // another value is no typing of the user's to carry over).
    if (!self)
        return;
    m_told = m_isFirstResponder;
    m_shownUnderTyping = string();
}

void QVTextView::endTyping()
{
    QPointer<QVTextView> self(this);
    m_endingTyping = true;
    m_keptOverChange = false;
    // What the listeners set from it was typed over another program's
    // change of the value: the save tells so.
    const bool over = m_typedOverChange;
    if (over)
        platform::Context::beginTypedOverChange();
    sendEndEditingAction(nullptr);
    if (over)
        platform::Context::endTypedOverChange();
    if (self)
        m_endingTyping = false;
}

bool QVTextView::keepsTypingAgainst(const QString &given) const
{
    // Only a view with the keyboard that typed (or told its typing at a
    // save and goes on) has anything of the user's to keep; one out of
    // sight has nobody typing in it.
    if (!m_isFirstResponder || !(m_editing || m_told || m_keptOverChange) || m_endingTyping || !isVisible()
        || isLettingGoOfTyping())
        return false;
    if (given == string())
        return false;
    // The user's own key or click asked for another text (Undo, Revert).
    const platform::Application *app = platform::Application::existing();
    return !(app && app->isHandlingUserInput());
}

bool QVTextView::resignFirstResponder()
{
    if (!ZVTextView::resignFirstResponder())
        return false;
    QPointer<QVTextView> self(this);
    // The text system ends an editing session before the view lets go of the
    // focus; that end is told without a sender.
    if (m_editing || m_keptOverChange) {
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
    m_told = false;
    m_typedOverChange = false;
    m_keptOverChange = false;
    setCaretShown(false);
    return true;
}

void QVTextView::setCaretShown(bool shown)
{
    editor()->setCursorWidth(shown ? 1 : 0);
}

std::optional<platform::InPlaceEditor::Typing> QVTextView::typing() const
{
    if (!m_isFirstResponder || !(m_editing || m_told || m_keptOverChange))
        return std::nullopt;
    Typing typing;
    typing.text = string();
    typing.shownAtStart = m_shownUnderTyping;
    const QTextCursor cursor = editor()->textCursor();
    typing.anchor = cursor.anchor();
    typing.caret = cursor.position();
    typing.told = !m_editing && !m_keptOverChange;
    typing.overChange = m_typedOverChange;
    return typing;
}

bool QVTextView::takeOverTyping(const Typing &typing, bool sameValue)
{
    if (!m_isFirstResponder || m_endingTyping || isLettingGoOfTyping())
        return false;
    const QString shown = string();
    const bool same = shown == typing.text || shown == typing.shownAtStart;
    if (!same && !sameValue)
        return false;
    // What the view shows now is what the typing is over; the typing
    // itself goes on as it was, told or not.
    m_shownUnderTyping = shown;
    m_told = true;
    m_editing = !typing.told;
    m_typedOverChange = !same || typing.overChange;
    // Kept over another value, the typing is no longer what the file
    // holds: it is told again at the save.
    m_keptOverChange = shown != typing.text;
    if (shown != typing.text) {
        m_text = typing.text;
        disableFrameUpdating();
        setString(typing.text);
        enableFrameUpdating();
        autoheight();
    }
    const int length = int(typing.text.size());
    QTextCursor cursor = editor()->textCursor();
    cursor.setPosition(std::clamp(typing.anchor, 0, length));
    cursor.setPosition(std::clamp(typing.caret, 0, length), QTextCursor::KeepAnchor);
    editor()->setTextCursor(cursor);
    if (m_keptOverChange)
        postTypingDidChange(this);
    return true;
}

void QVTextView::setText(const QString &text)
{
    const QString given = text.isNull() ? QString() : text;
    if (keepsTypingAgainst(given)) {
        // The application's work under the typing, which stays the user's:
        // typed over another value, it is told at the save, never merged
        // with it key by key.
        if (given != m_shownUnderTyping) {
            m_shownUnderTyping = given;
            m_typedOverChange = true;
            m_keptOverChange = true;
            // The file no longer holds what the view shows: the window's
            // edited mark looks again.
            postTypingDidChange(this);
        }
        return;
    }
    if (m_isFirstResponder && given != string()) {
        // Another text taken while the view has the keyboard (the user's
        // own Undo or Revert): the typing is over, and what it showed is
        // where the next begins.
        m_editing = false;
        m_told = false;
        m_typedOverChange = false;
        m_keptOverChange = false;
    }
    if (m_isFirstResponder)
        m_shownUnderTyping = given;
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
