#pragma once

#include "platform/ui/View.h"

class ZVButton;
class ZVLabel;

// A check box: a kit image button that toggles between an unchecked and a
// checked image, at the left, and a blue-grey label to its right. It draws
// nothing itself; the owner sets the label's text, listens to the box's
// clickActions and reads or sets the box's buttonDown as the checked state.
class QVCheckBox : public platform::View {
    Q_OBJECT
public:
    explicit QVCheckBox(const QRectF &frame = QRectF());
    ~QVCheckBox() override;

    ZVLabel *label() const { return m_label; }
    ZVButton *checkBox() const { return m_checkBox; }

private:
    ZVLabel *m_label = nullptr;
    ZVButton *m_checkBox = nullptr;
};
