#pragma once

#include <QString>
#include <memory>

#include "kit/ZVActionList.h"
#include "platform/graphics/Color.h"
#include "platform/ui/View.h"

// The add row after the last item of every editable list: a band with a text
// such as "Click to add new item" that tells clickedActions when it is
// clicked. A press on it neither selects nor drags a row of the list.
class QVTableRowAdd : public platform::View {
    Q_OBJECT
public:
    explicit QVTableRowAdd(const QRectF &frame = QRectF());
    ~QVTableRowAdd() override;

    bool isFlipped() const override { return true; }
    void sizeToFit();
    void mouseDown(const platform::Event &event) override;
    void mouseDragged(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;
    void drawRect(const QRectF &dirtyRect) override;
    // The keyboard adds a row as a click does: Space or Return while the add
    // row has the keyboard.
    bool canBePressed() const override { return true; }
    bool performPress() override;
    void keyDown(const platform::Event &event) override;

    ZVActionList *clickedActions() const { return m_clickedActions.get(); }
    platform::Color color() const { return m_color; }
    void setColor(const platform::Color &color);
    // Stored only; the next drawing shows them.
    QString text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }
    double xDiff() const { return m_xDiff; }
    void setXDiff(double xDiff) { m_xDiff = xDiff; }

private:
    std::unique_ptr<ZVActionList> m_clickedActions;
    platform::Color m_color;
    QString m_text;
    double m_xDiff = 0;
};
