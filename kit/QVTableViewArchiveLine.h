#pragma once

#include <memory>

#include "kit/ZVActionList.h"
#include "platform/graphics/Color.h"
#include "platform/ui/View.h"

// The thin line under a table mode's rows that opens and closes the archived
// entries: "Show Archived (n)" with a triangle pointing right while they are
// hidden, "Hide Archived (n)" with one pointing down while they show. A press
// toggles the state at once and tells changeActions; the targets read the new
// state from the line. A right click does nothing.
class QVTableViewArchiveLine : public platform::View {
    Q_OBJECT
public:
    explicit QVTableViewArchiveLine(const QRectF &frame = QRectF());
    ~QVTableViewArchiveLine() override;

    bool isFlipped() const override { return true; }
    void mouseDown(const platform::Event &event) override;
    void rightMouseDown(const platform::Event &event) override;
    void drawRect(const QRectF &dirtyRect) override;

    // Setting the state or the number redraws, and tells nobody.
    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    qint64 count() const { return m_count; }
    void setCount(qint64 count);
    // Null: no background.
    platform::Color backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const platform::Color &color);
    ZVActionList *changeActions() const { return m_changeActions.get(); }
    // The words the line shows now.
    QString text() const;

private:
    std::unique_ptr<ZVActionList> m_changeActions;
    bool m_expanded = false;
    qint64 m_count = 0;
    platform::Color m_backgroundColor;
};
