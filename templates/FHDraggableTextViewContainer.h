#pragma once

#include "templates/FHDraggableContainer.h"

#include "platform/graphics/Color.h"
#include "platform/graphics/StyledText.h"

#include <QPointer>

#include "templates/FHDraggableTextView.h"

// The view of a free-text element: draws the element's stored text and
// edits it in place on a double click. Font, colour and alignment apply to
// the whole text. The editing view is made when editing first starts: a
// page shows thousands of texts, and a text editor for each (a dozen
// widgets and a document apiece) made the page slow to show and to close.
class FHDraggableTextViewContainer : public FHDraggableContainer {
public:
    explicit FHDraggableTextViewContainer(const QRectF &frame = QRectF());
    ~FHDraggableTextViewContainer() override;

    // Where an element's text is drawn: (x + 6, y, w - 11, h - 1) of the
    // inside rectangle.
    static QRectF getTextRectFromRect(const QRectF &rect);
    QRectF getTextRect() const;

    // Null until the text is first edited.
    FHDraggableTextView *textView() const { return m_tv.data(); }
    bool isEditing() const;
    void setTextViewIsHidden(bool hidden);
    // The editing view resigned: the edited text is stored.
    void textDidEndEditing();

    void frameChanged() override;
    void drawSubview() override;
    void doubleClickAction() override;
    virtual platform::StyledText getAttributedStringForTextView() const;
    void setElementas(FHInvoiceElementClass *element) override;

    void changeFont(const FontConversion &convert) override;
    void changeAttributes(const AttributesConversion &convert) override;
    void setColor(const platform::Color &color);
    void setAlignment(platform::TextAlignment alignment);
    // The alignment commands, answered by name as the container's own.
    bool respondsToAction(const QByteArray &action) const override;
    bool performAction(const QByteArray &action, QObject *sender) override;

protected:
    // The text in the editing view, in the attributes of its first run.
    platform::StyledText editedText() const;
    void loadTextView(const platform::StyledText &text);
    void storeText(const platform::StyledText &text);

private:
    FHDraggableTextView *makeTextView();
    QRectF textViewFrame() const;

    QPointer<FHDraggableTextView> m_tv;
    platform::TextAttributes m_loadedAttributes;
};
