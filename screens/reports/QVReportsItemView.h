#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

#include "kit/ZVGridListItem.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/ui/View.h"
#include "screens/reports/QVPrinting.h"

// One data row of a report. Its fields are kept by the identifier of the
// column they stand in, so that the report places them from the column
// header and switches their fonts for printing. A row is 32 points high, or,
// when some of its fields wrap, as high as the lowest of them plus 8.
class QVReportsItemView : public platform::View, public ZVGridListItem, public QVPrinting {
    Q_OBJECT
public:
    explicit QVReportsItemView(const QRectF &frame = QRectF());
    ~QVReportsItemView() override;

    bool isFlipped() const override { return true; }
    void sizeToFit() override;
    void drawRect(const QRectF &) override {}

    using Fields = QList<QPair<QString, platform::View *>>;
    const Fields &fields() const { return m_fields; }
    platform::View *field(const QString &identifier) const;

    // Georgia 12 on paper, without the shadow that lifts the text off the
    // screen's background; the screen's look comes back afterwards.
    void beforePrinting() override;
    void afterPrinting() override;

protected:
    // The field is added as a subview too.
    void addField(const QString &identifier, platform::View *field);

private:
    Fields m_fields;
    std::optional<platform::Font> m_keptFont;
    platform::Color m_keptShadowColor;
};
