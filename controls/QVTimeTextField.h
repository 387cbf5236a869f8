#pragma once

#include <cstdint>
#include <memory>

#include "kit/ZVTextField.h"

class QVTimeFormatter;

// The kit's text field carrying a time formatter: its integer value is a
// duration in seconds, shown as hours and minutes. It filters no characters
// of its own (whoever embeds it may set the accepted characters); the
// formatter refuses every edit that would leave no time pattern, and the
// field does not let editing end while its text is no time (text set by code
// may be anything).
class QVTimeTextField : public ZVTextField {
    Q_OBJECT
public:
    explicit QVTimeTextField(const QRectF &frame = QRectF());
    ~QVTimeTextField() override;

    bool hoursLeadingZero() const;
    void setHoursLeadingZero(bool on);
    bool isTimeStringValid(const QString &text) const;

    // The formatter's reading of the text, and the text of a value.
    int64_t integerValue() const;
    void setIntegerValue(int64_t seconds);

    // Return, Tab and Shift-Tab end editing only with a time in the field.
    bool doCommandBySelector(const QByteArray &command) override;
    bool resignFirstResponder() override;

private:
    bool textIsValid() const;

    std::shared_ptr<QVTimeFormatter> m_formatter;
};
