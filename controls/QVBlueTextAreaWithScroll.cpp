#include "controls/QVBlueTextAreaWithScroll.h"

#include <QKeyEvent>
#include <QPointer>
#include <QTextCursor>
#include <QTextEdit>
#include <algorithm>

#include "controls/QVTextArea.h"
#include "controls/QVTextField.h"
#include "controls/QVTextView.h"
#include "kit/QVSmallScrollView.h"
#include "kit/ZVFonts.h"
#include "platform/graphics/Color.h"
#include "platform/ui/ClipView.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Event.h"
#include "platform/ui/Window.h"

namespace {

// The box's inset and the ring's band above and below the text, and one point.
constexpr double kFrameHeight = 2 * (4 + 3) + 1;

// A text view counting downwards, as the text system's views do, so that in
// a clip view a text shorter than the clip starts at its top; its lines start
// a few points in from its left edge.
class DownwardTextView : public QVTextView {
public:
    explicit DownwardTextView(const QRectF &frame) : QVTextView(frame)
    {
        invalidateTextContainerOrigin();
        // The scroll view scrolls the text: the editor itself never does.
        editor()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        editor()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    bool isFlipped() const override { return true; }
    QPointF textContainerOrigin() const override { return QPointF(QVTextArea::linePadding, 0); }
};

} // namespace

QVBlueTextAreaWithScroll::QVBlueTextAreaWithScroll(const QRectF &frame)
    : View(QRectF(frame.x() - focusRingInset().width(), frame.y() - focusRingInset().height(),
                  frame.width() + 2 * focusRingInset().width(), frame.height() + 2 * focusRingInset().height() + 1)),
      m_textAreaHeightChanged(std::make_unique<ZVActionList>())
{
    m_minHeight = this->frame().height();
    const QSizeF inset = fieldInset();
    m_scrollView = new QVSmallScrollView(
        QRectF(inset.width(), inset.height() + 5, frame.width(), frame.height() - 2 * inset.height()));
    m_scrollView->setAutoresizingMask(WidthSizable | HeightSizable);
    m_scrollView->setAutohidesScrollers(true);
    m_scrollView->setHasVerticalScroller(true);
    m_scrollView->setHasHorizontalScroller(false);
    m_scrollView->setDrawsBackground(false);
    m_scrollView->contentView()->setCopiesOnScroll(false);

    m_field = new DownwardTextView(m_scrollView->bounds());
    m_field->setFont(ZVFonts::helveticaWithSize(12));
    m_field->setColor(platform::Color::deviceRGB(1, 1, 1, 1));
    m_field->setDrawsBackground(false);
    m_field->setVerticallyResizable(true);
    m_field->setTextContainerInset(QSizeF(0, 0));
    m_field->setShadowColor(platform::Color::deviceRGB(0, 0, 0, 0.3));
    // The text view's height is its text's, never the clip view's: it
    // follows the scroll view's width only.
    m_field->setAutoresizingMask(WidthSizable);
    m_field->frameDidChangeActions()->addTarget(this, &QVBlueTextAreaWithScroll::fieldFrameChanged);
    connect(m_field->editor(), &QTextEdit::cursorPositionChanged, this, &QVBlueTextAreaWithScroll::scrollToCaret);
    m_field->editor()->installEventFilter(this);
    m_maxHeight = noLimit;
    m_scrollView->setDocumentView(m_field);
    addSubview(m_scrollView);
    m_showBorder = true;
}

QVBlueTextAreaWithScroll::~QVBlueTextAreaWithScroll() = default;

void QVBlueTextAreaWithScroll::setShowBorder(bool show)
{
    m_showBorder = show;
    setNeedsDisplay(true);
}

void QVBlueTextAreaWithScroll::fieldFrameChanged(QObject *)
{
    m_field->disableFrameUpdating();
    double height = m_field->frame().height() + kFrameHeight;
    if (m_minHeight > height)
        height = m_minHeight;
    else if (height > m_maxHeight)
        height = m_maxHeight;
    QRectF area = frame();
    area.setHeight(height);
    setFrame(area);
    scrollToCaret();
    QPointer<QVBlueTextAreaWithScroll> self(this);
    m_textAreaHeightChanged->inform(this);
    if (!self)
        return;
    m_field->enableFrameUpdating();
}

bool QVBlueTextAreaWithScroll::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !m_field || watched != m_field->editor())
        return View::eventFilter(watched, event);
    // Return stays a new line here: only Tab and Shift-Tab move on.
    return QVTextArea::moveKeyboardOnTab(m_field, QVTextArea::commandForKey(static_cast<QKeyEvent *>(event)));
}

void QVBlueTextAreaWithScroll::scrollToCaret()
{
    // The text view is as high as its text, so the editor never scrolls
    // itself: the scroll view brings the caret into sight instead.
    const QRectF caret = QRectF(m_field->editor()->cursorRect()).adjusted(0, -2, 0, 2);
    m_scrollView->scrollToRect(m_field->convertRectToView(caret, m_scrollView->contentView()));
}

void QVBlueTextAreaWithScroll::resetCursorRects()
{
    View::resetCursorRects();
    addCursorRect(m_scrollView->frame(), platform::Cursor::iBeam());
}

void QVBlueTextAreaWithScroll::mouseDown(const platform::Event &event)
{
    const QPointF p = convertPointFromView(event.locationInWindow(), nullptr);
    if (!m_scrollView->frame().contains(p))
        return;
    platform::Window *w = window();
    if (!w || !w->makeFirstResponder(m_field))
        return;
    QTextEdit *editor = m_field->editor();
    QTextCursor cursor = editor->textCursor();
    if (cursor.hasSelection())
        return;
    // The caret goes after the last character of the text.
    const int end = int(m_field->text().size());
    cursor.setPosition(std::min(end, editor->document()->characterCount() - 1));
    editor->setTextCursor(cursor);
}

void QVBlueTextAreaWithScroll::drawRect(const QRectF &dirtyRect)
{
    const QRectF box = bounds().adjusted(4, 4, -4, -4);
    QVTextField::drawNineParts(QStringLiteral("blueTextboxActive"), box, true);
    View::drawRect(dirtyRect);
}
