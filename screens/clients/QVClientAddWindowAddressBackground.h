#pragma once

#include <QPointer>

#include "platform/ui/View.h"
#include "screens/clients/QVClientAddWindowAddressField.h"

class QVClientAddWindowAddressField;

// The white box behind the client window's address: a plain text-box frame,
// or the white focus frame while the address has the keyboard focus. A
// click anywhere in the box, also below the last line, puts the focus into
// the address, and the pointer is the text cursor over the whole box.
class QVClientAddWindowAddressBackground : public platform::View {
    Q_OBJECT
public:
    explicit QVClientAddWindowAddressBackground(const QRectF &frame = QRectF());
    ~QVClientAddWindowAddressBackground() override;

    QVClientAddWindowAddressField *area() const { return m_area.data(); }
    void setArea(QVClientAddWindowAddressField *area) { m_area = area; }
    bool isFocused() const;

    void drawRect(const QRectF &dirtyRect) override;
    void resetCursorRects() override;
    void mouseDown(const platform::Event &event) override;

private:
    QPointer<QVClientAddWindowAddressField> m_area;
};
