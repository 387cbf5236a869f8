#pragma once

#include <QPointer>
#include <QSizeF>
#include <QString>
#include <memory>

#include "kit/ZVActionList.h"
#include "kit/ZVTextField.h"
#include "platform/ui/View.h"

class ZVAction;

// The application's single-line entry field: one inner kit text field that
// does the editing, and around it, drawn from images, a white focus ring
// while the inner field is edited, otherwise an optional box (normal or
// active look), and a grey placeholder while the inner field is empty.
//
// The caller gives the rectangle of the visible box; the view makes itself 4
// points larger on every side, room for the focus ring. Coordinates are the
// platform's default (origin at the bottom left, y upwards).
class QVTextField : public platform::View {
    Q_OBJECT
public:
    // The band around the box kept for the focus ring, and the default inset
    // of the inner field in the box.
    static QSizeF focusRingInset() { return QSizeF(4, 4); }
    static QSizeF defaultFieldInset() { return QSizeF(2, 0); }

    explicit QVTextField(const QRectF &box = QRectF());
    ~QVTextField() override;

    // Marks the view for redraw; hooked onto the inner field's focus and
    // editing lists.
    void refresh(QObject *sender = nullptr);

    ZVTextField *field() const { return m_field.data(); }
    // Installs and styles the inner field; the one it replaces leaves the view
    // (a field the view made itself goes away with it).
    void setField(ZVTextField *field);

    void mouseUp(const platform::Event &event) override;
    void drawRect(const QRectF &dirtyRect) override;
    void resetCursorRects() override;
    void setFrame(const QRectF &frame) override;

    // Lays the inner field out; subclasses place their own parts after it.
    virtual void updateFrames();

    QString placeholder() const { return m_placeholder; }
    void setPlaceholder(const QString &placeholder);
    ZVActionList *clickActions() const { return m_clickActions.get(); }
    bool showBorder() const { return m_showBorder; }
    void setShowBorder(bool show);
    // Takes effect at the next redraw.
    bool active() const { return m_active; }
    void setActive(bool active) { m_active = active; }

    // Seed of the four insets, copied into them at construction only.
    QSizeF fieldInset() const { return m_fieldInset; }
    void setFieldInset(const QSizeF &inset) { m_fieldInset = inset; }
    QRectF focusRingFrame() const { return m_focusRingFrame; }
    QRectF fieldFrame() const { return m_fieldFrame; }
    QRectF actualFrame() const { return m_actualFrame; }
    // Used at the next layout.
    double fieldXOffset() const { return m_fieldXOffset; }
    void setFieldXOffset(double offset) { m_fieldXOffset = offset; }
    // Lays out at once.
    double fieldYOffset() const { return m_fieldYOffset; }
    void setFieldYOffset(double offset);
    double fieldLeftInset() const { return m_fieldLeftInset; }
    virtual void setFieldLeftInset(double inset);
    double fieldRightInset() const { return m_fieldRightInset; }
    virtual void setFieldRightInset(double inset);
    double fieldTopInset() const { return m_fieldTopInset; }
    virtual void setFieldTopInset(double inset);
    double fieldBottomInset() const { return m_fieldBottomInset; }
    virtual void setFieldBottomInset(double inset);

    // Whether the inner field is being edited: it is first responder of its
    // window, or an editing session runs in it.
    bool isFieldFocused() const;
    // The same test for any inner field.
    static bool isFieldFocused(const ZVTextField *field);
    // Draws the nine images named prefix + "TopLeft.png", "TopCenter.png",
    // ... "BottomRight.png" over the frame (the fields' box and ring sets).
    static void drawNineParts(const QString &prefix, const QRectF &frame, bool flipped);

protected:
    // Puts the view (a button) at the right end of the room kept on the
    // field's right, centred on the field's height.
    void placeInRightInset(platform::View *view);
    // Draws the placeholder over the field's rectangle moved 2 points right
    // and by the field's y offset.
    void drawPlaceholder();

private:
    std::shared_ptr<ZVAction> m_refreshAction;
    QString m_placeholder;
    QPointer<ZVTextField> m_field;
    // The field this view made for itself, deleted once another replaces it.
    QPointer<ZVTextField> m_ownField;
    std::unique_ptr<ZVActionList> m_clickActions;
    bool m_showBorder = false;
    bool m_active = false;
    QSizeF m_fieldInset;
    QRectF m_focusRingFrame;
    QRectF m_fieldFrame;
    QRectF m_actualFrame;
    double m_fieldXOffset = 0;
    double m_fieldYOffset = -3;
    double m_fieldLeftInset = 2;
    double m_fieldRightInset = 2;
    double m_fieldTopInset = 0;
    double m_fieldBottomInset = 0;
};
