/*
 * Builds a row of six fields for one project and fills them with text. setProject() stores the
 * project together with optional ready-made figures and calls reload(), which takes time and price
 * from those figures or else asks the project for them.
 */
#include "screens/reports/QVReportsProjectItemView.h"

#include "controls/QVTextView.h"
#include "kit/ZVDate.h"
#include "kit/ZVFonts.h"
#include "kit/ZVLabel.h"
#include "kit/ZVFunctions.h"
#include "model/QVClient.h"
#include "model/QVCurrency.h"
#include "model/QVProject.h"
#include "screens/reports/QVReportsFields.h"

QVReportsProjectItemView::QVReportsProjectItemView(const QRectF &frame) : QVReportsItemView(frame)
{
    const platform::Font font = ZVFonts::helveticaWithSize(12);
    addField(QStringLiteral("name"), QVReportsFields::textView(QRectF(30, 10, 110, 20), font));
    addField(QStringLiteral("client"), QVReportsFields::textView(QRectF(150, 10, 120, 20), font));
    addField(QStringLiteral("timeSpent"), QVReportsFields::label(QRectF(280, 6, 80, 20), 1, font));
    addField(QStringLiteral("dueDate"), QVReportsFields::label(QRectF(390, 6, 100, 20), 2, font));
    addField(QStringLiteral("notes"), QVReportsFields::textView(QRectF(500, 10, 130, 20), font));
    addField(QStringLiteral("price"), QVReportsFields::label(QRectF(640, 6, 100, 20), 1, font));
}

QVReportsProjectItemView::~QVReportsProjectItemView() = default;

void QVReportsProjectItemView::setProject(QVProject *project, const std::optional<QVProject::Figures> &figures)
{
    // The reload is skipped only for the same project with no figures before or now. Figures are
    // not compared, so passing some always refreshes the row, and passing none after some drops
    // the old ones.
    if (project == m_project && !figures && !m_figures)
        return;
    m_project = project;
    m_figures = figures;
    reload();
}

void QVReportsProjectItemView::reload()
{
    if (!m_project)
        return;
    QVClient *client = m_project->client();
    QVCurrency *currency = m_project->currency();
    QVReportsFields::setText(field(QStringLiteral("name")), m_project->name());
    QVReportsFields::setText(field(QStringLiteral("client")), client ? client->displayName() : QString());
    QVReportsFields::setText(field(QStringLiteral("dueDate")), ZVDate::dateFormatter(m_project->dueDate()));
    // Stored figures supply both values, and the project's own price and time are then not asked
    // for. The braced values are positional: price first, then time.
    const QVProject::Figures figures = m_figures ? *m_figures
                                                 : QVProject::Figures{m_project->projectPrice(), m_project->projectTime()};
    QVReportsFields::setText(field(QStringLiteral("timeSpent")), ZVDate::secondsToHMString(figures.seconds));
    QVReportsFields::setText(field(QStringLiteral("notes")), m_project->notes());
    // This fits the notes view alone; the row's height follows only when the base class's
    // sizeToFit() runs.
    if (auto *notes = qobject_cast<QVTextView *>(field(QStringLiteral("notes"))))
        notes->sizeToFit();
    QVReportsFields::setText(field(QStringLiteral("price")),
                             ZVFunctions::currencyFormatter(figures.price,
                                                            currency ? currency->code() : QString()));
}
