#include "platform/ui/TextField.h"

#include "platform/store/TypedValues.h"

#include <algorithm>

#include <QClipboard>
#include <QDropEvent>
#include <QFocusEvent>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>

#include <utility>

#include "platform/foundation/Formatter.h"
#include "platform/foundation/FormatterValidator.h"
#include "platform/foundation/StringTable.h"
#include "platform/ui/Alert.h"
#include "platform/ui/RefusalNote.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/store/Context.h"
#include "platform/ui/Application.h"
#include "platform/ui/Event.h"
#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

bool isPrintableText(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (!c.isPrint() && !c.isSurrogate())
            return false;
    }
    return true;
}

Qt::Alignment qtAlignment(TextAlignment alignment)
{
    switch (alignment) {
    case TextAlignment::Right: return Qt::AlignRight | Qt::AlignTop;
    case TextAlignment::Center: return Qt::AlignHCenter | Qt::AlignTop;
    default: return Qt::AlignLeft | Qt::AlignTop;
    }
}

} // namespace

// The editor: a line edit whose input goes through the field first.
class TextField::Editor : public QLineEdit {
public:
    explicit Editor(TextField *field) : QLineEdit(field), m_field(field)
    {
        setFrame(false);
        // Focus comes only through the field becoming first responder.
        setFocusPolicy(Qt::NoFocus);
        setContextMenuPolicy(Qt::PreventContextMenu);
        setAttribute(Qt::WA_MacShowFocusRect, false);
        connect(this, &QLineEdit::textEdited, this, [this](const QString &text) { m_field->userEditedText(text); });
    }

    QKeyEvent *pendingKey = nullptr;
    QMouseEvent *pendingMouse = nullptr;
    bool lastPressPassed = false;

    void passKey(QKeyEvent *event) { QLineEdit::keyPressEvent(event); }
    void passMouse(QMouseEvent *event)
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            lastPressPassed = true;
            QLineEdit::mousePressEvent(event);
            break;
        case QEvent::MouseButtonDblClick:
            lastPressPassed = true;
            QLineEdit::mouseDoubleClickEvent(event);
            break;
        case QEvent::MouseMove: QLineEdit::mouseMoveEvent(event); break;
        case QEvent::MouseButtonRelease: QLineEdit::mouseReleaseEvent(event); break;
        default: break;
        }
    }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            // Tab belongs to the field (it ends editing), not to Qt's focus chain.
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
                keyPressEvent(key);
                return true;
            }
        }
        return QLineEdit::event(event);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        QKeyEvent *saved = pendingKey;
        pendingKey = event;
        event->accept();
        QPointer<Editor> self(this);
        Application::shared()->handleQtKeyEvent(m_field, event);
        if (self)
            pendingKey = saved;
    }

    void keyReleaseEvent(QKeyEvent *event) override
    {
        event->accept();
        Application::shared()->handleQtKeyEvent(m_field, event);
    }

    void routeMouse(QMouseEvent *event)
    {
        QMouseEvent *saved = pendingMouse;
        pendingMouse = event;
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            lastPressPassed = false;
        event->accept();
        QPointer<Editor> self(this);
        Application::shared()->handleQtMouseEvent(m_field, event);
        if (self)
            pendingMouse = saved;
    }
    void mousePressEvent(QMouseEvent *event) override { routeMouse(event); }
    void mouseMoveEvent(QMouseEvent *event) override { routeMouse(event); }
    void mouseReleaseEvent(QMouseEvent *event) override { routeMouse(event); }
    // Qt hands the second press of a double click over as this event.
    void mouseDoubleClickEvent(QMouseEvent *event) override { routeMouse(event); }
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        // The right mouse-down already went along the responder chain.
        event->accept();
    }

    void inputMethodEvent(QInputMethodEvent *event) override
    {
        const QString commit = event->commitString();
        if (!commit.isEmpty()) {
            Range range = m_field->selectedRange();
            if (event->replacementLength() > 0)
                range = {cursorPosition() + event->replacementStart(), event->replacementLength()};
            if (!m_field->shouldChangeTextInRange(range, commit)) {
                // Drop the commit and whatever was being composed.
                QInputMethodEvent none;
                QLineEdit::inputMethodEvent(&none);
                event->accept();
                return;
            }
        }
        QLineEdit::inputMethodEvent(event);
    }

    void dragEnterEvent(QDragEnterEvent *event) override
    {
        m_field->applyEditorFont();
        QLineEdit::dragEnterEvent(event);
    }

    void dropEvent(QDropEvent *event) override
    {
        const QMimeData *data = event->mimeData();
        m_field->applyEditorFont();
        if (data && data->hasText() && !isReadOnly()) {
            const int at = cursorPositionAt(event->position().toPoint());
            if (!m_field->shouldChangeTextInRange(Range{at, 0}, data->text())) {
                event->ignore();
                return;
            }
        }
        QLineEdit::dropEvent(event);
    }

    void focusInEvent(QFocusEvent *event) override
    {
        m_field->applyEditorFont();
        QLineEdit::focusInEvent(event);
        const Qt::FocusReason reason = event->reason();
        if (!m_field->m_session) {
            // Becoming first responder selects the whole text, also for a
            // field made first responder before its window came to the front
            // (a sheet's field: what the user types replaces it); a click
            // that follows places the caret. A window that comes back finds
            // its session still running and the selection as it was.
            if (reason != Qt::MouseFocusReason)
                selectAll();
            m_field->startSession();
        }
    }

    void focusOutEvent(QFocusEvent *event) override
    {
        QLineEdit::focusOutEvent(event);
        const Qt::FocusReason reason = event->reason();
        // Another window or a pop-up taking the focus for a while keeps the session.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return;
        if (m_field->m_session)
            m_field->endSession(TextMovement::Other, true);
    }

    void paintEvent(QPaintEvent *event) override
    {
        if (m_field->m_session) {
            QLineEdit::paintEvent(event);
            return;
        }
        QPainter painter(this);
        GraphicsContext context(&painter, true, View::isDrawingToScreen());
        GraphicsContext::Scope scope(&context);
        m_field->drawTextInRect(m_field->textRect());
    }

private:
    TextField *m_field;
};

// --- the field ---------------------------------------------------------------

TextField::TextField(const QRectF &frame)
    : Control(frame)
{
    m_font = Font::systemFont(13);
    m_textColor = Color::black();
    m_backgroundColor = Color::white();
    m_value = StyledText(QString(), TextAttributes());
    m_editor = new Editor(this);
    setFocusProxy(m_editor);
    applyEditorLook();
    layoutEditor();
}

TextField::~TextField()
{
    // The editor goes first, while the field is whole; its loss of focus then
    // tells nobody.
    m_session = false;
    m_endingSession = true;
    setFocusProxy(nullptr);
    delete m_editor;
    m_editor = nullptr;
}

TextAttributes TextField::baseAttributes() const
{
    TextAttributes attributes;
    attributes.font = m_font;
    attributes.color = m_textColor;
    attributes.alignment = m_alignment;
    return attributes;
}

QString TextField::stringValue() const
{
    return m_editor->text();
}

void TextField::setStringValue(const QString &text)
{
    setAttributedStringValue(StyledText(text, baseAttributes()));
}

void TextField::setAttributedStringValue(const StyledText &text)
{
    const StyledText given = text.isNull() ? StyledText(QString(), baseAttributes()) : text;
    if (isRefillOfTyping(given.string())) {
        // What the user types stays, text and caret, whatever the field is
        // given meanwhile: a refresh, the value typed in the field's own
        // writing, or another program's change of the value taken by the
        // window. The look it brings is kept.
        const TextAttributes attributes = given.length() > 0 ? given.attributesAt(0) : baseAttributes();
        m_value = StyledText(m_editor->text(), attributes);
        // Another value under the typing: Escape comes back to it, and the
        // typing, told, meets it at the save rather than passing over it.
        if (!sameValue(given.string(), m_textAtSessionStart)) {
            m_textAtSessionStart = given.string();
            m_typedOverChange = true;
        }
        m_editor->update();
        update();
        return;
    }
    m_value = given;
    const QString plain = m_value.string();
    if (m_session && isLettingGoOfTyping()) {
        // The user let go of the typing (a revert): what the field shows
        // now is the file's, and nothing typed is left to tell.
        m_begun = false;
        m_committedInPlace = false;
        m_typedOverChange = false;
    }
    if (m_editor->text() != plain) {
        // A session the user only passed through shows the new value as it
        // showed the old one: selected whole, for the next key to replace.
        const bool wholeSelected = m_session && !m_editor->text().isEmpty()
            && m_editor->selectedText() == m_editor->text();
        m_editor->setText(plain);
        if (wholeSelected)
            m_editor->selectAll();
    }
    // Text set by code is where a later abort comes back to.
    if (m_session)
        m_textAtSessionStart = plain;
    m_editor->update();
    update();
}

void TextField::setPlaceholderString(const QString &text)
{
    setPlaceholderAttributedString(text.isNull() ? StyledText() : StyledText(text));
}

void TextField::setPlaceholderAttributedString(const StyledText &text)
{
    m_placeholder = text;
    m_editor->setPlaceholderText(text.string());
    // The editor shows the placeholder in its own colour too.
    applyEditorLook();
}

void TextField::setFont(const Font &font)
{
    m_font = font;
    if (m_value.length() > 0) {
        TextAttributes attributes;
        attributes.font = font;
        m_value.addAttributes(attributes, 0, m_value.length());
    }
    applyEditorLook();
}

void TextField::setTextColor(const Color &color)
{
    m_textColor = color;
    if (m_value.length() > 0) {
        TextAttributes attributes;
        attributes.color = color;
        m_value.addAttributes(attributes, 0, m_value.length());
    }
    applyEditorLook();
}

void TextField::setAlignment(TextAlignment alignment)
{
    m_alignment = alignment;
    applyEditorLook();
}

void TextField::setLineBreakMode(LineBreakMode mode)
{
    m_lineBreakMode = mode;
    m_editor->update();
}

void TextField::setEditable(bool editable)
{
    m_editable = editable;
    applyEditorLook();
}

void TextField::setSelectable(bool selectable)
{
    m_selectable = selectable;
    applyEditorLook();
}

void TextField::setBordered(bool bordered)
{
    m_bordered = bordered;
    layoutEditor();
    update();
}

void TextField::setBezeled(bool bezeled)
{
    m_bezeled = bezeled;
    layoutEditor();
    update();
}

void TextField::setDrawsBackground(bool draws)
{
    m_drawsBackground = draws;
    update();
}

void TextField::setBackgroundColor(const Color &color)
{
    m_backgroundColor = color;
    update();
}

void TextField::setEnabled(bool enabled)
{
    Control::setEnabled(enabled);
    applyEditorLook();
}

void TextField::applyEditorFont()
{
    if (m_font)
        m_editor->setFont(m_font.qfontForDevice(m_editor));
}

void TextField::applyEditorLook()
{
    if (m_session || m_editor->hasFocus())
        applyEditorFont();
    QPalette palette = m_editor->palette();
    QColor text = m_textColor ? m_textColor.toQColor() : QColor(Qt::black);
    if (!isEnabled())
        text.setAlphaF(text.alphaF() * 0.5);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Base, Qt::transparent);
    QColor placeholder(128, 128, 128);
    if (m_placeholder.length() > 0) {
        if (const Color own = m_placeholder.attributesAt(0).color)
            placeholder = own.toQColor();
    }
    palette.setColor(QPalette::PlaceholderText, placeholder);
    m_editor->setPalette(palette);
    m_editor->setAutoFillBackground(false);
    m_editor->setAlignment(qtAlignment(m_alignment));
    m_editor->setReadOnly(!m_editable || !isEnabled());
    // A field that can neither be edited nor selected leaves the mouse to itself.
    m_editor->setAttribute(Qt::WA_TransparentForMouseEvents, !m_editable && !m_selectable);
    m_editor->update();
}

void TextField::setFrame(const QRectF &frame)
{
    Control::setFrame(frame);
    layoutEditor();
}

void TextField::layoutEditor()
{
    const int inset = (m_bordered || m_bezeled) ? 2 : 0;
    m_editor->setGeometry(0, 0, width(), height());
    m_editor->setTextMargins(inset, inset, inset, inset);
}

QRectF TextField::textRect() const
{
    // Where the editor puts its first line: its text margins plus its own
    // margins of two points across and one down.
    const double inset = (m_bordered || m_bezeled) ? 2 : 0;
    return QRectF(inset + 2, inset + 1, std::max(0.0, width() - 2 * inset - 4),
                  std::max(0.0, height() - 2 * inset - 2));
}

void TextField::drawRect(const QRectF &)
{
    GraphicsContext *context = GraphicsContext::current();
    if (!context)
        return;
    const QRectF box = bounds();
    if (m_drawsBackground && m_backgroundColor)
        context->fillRect(box, m_backgroundColor, CompositingOperation::SourceOver);
    if (m_bordered || m_bezeled) {
        QPainter *painter = context->painter();
        painter->save();
        painter->setPen(QPen(m_bezeled ? QColor(155, 155, 155) : QColor(0, 0, 0), 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
        painter->restore();
    }
}

StyledText TextField::valueShown() const
{
    TextAttributes defaults = baseAttributes();
    defaults.lineBreakMode = m_lineBreakMode;
    auto styledAt = [this, &defaults](double scale) {
        StyledText styled;
        for (const StyledText::Run &run : m_value.runs()) {
            TextAttributes attributes = defaults;
            attributes.merge(run.attributes);
            if (scale < 1 && attributes.font)
                attributes.font = attributes.font.withSize(
                    std::max(MinimumShrunkPointSize, attributes.font.pointSize() * scale));
            styled.appendString(m_value.string().mid(run.start, run.length), attributes);
        }
        return styled;
    };
    StyledText shown = styledAt(1);
    // Only a value read by a formatter (an amount, a rate, a quantity) is
    // at stake: with digits cut it reads as another number. Other text
    // keeps its size and is clipped as ever.
    if (!m_formatter || m_session || shown.length() == 0 || !m_font)
        return shown;
    const double room = textRect().width();
    // Smaller by half points until the whole value fits: the field may be
    // narrow, but every digit stays in it.
    const double step = 0.5 / m_font.pointSize();
    for (double scale = 1 - step; shown.size().width() > room && m_font.pointSize() * (scale + step) > MinimumShrunkPointSize;
         scale -= step)
        shown = styledAt(std::max(scale, step));
    return shown;
}

Font TextField::fontShown() const
{
    const StyledText shown = valueShown();
    if (shown.length() == 0)
        return m_font;
    const TextAttributes attributes = shown.attributesAt(0);
    return attributes.font ? attributes.font : m_font;
}

void TextField::drawTextInRect(const QRectF &rect)
{
    const bool showPlaceholder = m_value.length() == 0;
    if (showPlaceholder && (m_placeholder.isNull() || m_placeholder.length() == 0))
        return;
    StyledText drawn;
    if (showPlaceholder) {
        TextAttributes defaults;
        defaults.font = m_font;
        defaults.color = Color::fromBytes(128, 128, 128);
        defaults.alignment = m_alignment;
        defaults.lineBreakMode = m_lineBreakMode;
        for (const StyledText::Run &run : m_placeholder.runs()) {
            TextAttributes attributes = defaults;
            attributes.merge(run.attributes);
            drawn.appendString(m_placeholder.string().mid(run.start, run.length), attributes);
        }
    } else {
        drawn = valueShown();
    }
    if (!isEnabled()) {
        StyledText dimmed;
        for (const StyledText::Run &run : drawn.runs()) {
            TextAttributes attributes = run.attributes;
            if (attributes.color)
                attributes.color = attributes.color.withAlphaComponent(attributes.color.alphaComponent() * 0.5);
            dimmed.appendString(drawn.string().mid(run.start, run.length), attributes);
        }
        drawn = dimmed;
    }
    drawn.drawInRect(rect);
}

// --- formatter ---------------------------------------------------------------

void TextField::setFormatter(std::shared_ptr<const Formatter> formatter)
{
    m_formatter = std::move(formatter);
    if (m_formatter) {
        FormatterValidator *validator = FormatterValidator::attach(m_editor, m_formatter);
        // A refused edit is heard, and the note under the field says why:
        // the field keeps its text rather than losing a character unseen.
        connect(validator, &FormatterValidator::partialStringRefused, this, [this](const QString &why) {
            if (Application *app = Application::existing())
                app->beep();
            RefusalNote::showUnder(m_editor, why);
        });
    } else {
        m_editor->setValidator(nullptr);
    }
}

QVariant TextField::objectValue() const
{
    if (!m_formatter)
        return QVariant(stringValue());
    QVariant value;
    if (!m_formatter->getObjectValue(&value, stringValue(), nullptr))
        return QVariant();
    return value;
}

void TextField::setObjectValue(const QVariant &value)
{
    if (m_formatter)
        setStringValue(m_formatter->stringForObjectValue(value));
    else
        setStringValue(value.toString());
}

// --- editing sessions --------------------------------------------------------

QLineEdit *TextField::currentEditor() const
{
    return m_session ? m_editor : nullptr;
}

void TextField::startSession()
{
    applyEditorFont();
    m_session = true;
    m_begun = false;
    m_typedOverChange = false;
    m_endWithheld = false;
    m_textAtSessionStart = m_editor->text();
    // What earlier sessions typed was committed as they ended: it is the
    // document's to undo now, no longer the editor's.
    if (m_editor->isUndoAvailable() || m_editor->isRedoAvailable()) {
        const int cursor = m_editor->cursorPosition();
        const int start = m_editor->selectionStart();
        const int length = int(m_editor->selectedText().size());
        m_editor->setText(m_textAtSessionStart);
        if (start >= 0 && length > 0)
            m_editor->setSelection(cursor == start ? start + length : start, cursor == start ? -length : length);
        else
            m_editor->setCursorPosition(cursor);
    }
    m_editorShadow.reset();
    m_editor->setGraphicsEffect(nullptr);
    editingSessionDidStart();
    m_editor->update();
}

bool TextField::endSession(TextMovement movement, bool notify)
{
    if (!m_session || m_endingSession)
        return true;
    // A question about the value runs a loop of its own, in which anything
    // may go, this field too.
    QPointer<TextField> self(this);
    // Ended by the application's own work (a list filled again hides the
    // field) with nothing typed since a save told the typing, the end has
    // nothing to tell: told, its text would be written again over what the
    // window took meanwhile (another program's change of the value), by
    // listeners that write whatever differs from what they hold.
    Application *app = Application::existing();
    m_endWithheld = notify && m_committedInPlace && !m_begun && m_editor->text() == m_textAtSessionStart
        && !(app && app->isHandlingUserInput());
    if (m_endWithheld)
        notify = false;
    m_endingSession = true;
    m_session = false;
    // Typing kept over another value is the user's even when no key was
    // typed since a save told it.
    const bool typedOverChange = m_typedOverChange && movement != TextMovement::Cancel;
    m_endedWithTyping = (m_begun || typedOverChange) && movement != TextMovement::Cancel;
    m_begun = false;
    const bool committedInPlace = std::exchange(m_committedInPlace, false);
    m_lastMovement = movement;
    m_editor->setGraphicsEffect(nullptr);
    // A formatter must read what the user typed: text it cannot read is
    // refused, and the text from before the session comes back.
    bool refused = false;
    bool declined = false;
    QString refusal;
    if (notify && movement != TextMovement::Cancel && m_formatter
        && (m_editor->text() != m_textAtSessionStart || committedInPlace)) {
        QVariant value;
        if (!m_formatter->getObjectValue(&value, m_editor->text(), &refusal)) {
            refused = true;
            m_editor->setText(m_textAtSessionStart);
        } else if (!confirmValue(value)) {
            // The user said no to the unusual value: it goes as a refusal
            // does, without a note (the user knows why).
            if (!self)
                return false;
            refused = declined = true;
            m_editor->setText(m_textAtSessionStart);
        } else if (!self) {
            return false;
        } else if (m_formatter->normalizesEditedText() && !m_committingInPlace) {
            const QString shown = m_formatter->stringForObjectValue(value);
            if (!shown.isNull() && shown != m_editor->text())
                m_editor->setText(shown);
        }
    }
    if (m_value.string() != m_editor->text()) {
        const TextAttributes attributes = m_value.length() > 0 ? m_value.attributesAt(0) : baseAttributes();
        m_value = StyledText(m_editor->text(), attributes);
    }
    m_editor->update();
    m_endingSession = false;
    postTypingDidChange(this);
    if (refused) {
        if (!declined) {
            if (Application *app = Application::existing())
                app->beep();
            // The beep says something was refused; the note says why.
            RefusalNote::showUnder(m_editor, refusal);
        }
        textDidRefuseEditing(refusal);
        return false;
    }
    if (notify) {
        // Untyped, the end tells only what the field showed: whatever its
        // listeners set from it stays out of the document.
        ShownValues shown(!m_endedWithTyping);
        // What the listeners set from it was typed over another program's
        // change of the value: the save tells so.
        if (typedOverChange)
            Context::beginTypedOverChange();
        const auto overEnds = qScopeGuard([typedOverChange] {
            if (typedOverChange)
                Context::endTypedOverChange();
        });
        textDidEndEditing(movement);
    }
    return true;
}

bool TextField::confirmValue(const QVariant &value)
{
    const QString text = m_editor->text();
    const QString question = m_formatter ? m_formatter->questionForObjectValue(value, text) : QString();
    // Asked once: a text kept stays kept through every later end of editing.
    if (question.isEmpty() || text == m_confirmedText)
        return true;
    // A note that said the question waits goes as it comes.
    RefusalNote::dismiss();
    Alert alert;
    alert.setMessageText(question);
    alert.addButtonWithTitle(localized(QStringLiteral("Keep")));
    alert.addButtonWithTitle(localized(QStringLiteral("Change")));
    if (alert.runModal() != Alert::FirstButtonReturn)
        return false;
    m_confirmedText = text;
    return true;
}

void TextField::userEditedText(const QString &text)
{
    if (!m_session)
        startSession();
    const TextAttributes attributes = m_value.length() > 0 ? m_value.attributesAt(0) : baseAttributes();
    m_value = StyledText(text, attributes);
    QPointer<TextField> self(this);
    if (!m_begun) {
        m_begun = true;
        textDidBeginEditing();
        if (!self)
            return;
    }
    textDidChange();
    if (self)
        postTypingDidChange(this);
}

void TextField::editingSessionDidStart()
{
}

void TextField::selectText()
{
    if (Window *w = window()) {
        if (w->firstResponder() != this && !w->makeFirstResponder(this))
            return;
    } else if (!m_editor->hasFocus()) {
        m_editor->setFocus(Qt::OtherFocusReason);
    }
    m_editor->selectAll();
}

void TextField::commitEditingInPlace()
{
    if (!m_session || m_endingSession || !hasEditedText())
        return;
    const QString typed = m_editor->text();
    QVariant typedValue;
    if (m_formatter && !m_formatter->getObjectValue(&typedValue, typed, nullptr))
        return;
    // A value to ask about waits for the end of the typing: a save or a
    // follow never puts a question in the middle of it.
    if (m_formatter && typed != m_confirmedText && !m_formatter->questionForObjectValue(typedValue, typed).isEmpty())
        return;
    QPointer<TextField> self(this);
    const int cursor = m_editor->cursorPosition();
    const int start = m_editor->selectionStart();
    const int length = int(m_editor->selectedText().size());
    m_committingInPlace = true;
    endSession(TextMovement::Other, true);
    if (!self)
        return;
    m_committingInPlace = false;
    if (m_session)
        return;
    Window *w = window();
    if (w ? w->firstResponder() != this : !m_editor->hasFocus())
        return;
    if (m_editor->text() != typed) {
        // A listener wrote the value back in its own writing: while that is
        // the value typed, the typing stays as it was.
        QVariant shownValue;
        const bool same = m_formatter && m_formatter->getObjectValue(&shownValue, m_editor->text(), nullptr)
                          && shownValue == typedValue;
        if (same) {
            m_editor->setText(typed);
            const TextAttributes attributes = m_value.length() > 0 ? m_value.attributesAt(0) : baseAttributes();
            m_value = StyledText(typed, attributes);
        }
    }
    // The caret stays within whatever text is there now.
    const int end = int(m_editor->text().size());
    if (start >= 0 && length > 0 && start + length <= end)
        m_editor->setSelection(cursor == start ? start + length : start, cursor == start ? -length : length);
    else
        m_editor->setCursorPosition(qMin(cursor, end));
    const bool typedOverChange = m_typedOverChange;
    startSession();
    m_committedInPlace = true;
    // What the typing went to may write it later (a bubble's Done): until
    // then it is typed over the change still.
    m_typedOverChange = typedOverChange;
}

bool TextField::tellWhyTypingWaits()
{
    if (!m_session || m_endingSession || !hasEditedText() || !m_formatter)
        return false;
    const QString typed = m_editor->text();
    QVariant typedValue;
    if (typed == m_confirmedText || !m_formatter->getObjectValue(&typedValue, typed, nullptr))
        return false;
    const QString question = m_formatter->questionForObjectValue(typedValue, typed);
    if (question.isEmpty())
        return false;
    // Asked once the typing ends, as commitEditingInPlace leaves it: the
    // note says so, and the typing goes on.
    RefusalNote::showUnder(m_editor, localized(QStringLiteral("Not saved yet: %1 Press Return to answer.")).arg(question));
    return true;
}

bool TextField::sameValue(const QString &one, const QString &other) const
{
    if (one == other)
        return true;
    QVariant oneValue;
    QVariant otherValue;
    return m_formatter && m_formatter->getObjectValue(&oneValue, one, nullptr) && oneValue.isValid()
        && m_formatter->getObjectValue(&otherValue, other, nullptr) && otherValue == oneValue;
}

bool TextField::isRefillOfTyping(const QString &given) const
{
    // Only a session that typed (or saved what it typed and goes on) has
    // anything of the user's to keep.
    if (!m_session || m_endingSession || isLettingGoOfTyping())
        return false;
    // A field out of sight (its panel put away with the typing left
    // unfinished) has nobody typing in it: what its owner sets on showing
    // it again is what it shows.
    if (!isVisible())
        return false;
    const QString typed = m_editor->text();
    if (given == typed || (!hasEditedText() && !m_committedInPlace))
        return false;
    // The value typed, in the field's own writing: only ever the same.
    if (sameValue(given, typed))
        return true;
    // The user's own key or click asked for another text (Escape clearing
    // a search, a choice from a list, Undo).
    Application *app = Application::existing();
    if (app && app->isHandlingUserInput())
        return false;
    // Anything else is the application's work (a refresh, a follow of
    // another program's commit, a save) going on under the typing, which
    // stays the user's: a value typed over another is told at the save,
    // never merged with it key by key.
    return true;
}

std::optional<TextField::Typing> TextField::typing() const
{
    if (!m_session || (m_editor->text() == m_textAtSessionStart && !m_committedInPlace))
        return std::nullopt;
    Typing typing;
    typing.text = m_editor->text();
    typing.shownAtStart = m_textAtSessionStart;
    typing.caret = m_editor->cursorPosition();
    typing.anchor = typing.caret;
    if (m_editor->hasSelectedText()) {
        const int start = m_editor->selectionStart();
        const int end = m_editor->selectionEnd();
        typing.anchor = typing.caret == start ? end : start;
    }
    typing.told = m_committedInPlace;
    typing.begun = m_begun;
    typing.overChange = m_typedOverChange;
    return typing;
}

bool TextField::takeOverTyping(const Typing &typing, bool sameValue)
{
    if (m_endingSession || isLettingGoOfTyping())
        return false;
    // Made first responder in a window that is not the active one (a panel
    // over it has just gone, and the desktop gives it back later): the
    // focus comes with the activation, and the session it would start then
    // selects the whole text for the next key to replace. The typing goes
    // on from now instead.
    if (!m_session) {
        QWidget *top = m_editor->window();
        if (!top || top->focusWidget() != m_editor || !isVisible())
            return false;
    }
    const QString shown = m_editor->text();
    bool same = shown == typing.text || shown == typing.shownAtStart;
    if (!same && m_formatter) {
        QVariant shownValue;
        if (m_formatter->getObjectValue(&shownValue, shown, nullptr) && shownValue.isValid())
            for (const QString &other : {typing.text, typing.shownAtStart}) {
                QVariant otherValue;
                same = same
                    || (m_formatter->getObjectValue(&otherValue, other, nullptr) && otherValue == shownValue);
            }
    }
    if (!same && !sameValue)
        return false;
    // The very session the typing was taken from goes on (the field was
    // not made again): what it learnt meanwhile stays, a value its owner
    // gave it under the typing above all (another program's change, taken
    // by the window since the typing was kept), which the typing, told at
    // the save, meets.
    const bool goesOn = m_session && shown == typing.text;
    const bool overChangeMeanwhile = goesOn && m_typedOverChange;
    if (!m_session)
        startSession();
    // What the field shows now is where an abort comes back to; the typing
    // itself goes on as it was, told or not.
    if (!overChangeMeanwhile)
        m_textAtSessionStart = shown;
    m_committedInPlace = typing.told;
    m_typedOverChange = !same || typing.overChange || overChangeMeanwhile;
    if (shown != typing.text)
        m_editor->setText(typing.text);
    const TextAttributes attributes = m_value.length() > 0 ? m_value.attributesAt(0) : baseAttributes();
    m_value = StyledText(typing.text, attributes);
    const int length = int(typing.text.size());
    const int anchor = std::clamp(typing.anchor, 0, length);
    const int caret = std::clamp(typing.caret, 0, length);
    m_editor->setCursorPosition(anchor);
    m_editor->cursorForward(true, caret - anchor);
    m_editor->update();
    update();
    // Keys typed into the field of before (while the file was read again,
    // say, after a save told what was typed then) are typing here too: its
    // listeners hear of it as of keys typed here (unless this session typed
    // and told them already), and the end of the session writes it, rather
    // than only what the field showed.
    if (typing.begun && !m_begun) {
        QPointer<TextField> self(this);
        m_begun = true;
        textDidBeginEditing();
        if (!self)
            return false;
        textDidChange();
        if (!self)
            return false;
        postTypingDidChange(this);
    }
    return true;
}

bool TextField::hasEditedText() const
{
    // Typing that ends on the text the session began with (a value typed
    // again as it was saved) is typing all the same: the value is the
    // user's, which another program's change of it meanwhile must meet.
    return m_session && (m_begun || m_editor->text() != m_textAtSessionStart);
}

bool TextField::abortEditing()
{
    if (!m_session)
        return false;
    m_editor->setText(m_textAtSessionStart);
    const TextAttributes attributes = m_value.length() > 0 ? m_value.attributesAt(0) : baseAttributes();
    m_value = StyledText(m_textAtSessionStart, attributes);
    endSession(TextMovement::Cancel, false);
    Window *w = window();
    if (w && w->firstResponder() == this)
        w->makeFirstResponder(nullptr);
    else if (m_editor->hasFocus())
        m_editor->clearFocus();
    update();
    return true;
}

void TextField::setEditorShadow(const std::optional<Shadow> &shadow)
{
    m_editorShadow = shadow;
    if (!m_session || !shadow) {
        m_editor->setGraphicsEffect(nullptr);
        return;
    }
    auto *effect = new QGraphicsDropShadowEffect(m_editor);
    effect->setBlurRadius(shadow->blurRadius());
    // The shadow's offset is visual (up is positive); Qt's runs down.
    effect->setOffset(shadow->offset().width(), -shadow->offset().height());
    effect->setColor(shadow->color().toQColor());
    m_editor->setGraphicsEffect(effect);
}

TextField::Range TextField::selectedRange() const
{
    if (m_editor->hasSelectedText())
        return {m_editor->selectionStart(), int(m_editor->selectedText().size())};
    return {m_editor->cursorPosition(), 0};
}

// --- hooks -------------------------------------------------------------------

void TextField::textDidBeginEditing()
{
    if (m_delegate)
        m_delegate->controlTextDidBeginEditing(this);
}

void TextField::textDidRefuseEditing(const QString &)
{
}

void TextField::textDidChange()
{
    if (m_delegate)
        m_delegate->controlTextDidChange(this);
}

void TextField::textDidEndEditing(TextMovement)
{
    if (m_delegate)
        m_delegate->controlTextDidEndEditing(this);
}

bool TextField::doCommandBySelector(const QByteArray &command)
{
    return m_delegate && m_delegate->doCommandBySelector(this, command);
}

bool TextField::shouldChangeTextInRange(const Range &range, const QString &replacement)
{
    return !m_delegate || m_delegate->shouldChangeTextInRange(this, range.location, range.length, replacement);
}

// --- responder ---------------------------------------------------------------

bool TextField::acceptsFirstResponder() const
{
    return isEnabled() && (m_editable || m_selectable);
}

bool TextField::becomeFirstResponder()
{
    return Control::becomeFirstResponder();
}

bool TextField::resignFirstResponder()
{
    if (!Control::resignFirstResponder())
        return false;
    endSession(TextMovement::Other, true);
    return true;
}

bool TextField::mouseDownCanMoveWindow() const
{
    return !acceptsFirstResponder() && Control::mouseDownCanMoveWindow();
}

void TextField::mouseDown(const Event &event)
{
    QMouseEvent *pending = m_editor->pendingMouse;
    const bool press =
        pending && (pending->type() == QEvent::MouseButtonPress || pending->type() == QEvent::MouseButtonDblClick);
    if (!press || !acceptsFirstResponder()) {
        Control::mouseDown(event);
        return;
    }
    m_editor->pendingMouse = nullptr;
    if (!window() && !m_editor->hasFocus())
        m_editor->setFocus(Qt::MouseFocusReason);
    m_editor->passMouse(pending);
}

void TextField::mouseDragged(const Event &event)
{
    QMouseEvent *pending = m_editor->pendingMouse;
    if (!pending || pending->type() != QEvent::MouseMove || !m_editor->lastPressPassed) {
        Control::mouseDragged(event);
        return;
    }
    m_editor->pendingMouse = nullptr;
    m_editor->passMouse(pending);
}

void TextField::mouseUp(const Event &event)
{
    QMouseEvent *pending = m_editor->pendingMouse;
    if (!pending || pending->type() != QEvent::MouseButtonRelease || !m_editor->lastPressPassed) {
        Control::mouseUp(event);
        return;
    }
    m_editor->pendingMouse = nullptr;
    m_editor->passMouse(pending);
}

void TextField::keyDown(const Event &event)
{
    QKeyEvent *pending = m_editor->pendingKey;
    // The keys of a window just shown reach its focus widget before the
    // window system has made the window active and given the editor the
    // focus: they are typed all the same, as the focus would have it.
    QWidget *top = m_editor->window();
    const bool focused = m_editor->hasFocus();
    if (!pending || !(focused || (top && top->focusWidget() == m_editor))) {
        Control::keyDown(event);
        return;
    }
    m_editor->pendingKey = nullptr;
    // What the focus-in does when it comes: the session starts with the
    // whole text selected, so that the key replaces it.
    if (!focused && !m_session) {
        m_editor->selectAll();
        startSession();
    }
    interpretKey(pending, event);
}

void TextField::interpretKey(QKeyEvent *key, const Event &event)
{
    QPointer<TextField> self(this);
    const unsigned short code = event.keyCode();
    if (code == Event::KeyReturn || code == Event::KeyEnter) {
        if (doCommandBySelector("insertNewline:") || !self)
            return;
        const bool stands = endSession(TextMovement::Return, true);
        if (!self)
            return;
        // A refused text changed nothing: there is nothing to act on. A field
        // with no action of its own leaves Return to the dialog's default
        // button.
        if (stands) {
            if (!action().isEmpty())
                sendAction();
            else if (Window *w = window())
                w->performKeyEquivalent(QStringLiteral("\r"));
        }
        if (self && m_editor->hasFocus() && !m_session) {
            m_editor->selectAll();
            startSession();
        }
        return;
    }
    if (code == Event::KeyTab || key->key() == Qt::Key_Backtab) {
        const bool backwards = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
        if (doCommandBySelector(backwards ? "insertBacktab:" : "insertTab:") || !self)
            return;
        endSession(backwards ? TextMovement::Backtab : TextMovement::Tab, true);
        if (!self)
            return;
        if (Window *w = window()) {
            if (backwards)
                w->selectKeyViewPrecedingView(this);
            else
                w->selectKeyViewFollowingView(this);
        } else {
            m_editor->clearFocus();
        }
        return;
    }
    if (code == Event::KeyEscape) {
        // The field offers no completions: the dialog's Cancel button, if
        // any, takes what the delegate leaves.
        if (!doCommandBySelector("cancelOperation:") && self)
            if (Window *w = window())
                w->performKeyEquivalent(QStringLiteral("\x1b"));
        return;
    }
    if (code == Event::KeyUpArrow && doCommandBySelector("moveUp:"))
        return;
    if (code == Event::KeyDownArrow && doCommandBySelector("moveDown:"))
        return;
    if (!self)
        return;

    if (m_editable && isEnabled()) {
        if (key->matches(QKeySequence::Paste)) {
            guardedPaste();
            return;
        }
        if (!guardedDeletion(key))
            return;
        const Qt::KeyboardModifiers mods = key->modifiers();
        if (!(mods & (Qt::ControlModifier | Qt::MetaModifier)) && isPrintableText(key->text())) {
            if (!shouldChangeTextInRange(selectedRange(), key->text()))
                return;
            if (!self)
                return;
        }
    }
    // Undo and Redo that the menu left to the field act only on what this
    // session typed; the editor would otherwise go back into older text.
    if ((key->matches(QKeySequence::Undo) && !ownsTextUndo(false)) ||
        (key->matches(QKeySequence::Redo) && !ownsTextUndo(true)))
        return;
    key->accept();
    m_editor->passKey(key);
    if (self && !key->isAccepted())
        Control::keyDown(event);
}

bool TextField::guardedPaste()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const QString text = clipboard ? clipboard->text() : QString();
    if (text.isEmpty() && !m_editor->hasSelectedText())
        return false;
    if (!shouldChangeTextInRange(selectedRange(), text))
        return false;
    m_editor->paste();
    return true;
}

bool TextField::guardedDeletion(QKeyEvent *key)
{
    const bool cut = key->matches(QKeySequence::Cut);
    const bool backward = key->key() == Qt::Key_Backspace;
    const bool forward = key->key() == Qt::Key_Delete;
    if (!cut && !backward && !forward)
        return true;
    Range range = selectedRange();
    if (range.length == 0) {
        if (cut)
            return true;
        const int length = int(m_editor->text().size());
        if (backward && range.location > 0)
            range = {range.location - 1, 1};
        else if (forward && range.location < length)
            range = {range.location, 1};
        else
            return true;
    }
    return shouldChangeTextInRange(range, QString());
}

bool TextField::ownsTextUndo(bool redo) const
{
    if (!m_session || !m_editable || !m_begun)
        return false;
    return redo ? m_editor->isRedoAvailable() : m_editor->isUndoAvailable();
}

bool TextField::respondsToAction(const QByteArray &action) const
{
    if (m_session) {
        if (action == "copy:" || action == "selectAll:")
            return true;
        if (m_editable && (action == "cut:" || action == "paste:" || action == "delete:"))
            return true;
        // Only what was typed in this editing session is the field's to undo.
        // A field the keyboard just came to (Tab, a click) has nothing of its
        // own: Undo then goes on to the document, whose last step is the
        // edit committed as the keyboard left the previous field.
        if ((action == "undo:" && ownsTextUndo(false)) || (action == "redo:" && ownsTextUndo(true)))
            return true;
    }
    return Control::respondsToAction(action);
}

bool TextField::performAction(const QByteArray &action, QObject *sender)
{
    if (!respondsToAction(action))
        return false;
    if (!m_session)
        return Control::performAction(action, sender);
    if (action == "copy:") {
        m_editor->copy();
    } else if (action == "selectAll:") {
        m_editor->selectAll();
    } else if (action == "paste:") {
        guardedPaste();
    } else if (action == "cut:" || action == "delete:") {
        if (m_editor->hasSelectedText() && shouldChangeTextInRange(selectedRange(), QString())) {
            if (action == "cut:")
                m_editor->cut();
            else
                m_editor->del();
        }
    } else if (action == "undo:") {
        m_editor->undo();
    } else if (action == "redo:") {
        m_editor->redo();
    } else {
        return Control::performAction(action, sender);
    }
    return true;
}

} // namespace platform
