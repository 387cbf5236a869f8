#pragma once

#include "model/QVProject.h"
#include "screens/reports/QVReportsItemView.h"

#include <optional>

// One project of the projects report: name, client and notes (wrapping),
// time spent, due date and price.
class QVReportsProjectItemView : public QVReportsItemView {
    Q_OBJECT
public:
    explicit QVReportsProjectItemView(const QRectF &frame = QRectF());
    ~QVReportsProjectItemView() override;

    QVProject *project() const { return m_project; }
    // With the project's time and price when the report has them at hand.
    void setProject(QVProject *project, const std::optional<QVProject::Figures> &figures = std::nullopt);
    void reload();

private:
    QVProject *m_project = nullptr;
    std::optional<QVProject::Figures> m_figures;
};
