#pragma once

#include "screens/reports/QVReportsItemView.h"

class QVProject;

// One project of the projects report: name, client and notes (wrapping),
// time spent, due date and price.
class QVReportsProjectItemView : public QVReportsItemView {
    Q_OBJECT
public:
    explicit QVReportsProjectItemView(const QRectF &frame = QRectF());
    ~QVReportsProjectItemView() override;

    QVProject *project() const { return m_project; }
    void setProject(QVProject *project);
    void reload();

private:
    QVProject *m_project = nullptr;
};
