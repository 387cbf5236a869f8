#pragma once

#include <memory>

#include "kit/ZVActionList.h"
#include "kit/ZVGridListItem.h"
#include "platform/graphics/Color.h"
#include "platform/ui/View.h"

// A strip 34 points high that invites the user to add something: a coloured
// band with thin light lines along its top and bottom edges and an italic
// hint. A mouse-up over it informs the clicked actions.
class QVClickToAddItem : public platform::View, public ZVGridListItem {
    Q_OBJECT
public:
    explicit QVClickToAddItem(const QRectF &frame = QRectF());
    ~QVClickToAddItem() override;

    // Keeps origin and width; 34 high.
    void sizeToFit() override;
    bool isFlipped() const override { return true; }
    void mouseUp(const platform::Event &event) override;
    // Space presses it from the keyboard as a click does.
    bool canBePressed() const override { return true; }
    bool performPress() override;
    void drawRect(const QRectF &dirtyRect) override;

    ZVActionList *clickedActions() const { return m_clickedActions.get(); }
    platform::Color color() const { return m_color; }
    // Stores the colour and redraws.
    void setColor(const platform::Color &color);
    QString text() const { return m_text; }
    // Shows at the next drawing.
    void setText(const QString &text) { m_text = text; }

private:
    std::unique_ptr<ZVActionList> m_clickedActions;
    platform::Color m_color = platform::Color::white();
    QString m_text;
};
