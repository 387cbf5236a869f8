/*
 * Keeps a row's fields as an ordered list of identifier and view pairs, which both the lookup and
 * the switch of fonts for printing walk through. beforePrinting() saves the screen look and
 * afterPrinting() restores it, so the two are called in pairs.
 */
#include "screens/reports/QVReportsItemView.h"

#include <algorithm>

#include "controls/QVTextView.h"
#include "kit/ZVFonts.h"
#include "kit/ZVLabel.h"
#include "screens/reports/QVReportsFields.h"

QVReportsItemView::QVReportsItemView(const QRectF &frame) : View(frame) {}

QVReportsItemView::~QVReportsItemView() = default;

void QVReportsItemView::addField(const QString &identifier, platform::View *field)
{
    m_fields.append({identifier, field});
    addSubview(field);
}

platform::View *QVReportsItemView::field(const QString &identifier) const
{
    // The first match wins if an identifier was added twice; an unknown one gives null.
    for (const auto &[id, view] : m_fields) {
        if (id == identifier)
            return view;
    }
    return nullptr;
}

void QVReportsItemView::sizeToFit()
{
    // Wrapping fields decide the height; labels and hidden columns never do.
    double lowest = -1;
    for (platform::View *child : subviews()) {
        auto *text = qobject_cast<QVTextView *>(child);
        if (text && !text->isHidden()) {
            text->sizeToFit();
            lowest = std::max(lowest, text->frame().y() + text->frame().height());
        }
    }
    QRectF f = frame();
    // A text view at y 10 that fits to a height of 45 ends at 55, which makes the row 63 high.
    f.setHeight(lowest < 0 ? 32 : lowest + 8);
    setFrame(f);
}

void QVReportsItemView::beforePrinting()
{
    if (m_fields.isEmpty())
        return;
    // Only the first field's look is saved and later given to every field, so all fields of a row
    // must share one font and shadow.
    m_keptFont = QVReportsFields::fontOf(m_fields.first().second);
    m_keptShadowColor = QVReportsFields::shadowColorOf(m_fields.first().second);
    for (const auto &[id, view] : std::as_const(m_fields)) {
        QVReportsFields::setFont(view, ZVFonts::georgiaWithSize(12));
        QVReportsFields::setShadowColor(view, platform::Color());
    }
}

void QVReportsItemView::afterPrinting()
{
    // The saved font also marks that printing has begun; without it there is nothing to restore.
    if (!m_keptFont)
        return;
    for (const auto &[id, view] : std::as_const(m_fields)) {
        QVReportsFields::setFont(view, *m_keptFont);
        QVReportsFields::setShadowColor(view, m_keptShadowColor);
    }
    m_keptFont.reset();
}
