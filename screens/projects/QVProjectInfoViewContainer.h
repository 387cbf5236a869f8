#pragma once

#include "platform/ui/View.h"

class ZVImage;

// The sheet of paper under a project's item list. It carries the overdue
// stamp in its top-left corner while the open project is late; the project
// header decides when. The controller lets the sheet reach 3 points up under
// the header, which is why its top 2 points stay unpainted.
class QVProjectInfoViewContainer : public platform::View {
    Q_OBJECT
public:
    explicit QVProjectInfoViewContainer(const QRectF &frame = QRectF());
    ~QVProjectInfoViewContainer() override;

    void awakeFromNib();
    // Puts the stamp above every other subview.
    void moveToFront();
    // Top-left corner, 1 point past the left edge.
    void adjustOverdueSubview();
    void setFrame(const QRectF &frame) override;

    bool overdue() const { return m_overdue; }
    void setOverdue(bool overdue);
    ZVImage *overdueSubview() const { return m_overdueSubview; }

    void drawRect(const QRectF &dirtyRect) override;

private:
    ZVImage *m_overdueSubview = nullptr;
    bool m_overdue = false;
};
