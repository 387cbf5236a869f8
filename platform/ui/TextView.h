#pragma once

#include <QPointF>
#include <QSizeF>
#include <QString>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/ui/InPlaceEditor.h"
#include "platform/ui/View.h"

class QTextEdit;

namespace platform {

// A multi-line text view that edits in place through a QTextEdit.
//
// Keys and clicks in the editor go through the responder chain first
// (monitors, key equivalents, the window's click-to-first-responder step, the
// view's own handlers); the default keyDown and mouse handlers hand the event
// to the editor. A click thus makes a view that accepts first responder the
// first responder before the editor places the caret. The text is laid out from textContainerOrigin(),
// which is the container inset unless a subclass says otherwise.
class TextView : public View, public InPlaceEditor {
    Q_OBJECT
public:
    explicit TextView(const QRectF &frame = QRectF());
    ~TextView() override;

    QString string() const;
    void setString(const QString &text);
    Font font() const { return m_font; }
    void setFont(const Font &font);
    Color textColor() const { return m_textColor; }
    void setTextColor(const Color &color);
    bool isEditable() const;
    void setEditable(bool editable);
    bool isSelectable() const { return m_selectable; }
    void setSelectable(bool selectable);
    bool drawsBackground() const { return m_drawsBackground; }
    void setDrawsBackground(bool draws);
    Color backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const Color &color);

    QSizeF textContainerInset() const { return m_inset; }
    void setTextContainerInset(const QSizeF &inset);
    // Where the text's first line starts, in the view's top-down coordinates.
    virtual QPointF textContainerOrigin() const;
    // Lays the text out again (after textContainerOrigin would answer anew).
    void invalidateTextContainerOrigin();

    // The editor, for selection and cursor questions.
    QTextEdit *editor() const;

    bool acceptsFirstResponder() const override { return m_selectable; }
    void keyDown(const Event &event) override;
    void mouseDown(const Event &event) override;
    void mouseDragged(const Event &event) override;
    void mouseUp(const Event &event) override;
    void setFrame(const QRectF &frame) override;
    void drawRect(const QRectF &dirtyRect) override;

    // Hooks.
    virtual void textDidChange() {}
    // As TextField's: what is typed goes to whoever the end of the editing
    // tells, and the editing goes on as it was. A view that tells nobody
    // has nothing to do.
    void commitEditingInPlace() override {}
    bool hasUncommittedEditing() const override { return false; }

private:
    class Editor;
    friend class Editor;
    void applyLook();

    Editor *m_editor = nullptr;
    Font m_font;
    Color m_textColor;
    Color m_backgroundColor;
    QSizeF m_inset;
    bool m_selectable = true;
    bool m_drawsBackground = true;
};

} // namespace platform
