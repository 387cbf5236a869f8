#pragma once

#include "platform/ui/View.h"

class ZVButton;
class ZVLabel;

// The check box of the blue headers: a right-aligned label in translucent
// white, and the box at the right end. Like QVCheckBox it draws nothing
// itself; the box's buttonDown is the checked state.
class QVBlueCheckBox : public platform::View {
    Q_OBJECT
public:
    explicit QVBlueCheckBox(const QRectF &frame = QRectF());
    ~QVBlueCheckBox() override;

    ZVLabel *label() const { return m_label; }
    ZVButton *checkBox() const { return m_checkBox; }

private:
    ZVLabel *m_label = nullptr;
    ZVButton *m_checkBox = nullptr;
};
