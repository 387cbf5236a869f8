/*
 * Keeps a view as high as the text inside it and handles the keys, clicks and drawing around that
 * text. When the text view's frame changes, frameChanged fits it to its text and sets the area's
 * frame from the result, and setFrame then lays the text view out inside the area again. Key
 * presses are caught by an event filter on the editor, turned into command names and either
 * performed here or left to the editor. Focus changes come in through the text view's action lists
 * and cause a repaint, as the box and ring are drawn by the area.
 */
#include "controls/QVTextArea.h"

#include <QKeyEvent>
#include <QPointer>
#include <QTextCursor>
#include <QTextEdit>

#include "controls/QVTextField.h"
#include "controls/QVTextView.h"
#include "kit/ZVFonts.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Event.h"
#include "platform/ui/Window.h"

namespace {

// What the area adds to its text view's height: the box's inset and the
// focus ring's band above and below, and one point.
constexpr double kAreaFrameHeight = 2 * 3 + 2 * 4 + 1;

// The area's text view: its lines start a few points in from its left edge,
// off the box's border.
class PaddedTextView : public QVTextView {
public:
    explicit PaddedTextView(const QRectF &frame) : QVTextView(frame)
    {
        // While the base constructor runs, a virtual call does not yet reach the override below,
        // so the origin has to be asked for again here.
        invalidateTextContainerOrigin();
        // The view is as high as its text: its editor never scrolls.
        editor()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        editor()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    QPointF textContainerOrigin() const override { return QPointF(QVTextArea::linePadding, 0); }
};

} // namespace

// A box of 200 by 50 at (10, 10) gives an area of 208 by 59 at (6, 6). The text view then starts
// at (3, 8) and is 202 by 53, the same place and width that setFrame computes.
QVTextArea::QVTextArea(const QRectF &frame)
    : View(QRectF(frame.x() - focusRingInset().width(), frame.y() - focusRingInset().height(),
                  frame.width() + 2 * focusRingInset().width(), frame.height() + 2 * focusRingInset().height() + 1))
{
    const QRectF b = bounds();
    const QSizeF inset = fieldInset();
    QRectF fieldFrame = b.adjusted(inset.width(), inset.height(), -inset.width(), -inset.height());
    fieldFrame.moveTop(inset.height() + 5);

    setEnterActionEnabled(false);
    m_enterPressedActions = std::make_unique<ZVActionList>();

    m_field = new PaddedTextView(fieldFrame);
    // Lets eventFilter see the editor's events before the editor does.
    m_field->editor()->installEventFilter(this);
    m_field->setFont(ZVFonts::helveticaWithSize(12));
    m_field->setColor(platform::Color::deviceRGB(0.23137254901960785, 0.23137254901960785, 0.23137254901960785, 1));
    m_field->setDrawsBackground(false);
    m_field->setAutoresizingMask(HeightSizable);
    m_field->setVerticallyResizable(true);
    m_field->setHorizontallyResizable(false);
    m_field->setTextContainerInset(QSizeF(0, 0));
    // The area draws the ring of its text itself.
    m_field->setFocusRingType(platform::View::FocusRingType::None);
    m_field->becomeActiveActions()->addTarget(this, &QVTextArea::textAreaDidBecomeActive);
    m_field->resignResponderActions()->addTarget(this, &QVTextArea::textAreaDidBecomeInactive);
    m_field->frameDidChangeActions()->addTarget(this, &QVTextArea::frameChanged);
    // Needs m_field, as it sets the minimum there and fits the area at once. For a box 50 high the
    // minimum is 53 - 5 = 48.
    setMinHeight(fieldFrame.height() - 5);
    addSubview(m_field);
    frameChanged(this);
    setShowBorder(false);
    setEditing(false);
    setActive(false);
    m_field->setYShadowOffset(-1);
    m_field->setShadowColor(platform::Color::white());
}

QVTextArea::~QVTextArea() = default;

void QVTextArea::setEditing(bool editing)
{
    m_editing = editing;
    setNeedsDisplay(true);
}

void QVTextArea::setMinHeight(double height)
{
    m_minHeight = height;
    // Set before the fit below, so that the fit already works with the new minimum; the minimum
    // width is kept.
    m_field->setMinSize(QSizeF(m_field->minSize().width(), m_minHeight));
    frameChanged(this);
}

void QVTextArea::setShowBorder(bool show)
{
    m_showBorder = show;
    setNeedsDisplay(true);
}

void QVTextArea::setActive(bool active)
{
    m_active = active;
    setNeedsDisplay(true);
}

// Says true for both tab commands even without a window, so that the key is used up and no tab
// character is typed.
bool QVTextArea::moveKeyboardOnTab(QVTextView *textView, const QByteArray &command)
{
    platform::Window *w = textView ? textView->window() : nullptr;
    if (command == "insertTab:") {
        if (w)
            w->selectKeyViewFollowingView(textView);
        return true;
    }
    if (command == "insertBacktab:") {
        if (w)
            w->selectKeyViewPrecedingView(textView);
        return true;
    }
    return false;
}

QByteArray QVTextArea::commandForKey(const QKeyEvent *key)
{
    // Keys with Control, Alt or Meta are shortcuts, not editing commands.
    if (!key || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return {};
    switch (key->key()) {
    // Shift-Tab may arrive as Key_Backtab or as Key_Tab with Shift; both give the same command.
    case Qt::Key_Tab: return (key->modifiers() & Qt::ShiftModifier) ? "insertBacktab:" : "insertTab:";
    case Qt::Key_Backtab: return "insertBacktab:";
    case Qt::Key_Return:
    // The keypad's Enter counts as Return. Shift is not among the modifiers refused above, so
    // Shift-Return gives this command too.
    case Qt::Key_Enter: return "insertNewline:";
    default: return {};
    }
}

// With the enter action off, "insertNewline:" is answered with false and the editor types the line
// itself.
bool QVTextArea::textViewDoCommandBySelector(QVTextView *textView, const QByteArray &command)
{
    if (moveKeyboardOnTab(textView, command))
        return true;
    if (command == "insertNewline:" && m_enterActionEnabled) {
        m_enterPressedActions->inform(this);
        return true;
    }
    return false;
}

bool QVTextArea::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses of the text view's own editor go on, which is also what makes the cast to
    // QKeyEvent below valid.
    if (event->type() != QEvent::KeyPress || !m_field || watched != m_field->editor())
        return View::eventFilter(watched, event);
    const QByteArray command = commandForKey(static_cast<QKeyEvent *>(event));
    // True keeps the event from the editor; false, also for keys without a command, lets the
    // editor handle it as usual.
    return !command.isEmpty() && textViewDoCommandBySelector(m_field, command);
}

void QVTextArea::textAreaDidBecomeActive(QObject *)
{
    setEditing(true);
}

void QVTextArea::textAreaDidBecomeInactive(QObject *)
{
    setEditing(false);
    // Leaving the area puts the caret after the last character.
    QTextEdit *editor = m_field->editor();
    // textCursor returns a copy, so the moved cursor has to be set again. Moving it without
    // keeping the anchor also drops any selection.
    QTextCursor cursor = editor->textCursor();
    cursor.movePosition(QTextCursor::End);
    editor->setTextCursor(cursor);
}

void QVTextArea::frameChanged(QObject *)
{
    // The steps below change the very frame whose changes call this method, so frame updating
    // stays off until the area has its new size.
    m_field->disableFrameUpdating();
    const QRectF before = m_field->frame();
    m_field->sizeToFit();
    const double fitted = m_field->frame().height();
    // Only the height is taken from the fit; position and width stay as they were.
    m_field->setFrame(QRectF(before.x(), before.y(), before.width(), fitted));
    QRectF area = frame();
    // The constant is 6 + 8 + 1 = 15, so a text view 48 high gives an area 63 high.
    area.setHeight(fitted + kAreaFrameHeight);
    setFrame(area);
    m_field->enableFrameUpdating();
    setNeedsDisplay(true);
}

void QVTextArea::setFrame(const QRectF &frame)
{
    View::setFrame(frame);
    if (!m_field)
        return;
    // The text view starts 3 from the left and 8 from the top, and is 6 narrower than the area.
    // The height given here is only a start, as sizeToFit follows: the text decides the height,
    // the caller the width.
    m_field->setFrame(QRectF(3, 8, frame.width() - 6, frame.height() - 6));
    m_field->sizeToFit();
}

void QVTextArea::mouseDown(const platform::Event &event)
{
    const QPointF p = convertPointFromView(event.locationInWindow(), nullptr);
    // The box without the ring's band: a click on the band goes to the base class.
    const QRectF box = bounds().adjusted(focusRingInset().width(), focusRingInset().height(), -focusRingInset().width(),
                                         -focusRingInset().height());
    platform::Window *w = window();
    if (!m_field || !w || !box.contains(p) || !m_field->acceptsFirstResponder()) {
        View::mouseDown(event);
        return;
    }
    QPointer<QVTextArea> self(this);
    // If the text already has the focus, only the caret moves. If the window refuses the change,
    // the caret stays where it was.
    if (w->firstResponder() != static_cast<platform::Responder *>(m_field) && !w->makeFirstResponder(m_field))
        return;
    // Ending the editing elsewhere may have taken the area down.
    if (!self || !m_field)
        return;
    QTextEdit *editor = m_field->editor();
    QTextCursor cursor = editor->textCursor();
    cursor.movePosition(QTextCursor::End);
    editor->setTextCursor(cursor);
}

// Focus wins over the active look, and that over the plain border; with none of them no box is
// drawn. Focus is asked of the window, not read from m_editing.
void QVTextArea::drawRect(const QRectF &dirtyRect)
{
    platform::GraphicsContext *context = platform::GraphicsContext::current();
    if (context) {
        const QRectF b = bounds();
        // The box inside the ring's band; the fill of the unfocused looks lies 2 points further
        // in. Bounds of 208 by 63 give a box of 200 by 55 and a fill of 196 by 51.
        const QRectF b4 = b.adjusted(4, 4, -4, -4);
        const QRectF b6 = b4.adjusted(2, 2, -2, -2);
        const platform::Window *w = window();
        if (w && w->firstResponder() == static_cast<platform::Responder *>(m_field)) {
            context->fillRect(b4, platform::Color::white(), platform::CompositingOperation::SourceOver);
            QVTextField::drawNineParts(QStringLiteral("whiteFR"), b, true);
        } else if (m_active) {
            context->fillRect(b6, platform::Color::white(), platform::CompositingOperation::SourceOver);
            QVTextField::drawNineParts(QStringLiteral("textboxActive"), b4, true);
        } else if (m_showBorder) {
            context->fillRect(b6, platform::Color::white(), platform::CompositingOperation::SourceOver);
            QVTextField::drawNineParts(QStringLiteral("textbox"), b4, true);
        }
    }
    View::drawRect(dirtyRect);
}
