/*
 * Puts a child QTextEdit inside a view and sends its input through the responder chain before the
 * text sees it. The editor's Qt handlers store the event in pendingKey or pendingMouse and
 * dispatch it through Application on behalf of the view. The view's keyDown() and mouse handlers
 * then take the stored event, clear it and hand it back to QTextEdit. A stored event is valid only
 * during that dispatch. Font, text colour and inset are kept in the view and pushed to the editor
 * when they change.
 */
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTextEdit>

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/Event.h"

namespace platform {

class TextView::Editor : public QTextEdit {
public:
    explicit Editor(TextView *view) : QTextEdit(view), m_view(view)
    {
        setFrameShape(QFrame::NoFrame);
        // Qt must not focus the editor on a click by itself; focus comes from explicit setFocus()
        // calls, directly or through the view's focus proxy.
        setFocusPolicy(Qt::NoFocus);
        setAcceptRichText(false);
        setContextMenuPolicy(Qt::NoContextMenu);
        viewport()->setAutoFillBackground(false);
        document()->setDocumentMargin(0);
        connect(this, &QTextEdit::textChanged, this, [this]() {
            if (m_settingText)
                return;
            // textDidChange() is a subclass hook that may delete the view, and this editor with
            // it, so afterwards only the local guard is touched.
            QPointer<TextView> view(m_view);
            m_view->textDidChange();
            if (view)
                postTypingDidChange(view);
        });
    }

    QKeyEvent *pendingKey = nullptr;
    QMouseEvent *pendingMouse = nullptr;
    // Whether the last press reached the editor (its view took it).
    bool lastPressPassed = false;
    bool m_settingText = false;

    void passKey(QKeyEvent *event) { QTextEdit::keyPressEvent(event); }
    void passMouse(QMouseEvent *event)
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            lastPressPassed = true;
            QTextEdit::mousePressEvent(event);
            break;
        case QEvent::MouseMove: QTextEdit::mouseMoveEvent(event); break;
        case QEvent::MouseButtonRelease: QTextEdit::mouseReleaseEvent(event); break;
        default: break;
        }
    }
    void placeText(const QPointF &origin)
    {
        setViewportMargins(int(std::lround(origin.x())), int(std::lround(origin.y())), 0, 0);
    }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
                // Handled here so that QWidget::event() does not use Tab to move Qt's focus.
                keyPressEvent(key);
                return true;
            }
        }
        return QTextEdit::event(event);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // The outer event is put back afterwards, so a nested dispatch does not lose it. The
        // dispatch may delete the editor, hence the guard before the member is written.
        QKeyEvent *saved = pendingKey;
        pendingKey = event;
        event->accept();
        QPointer<Editor> self(this);
        Application::shared()->handleQtKeyEvent(m_view, event);
        if (self)
            pendingKey = saved;
    }
    void keyReleaseEvent(QKeyEvent *event) override
    {
        // Accepted so that Qt does not offer it to the parent view too, whose own handler would
        // dispatch it a second time.
        event->accept();
        Application::shared()->handleQtKeyEvent(m_view, event);
    }

    // A click goes along the responder chain as any other: the window makes
    // the view first responder (which gives the editor the focus) before the
    // view hands the press on to the editor to place the caret.
    void routeMouse(QMouseEvent *event)
    {
        QMouseEvent *saved = pendingMouse;
        pendingMouse = event;
        // Stays false unless mouseDown() hands this press over through passMouse(), so the drags,
        // release and double click that follow a refused press stay out of the editor.
        if (event->type() == QEvent::MouseButtonPress)
            lastPressPassed = false;
        event->accept();
        QPointer<Editor> self(this);
        Application::shared()->handleQtMouseEvent(m_view, event);
        if (self)
            pendingMouse = saved;
    }
    void mousePressEvent(QMouseEvent *event) override { routeMouse(event); }
    void mouseMoveEvent(QMouseEvent *event) override { routeMouse(event); }
    void mouseReleaseEvent(QMouseEvent *event) override { routeMouse(event); }
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        // The press before it already went through the chain.
        if (lastPressPassed)
            QTextEdit::mouseDoubleClickEvent(event);
        else
            event->accept();
    }

private:
    // Also the parent widget; its destructor deletes this editor, so the pointer holds for the
    // editor's whole life.
    TextView *m_view;
};

TextView::TextView(const QRectF &frame)
    : View(frame)
{
    m_font = Font::systemFont(12);
    m_textColor = Color::black();
    m_backgroundColor = Color::white();
    m_editor = new Editor(this);
    // Giving the view Qt's focus puts it on the editor.
    setFocusProxy(m_editor);
    m_editor->setGeometry(0, 0, width(), height());
    applyLook();
    // A virtual call made from a constructor reaches TextView's own textContainerOrigin(). A
    // subclass that overrides it must call invalidateTextContainerOrigin() once it is built.
    invalidateTextContainerOrigin();
}

TextView::~TextView()
{
    setFocusProxy(nullptr);
    // Deleted here while the TextView part still exists; left to QWidget's destructor, the editor
    // would outlive the object that its m_view refers to.
    delete m_editor;
    m_editor = nullptr;
}

QTextEdit *TextView::editor() const
{
    return m_editor;
}

QString TextView::string() const
{
    return m_editor->toPlainText();
}

void TextView::setString(const QString &text)
{
    // Text set by the program is not typing: the flag keeps textDidChange() and the typing notice
    // from running for it.
    m_editor->m_settingText = true;
    m_editor->setPlainText(text);
    m_editor->m_settingText = false;
}

void TextView::setFont(const Font &font)
{
    m_font = font;
    applyLook();
}

void TextView::setTextColor(const Color &color)
{
    m_textColor = color;
    applyLook();
}

bool TextView::isEditable() const
{
    return !m_editor->isReadOnly();
}

void TextView::setEditable(bool editable)
{
    m_editor->setReadOnly(!editable);
}

void TextView::setSelectable(bool selectable)
{
    // acceptsFirstResponder() answers with this, so mouseDown() leaves the presses on an
    // unselectable view to View.
    m_selectable = selectable;
    m_editor->setTextInteractionFlags(selectable ? (isEditable() ? Qt::TextEditorInteraction
                                                                 : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard)
                                                 : Qt::NoTextInteraction);
}

void TextView::setDrawsBackground(bool draws)
{
    m_drawsBackground = draws;
    update();
}

void TextView::setBackgroundColor(const Color &color)
{
    m_backgroundColor = color;
    update();
}

void TextView::setTextContainerInset(const QSizeF &inset)
{
    m_inset = inset;
    invalidateTextContainerOrigin();
}

QPointF TextView::textContainerOrigin() const
{
    return QPointF(m_inset.width(), m_inset.height());
}

void TextView::invalidateTextContainerOrigin()
{
    // Margins are whole pixels: an origin of (4.5, 3.2) gives a left margin of 5 and a top margin
    // of 3.
    m_editor->placeText(textContainerOrigin());
}

void TextView::applyLook()
{
    // A font that tests false leaves the editor's font as it is, while an unset text colour falls
    // back to black. The transparent base lets the background painted by drawRect() show through.
    if (m_font)
        m_editor->setFont(m_font.qfontForDevice(m_editor));
    QPalette palette = m_editor->palette();
    palette.setColor(QPalette::Text, m_textColor ? m_textColor.toQColor() : QColor(Qt::black));
    palette.setColor(QPalette::Base, Qt::transparent);
    m_editor->setPalette(palette);
}

void TextView::keyDown(const Event &event)
{
    // Null when the key did not come through the editor or was already taken; View then handles
    // it.
    QKeyEvent *pending = m_editor->pendingKey;
    // A window just shown gets its keys before the window system makes it
    // active: its focus widget takes them.
    QWidget *top = m_editor->window();
    if (!pending || !(m_editor->hasFocus() || (top && top->focusWidget() == m_editor))) {
        View::keyDown(event);
        return;
    }
    // Cleared before anything else runs, so that a keyDown() called again during the handling
    // cannot feed the same key in twice.
    m_editor->pendingKey = nullptr;
    pending->accept();
    // Tab in text that cannot be typed into moves the keyboard on, once (the
    // editor's own handling of it would move it again).
    // Text that is typed into takes Tab as a character, but Shift-Tab
    // always moves the keyboard back: without it, a keyboard that came in by
    // Tab could never leave again.
    const bool backTab = !(pending->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
                         && (pending->key() == Qt::Key_Backtab
                             || (pending->key() == Qt::Key_Tab && (pending->modifiers() & Qt::ShiftModifier)));
    // Plain Tab in editable text falls through and is typed; in read-only text it moves to the
    // following view. Shift-Tab moves to the preceding one in both. Without a Window the key
    // simply ends here.
    if (backTab || (!isEditable() && pending->key() == Qt::Key_Tab)) {
        if (Window *w = window()) {
            if (backTab)
                w->selectKeyViewPrecedingView(this);
            else
                w->selectKeyViewFollowingView(this);
        }
        return;
    }
    QPointer<TextView> self(this);
    // QTextEdit ignores a key it has no use for, which clears the accepted flag set above; such a
    // key goes on up the chain.
    m_editor->passKey(pending);
    if (self && !pending->isAccepted())
        View::keyDown(event);
}

void TextView::mouseDown(const Event &event)
{
    QMouseEvent *pending = m_editor->pendingMouse;
    if (!pending || pending->type() != QEvent::MouseButtonPress || !acceptsFirstResponder()) {
        View::mouseDown(event);
        return;
    }
    m_editor->pendingMouse = nullptr;
    // Without a Window there is no first-responder step to give the editor the focus, so it is
    // taken here before the caret is placed.
    if (!window() && !m_editor->hasFocus())
        m_editor->setFocus(Qt::MouseFocusReason);
    m_editor->passMouse(pending);
}

void TextView::mouseDragged(const Event &event)
{
    QMouseEvent *pending = m_editor->pendingMouse;
    // A drag is passed on only if its press was, so the editor never sees a selection drag without
    // a start.
    if (!pending || pending->type() != QEvent::MouseMove || !m_editor->lastPressPassed) {
        View::mouseDragged(event);
        return;
    }
    m_editor->pendingMouse = nullptr;
    m_editor->passMouse(pending);
}

void TextView::mouseUp(const Event &event)
{
    QMouseEvent *pending = m_editor->pendingMouse;
    if (!pending || pending->type() != QEvent::MouseButtonRelease || !m_editor->lastPressPassed) {
        View::mouseUp(event);
        return;
    }
    m_editor->pendingMouse = nullptr;
    m_editor->passMouse(pending);
}

void TextView::setFrame(const QRectF &frame)
{
    View::setFrame(frame);
    // Must follow the base call, which rounds the frame's edges to whole pixels: with no
    // superview, x 0.4 and width 10.3 give edges 0 and 11, so width() is 11.
    m_editor->setGeometry(0, 0, width(), height());
}

void TextView::drawRect(const QRectF &dirtyRect)
{
    GraphicsContext *context = GraphicsContext::current();
    // Blended over what lies beneath, so a translucent colour lets it show.
    if (context && m_drawsBackground && m_backgroundColor)
        context->fillRect(dirtyRect, m_backgroundColor, CompositingOperation::SourceOver);
}

} // namespace platform
