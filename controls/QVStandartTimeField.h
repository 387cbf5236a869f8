#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/TextField.h"

class QVTimeFormatter;

// A plain text field for durations, for fields placed by layout code rather
// than by the kit (the idle time of the preferences): the time formatter, and
// a typing filter that lets in only digits, comma, full stop and colon.
class QVStandartTimeField : public platform::TextField {
    Q_OBJECT
public:
    explicit QVStandartTimeField(const QRectF &frame = QRectF());
    ~QVStandartTimeField() override;

    bool hoursLeadingZero() const;
    void setHoursLeadingZero(bool on);
    bool isTimeStringValid(const QString &text) const;

    int64_t integerValue() const;
    void setIntegerValue(int64_t seconds);

    bool shouldChangeTextInRange(const Range &range, const QString &replacement) override;
    bool doCommandBySelector(const QByteArray &command) override;
    bool resignFirstResponder() override;

private:
    void commonInit();

    std::shared_ptr<QVTimeFormatter> m_formatter;
};
