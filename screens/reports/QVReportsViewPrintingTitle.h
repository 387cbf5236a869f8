#pragma once

#include <QList>
#include <memory>

#include "kit/ZVGridListItem.h"
#include "platform/ui/View.h"

class ZVLabel;

// The strip of column titles at the top of every printed page of a report:
// grey bold titles over a 2-point rule, 40 points high.
class QVReportsViewPrintingTitle : public platform::View, public ZVGridListItem {
    Q_OBJECT
public:
    explicit QVReportsViewPrintingTitle(const QRectF &frame = QRectF());
    ~QVReportsViewPrintingTitle() override;

    void drawRect(const QRectF &dirtyRect) override;
    void sizeToFit() override;

    // Alignment in the label kit's numbers: 0 left, 1 right, 2 centre.
    void addTitle(const QString &title, const QRectF &rect, unsigned long alignment);
    void removeAllTitles();
    const QList<ZVLabel *> &titles() const { return m_titles; }
    // A strip of the same frame with the same titles in the same places.
    std::unique_ptr<QVReportsViewPrintingTitle> copy() const;

    double deltaX() const { return m_deltaX; }
    void setDeltaX(double delta) { m_deltaX = delta; }
    double deltaY() const { return m_deltaY; }
    void setDeltaY(double delta) { m_deltaY = delta; }

private:
    QList<ZVLabel *> m_titles;
    double m_deltaX = 0;
    double m_deltaY = 0;
};
