#pragma once

#include <cstdint>

#include "controls/QVTextField.h"

class QVTimeTextField;

// A single-line field that holds a duration in seconds and shows it as hours
// and minutes through an inner time text field.
class QVTimeField : public QVTextField {
    Q_OBJECT
public:
    explicit QVTimeField(const QRectF &box = QRectF());
    ~QVTimeField() override;

    // Stores the duration and shows it.
    void setSeconds(int64_t seconds);
    // Reads the inner field (after an edit, the reading of the typed text),
    // stores that and answers it.
    int64_t seconds();

    QVTimeTextField *timeField() const;

private:
    int64_t m_seconds = 0;
};
