#pragma once

#include "controls/QVBlueTextField.h"

// The blue field of the template inspector (the name and the gradient
// angle): the pressed box while its text is edited, otherwise the plain box
// inset in its frame.
class QVTemplateBlueTextField : public QVBlueTextField {
    Q_OBJECT
public:
    explicit QVTemplateBlueTextField(const QRectF &frame = QRectF());
    void drawRect(const QRectF &dirtyRect) override;
    // Puts the look of the field's state into its background view.
    void updateTemplateLook();
    void lookChanged(QObject *sender);

private:
    enum class Look { None, Pressed, Plain };
    Look m_look = Look::None;
    QSizeF m_lookSize;
};
