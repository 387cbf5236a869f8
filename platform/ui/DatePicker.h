#pragma once

#include <QString>
#include <optional>

#include "platform/foundation/Date.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Control.h"

class QDateTimeEdit;
class QKeyEvent;
class QMouseEvent;

namespace platform {

// An editable date field: the date's parts (day, month, year, and the time
// when shown) are edited one at a time with the keyboard, and a click
// selects the part under the mouse.
//
// Keys and clicks go through the responder chain first (monitors, key
// equivalents, the picker's own keyDown and mouseDown); the default handlers
// hand them to the editor, so a subclass that reports a key or a click before
// calling the base class does so before the editor acts on it.
class DatePicker : public Control {
    Q_OBJECT
public:
    explicit DatePicker(const QRectF &frame = QRectF());
    ~DatePicker() override;

    Date dateValue() const;
    void setDateValue(const Date &date);
    std::optional<Date> minDate() const { return m_minDate; }
    void setMinDate(const std::optional<Date> &date);
    std::optional<Date> maxDate() const { return m_maxDate; }
    void setMaxDate(const std::optional<Date> &date);
    // A Qt date-time format of the parts shown ("dd.MM.yyyy" unless set).
    QString displayFormat() const;
    void setDisplayFormat(const QString &format);
    Font font() const { return m_font; }
    void setFont(const Font &font);
    Color textColor() const { return m_textColor; }
    void setTextColor(const Color &color);
    bool drawsBackground() const { return m_drawsBackground; }
    void setDrawsBackground(bool draws);
    Color backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const Color &color);
    bool isBezeled() const { return m_bezeled; }
    void setBezeled(bool bezeled);
    void setEnabled(bool enabled) override;

    // The editor, for tests and for the part being edited.
    QDateTimeEdit *editor() const { return m_edit; }

    bool acceptsFirstResponder() const override { return isEnabled(); }
    void keyDown(const Event &event) override;
    void mouseDown(const Event &event) override;
    void mouseDragged(const Event &event) override;
    void mouseUp(const Event &event) override;
    void setFrame(const QRectF &frame) override;
    void drawRect(const QRectF &dirtyRect) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void applyLook();
    bool routeKey(QKeyEvent *event);
    bool routeMouse(QMouseEvent *event);

    QDateTimeEdit *m_edit = nullptr;
    QObject *m_lineEdit = nullptr;
    std::optional<Date> m_minDate;
    std::optional<Date> m_maxDate;
    Font m_font;
    Color m_textColor;
    Color m_backgroundColor;
    bool m_drawsBackground = true;
    bool m_bezeled = true;
    // The Qt event being routed, and whether a handler let the editor have it.
    QEvent *m_pending = nullptr;
    bool m_pass = false;
    bool m_lastPressPassed = false;
    // A key the editor had and did not use; Qt hands it up to this view.
    QKeyEvent *m_handedToEditor = nullptr;
};

} // namespace platform
