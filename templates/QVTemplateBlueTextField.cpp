#include "templates/QVTemplateBlueTextField.h"

#include "controls/QVTextField.h"
#include "kit/ZVGraphics.h"
#include "kit/ZVImage.h"
#include "kit/ZVTextField.h"

QVTemplateBlueTextField::QVTemplateBlueTextField(const QRectF &frame) : QVBlueTextField(frame)
{
    // The base's state changes end here too, so the template look replaces
    // the base's blue one straight away.
    for (ZVActionList *list : {field()->becomeActiveActions(), field()->resignResponderActions(),
                               field()->beginEditingActions(), field()->endEditingActions()})
        list->addTarget(this, &QVTemplateBlueTextField::lookChanged);
}

void QVTemplateBlueTextField::lookChanged(QObject *)
{
    updateTemplateLook();
}

void QVTemplateBlueTextField::updateTemplateLook()
{
    ZVImage *back = background();
    if (!back)
        return;
    const QRectF b = back->bounds();
    if (QVTextField::isFieldFocused(field())) {
        if (m_look != Look::Pressed || m_lookSize != b.size()) {
            back->setImage(ZVGraphics::resizeImage(platform::Image::named(QStringLiteral("template_textbox_pressed.png")),
                                                   b.size(), 10, 10, 10, 10, true));
            m_look = Look::Pressed;
            m_lookSize = b.size();
        }
        back->setDrawRect(b);
    } else if (drawsBackground()) {
        const QRectF r(4, 5, b.width() - 9, b.height() - 9);
        if (m_look != Look::Plain || m_lookSize != r.size()) {
            back->setImage(ZVGraphics::resizeImage(platform::Image::named(QStringLiteral("template_textbox.png")),
                                                   r.size(), 5, 5, 5, 5, true));
            m_look = Look::Plain;
            m_lookSize = r.size();
        }
        back->setDrawRect(r);
    }
}

void QVTemplateBlueTextField::drawRect(const QRectF &)
{
    // No focus ring, no placeholder and none of the base's blue pieces:
    // the background view draws the template look.
    updateTemplateLook();
}
