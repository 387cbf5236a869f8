#pragma once

#include <QPointer>
#include <memory>

#include "kit/ZVActionList.h"
#include "platform/ui/View.h"

class QVProjectView;

// The row of the project item list between the uninvoiced items (with their
// add row) and the items already on an invoice: a light band reading "Hide
// invoiced items (n)" or "Show invoiced items (n)". A click on the band
// tells clickActions (the list then flips it); a click beside the band
// clears the list's selection. Always 65 points high; starts expanded.
class QVProjectInfoViewArchiveLine : public platform::View {
    Q_OBJECT
public:
    static constexpr double Height = 65;

    explicit QVProjectInfoViewArchiveLine(const QRectF &frame = QRectF());
    ~QVProjectInfoViewArchiveLine() override;

    bool isFlipped() const override { return true; }
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    ZVActionList *clickActions() const { return m_clickActions.get(); }

    // The list whose invoiced items the row counts and whose selection a
    // click beside the band clears.
    QVProjectView *list() const;
    void setList(QVProjectView *list);

    // The label as drawn: the title, a space and the count in parentheses.
    QString labelText() const;
    // Whether a point (in the row's coordinates) lies on the band.
    static bool isOnBand(const QPointF &point);

    void setFrame(const QRectF &frame) override;
    void sizeToFit();
    void mouseDown(const platform::Event &event) override;
    void drawRect(const QRectF &dirtyRect) override;

private:
    bool m_expanded = true;
    std::unique_ptr<ZVActionList> m_clickActions;
    QPointer<QVProjectView> m_list;
};
