#include "screens/reports/QVReport.h"

#include <algorithm>

#include "app/QVDocument.h"
#include "controls/QVTextView.h"
#include "kit/QVItemListColumnRecord.h"
#include "kit/QVItemListHeaderView.h"
#include "platform/foundation/StringTable.h"
#include "kit/ZVLabel.h"
#include "model/QVContextDatabase.h"
#include "model/QVCurrency.h"
#include "model/QVCurrencyRate.h"
#include "model/QVDatabase.h"
#include "model/QVDecimalNumberBehavior.h"
#include "platform/store/Predicate.h"
#include "platform/ui/ScrollView.h"
#include "screens/reports/QVReportsItemView.h"
#include "screens/reports/QVReportsTotalView.h"
#include "screens/reports/QVReportsView.h"

using platform::Decimal;

QVReport::QVReport() = default;


QVReport::~QVReport() = default;

QVDocument *QVReport::document() const
{
    return m_document.data();
}

void QVReport::setDocument(QVDocument *document)
{
    m_document = document;
}

QVReportsView *QVReport::reportView() const
{
    return m_reportView.data();
}

void QVReport::setReportView(QVReportsView *view)
{
    m_reportView = view;
}

QVariantList QVReport::columnRecords(const QList<Column> &columns)
{
    QVariantList records;
    for (const Column &c : columns) {
        QVariantMap record{
            {QVItemListColumnRecord::Identifier, c.identifier},
            {QVItemListColumnRecord::Name, platform::localized(QString::fromUtf8(c.name))},
            {QVItemListColumnRecord::Hidden, false},
            {QVItemListColumnRecord::Width, c.width},
            {QVItemListColumnRecord::MinWidth, c.minWidth},
            {QVItemListColumnRecord::Alignment, c.alignment},
            {QVItemListColumnRecord::SortDescriptor,
             QVItemListColumnRecord::valueWithSortDescriptor(platform::SortDescriptor(c.sortKey, true, c.comparison))},
        };
        if (c.fixed)
            record.insert(QVItemListColumnRecord::Fixed, true);
        if (c.alwaysVisible)
            record.insert(QVItemListColumnRecord::AlwaysVisible, true);
        if (c.leftInset)
            record.insert(QVItemListColumnRecord::LeftInset, *c.leftInset);
        records.append(record);
    }
    return records;
}

QVDatabase *QVReport::database() const
{
    return m_document ? m_document->database() : nullptr;
}

QVItemListHeaderView *QVReport::header() const
{
    return m_reportView ? m_reportView->header() : nullptr;
}

void QVReport::orderIn()
{
    QVItemListHeaderView *header = this->header();
    if (!header)
        return;
    header->setPreferencesKey(settingsKey());
    header->setDefaultPreferences(defaultColumns());
    header->reload();
    // Only the newest report hears the header, also when the one before it
    // was never ordered out.
    header->columnWidthChanged()->clearActions();
    header->columnWidthChanged()->addTarget(this, &QVReport::updateViewFrames);
    header->columnVisibilityChanged()->clearActions();
    header->columnVisibilityChanged()->addTarget(this, &QVReport::updateViewFrames);
    header->sortDescriptorChanged()->clearActions();
    header->sortDescriptorChanged()->addTarget(this, &QVReport::sortChanged);
    header->setScrollView(platform::ScrollView::enclosingScrollView(m_reportView));
}

void QVReport::orderOut()
{
    QVItemListHeaderView *header = this->header();
    if (!header)
        return;
    header->columnWidthChanged()->clearActions();
    header->columnVisibilityChanged()->clearActions();
    header->setScrollView(nullptr);
}

void QVReport::sortChanged(QObject *)
{
    reload();
}

void QVReport::reload()
{
    reloadGroupedByCurrency();
}

QList<platform::SortDescriptor> QVReport::sortOrder(const QList<platform::SortDescriptor> &defaults) const
{
    if (QVItemListHeaderView *header = this->header())
        return header->sortDescriptors();
    return defaults;
}

QString QVReport::periodPredicateFormat(const QString &key, QVariantList *arguments) const
{
    QStringList parts;
    if (m_fromDate) {
        parts.append(key + QStringLiteral(" >= %@"));
        arguments->append(QVariant::fromValue(*m_fromDate));
    }
    if (m_toDate) {
        parts.append(key + QStringLiteral(" < %@"));
        arguments->append(QVariant::fromValue(*m_toDate));
    }
    return parts.join(QStringLiteral(" AND "));
}

QList<platform::ManagedObject *> QVReport::fetchInPeriod(const QString &entity, const QString &key,
                                                        const QList<platform::SortDescriptor> &defaults) const
{
    QVDatabase *db = database();
    if (!db)
        return {};
    // Only reading: nothing to keep out of the undo stack, and the document
    // stays as it was.
    QVariantList arguments;
    const QString format = periodPredicateFormat(key, &arguments);
    platform::ObjectList objects =
        format.isEmpty() ? db->fetchEntityCustom(entity)
                         : db->fetchEntityCustom(entity, platform::Predicate::predicateWithFormat(format, arguments));
    platform::SortDescriptor::sortObjects(objects, sortOrder(defaults));
    return objects;
}

int QVReport::rowCount() const
{
    return m_reportView ? m_reportView->itemCount() : 0;
}

platform::View *QVReport::rowView(int index) const
{
    return m_reportView ? m_reportView->viewAt(index) : nullptr;
}

void QVReport::addRow(platform::View *row)
{
    if (m_reportView)
        m_reportView->addView(row);
    else
        delete row;
}

void QVReport::removeAllRows()
{
    m_rows.clear();
    m_prototype.reset();
    m_wrapHeights.clear();
    if (!m_reportView)
        return;
    m_reportView->removeAllViews();
    QPointer<QVReport> self(this);
    // The list may outlive this report (the screen makes a new one at every
    // reload): a row asked of a report gone is none.
    m_reportView->setRowSource({[self](int row) { return self ? self->rowHeight(row) : 32.0; },
                                [self](int row) { return self ? self->makeLaidOutRow(row) : nullptr; },
                                [self](platform::View *view, int row) { return self && self->refillRow(view, row); }});
}

platform::View *QVReport::makeLaidOutRow(int row)
{
    if (row < 0 || size_t(row) >= m_rows.size())
        return nullptr;
    QVReportsItemView *view = makeRow(m_rows[size_t(row)]);
    if (view)
        placeFields(view);
    return view;
}

bool QVReport::refillRow(platform::View *view, int row)
{
    auto *itemView = qobject_cast<QVReportsItemView *>(view);
    if (!itemView || row < 0 || size_t(row) >= m_rows.size() || !fillRow(itemView, m_rows[size_t(row)]))
        return false;
    placeFields(itemView);
    return true;
}

double QVReport::rowHeight(int row)
{
    if (!m_prototype || row < 0 || size_t(row) >= m_rows.size())
        return 32;
    // As QVReportsItemView::sizeToFit finds it once the row is made: the
    // lowest wrapping field plus 8, or 32 without one.
    const QHash<QString, QString> texts = wrappingTexts(m_rows[size_t(row)]);
    double lowest = -1;
    for (const auto &[id, field] : m_prototype->fields()) {
        auto *text = qobject_cast<QVTextView *>(field);
        if (!text || text->isHidden())
            continue;
        const QString value = texts.value(id);
        QHash<QString, double> &heights = m_wrapHeights[id];
        auto at = heights.constFind(value);
        if (at == heights.constEnd())
            at = heights.insert(value, text->heightFittingText(value, text->frame().width()));
        lowest = std::max(lowest, text->frame().y() + *at);
    }
    return lowest < 0 ? 32 : lowest + 8;
}

QVReportsItemView *QVReport::makeRow(const Entry &)
{
    return nullptr;
}

QVReportsTotalView *QVReport::makeTotalRow(bool)
{
    return nullptr;
}

std::optional<Decimal> QVReport::convertedAmount(const Decimal &amount, QVCurrency *from, QVCurrency *to)
{
    QVDatabase *db = database();
    if (!from || !to || from == to)
        return amount;
    const QVCurrencyRate *rate =
        db ? QVContextDatabase::findCurrencyRateFromCurrency(from, to, db->context()) : nullptr;
    const std::optional<Decimal> factor = rate ? rate->oneFromInTo() : std::nullopt;
    if (!factor || factor->isNaN())
        return std::nullopt;
    const QVDecimalNumberBehavior behavior = QVDecimalNumberBehavior::behaviorWithCurrencyCode(to->code());
    return amount.multiply(*factor, &behavior);
}

std::vector<Decimal> QVReport::overallSums(const std::vector<Group> &groups, QVCurrency *defaultCurrency)
{
    std::vector<Decimal> overall;
    m_overallLeftOut.clear();
    const QVDecimalNumberBehavior rounding =
        QVDecimalNumberBehavior::behaviorWithCurrencyCode(defaultCurrency ? defaultCurrency->code() : QString());
    for (const Group &group : groups) {
        overall.resize(std::max(overall.size(), group.sums.size()));
        // A group without a rate does not pass for money of the default
        // currency: it stays out of the overall row, which names it.
        if (!convertedAmount(Decimal(), group.currency, defaultCurrency)) {
            const QString code = group.currency ? group.currency->code() : QString();
            if (!m_overallLeftOut.contains(code))
                m_overallLeftOut.append(code);
            continue;
        }
        for (size_t i = 0; i < group.sums.size(); ++i) {
            const Decimal converted =
                convertedAmount(group.sums[i], group.currency, defaultCurrency).value_or(group.sums[i]);
            // In the default currency's rounding: a group without decimals
            // must not take the cents of the others with it.
            overall[i] = overall[i].add(converted, &rounding);
        }
    }
    return overall;
}

void QVReport::reloadGroupedByCurrency()
{
    removeAllRows();
    QVDatabase *db = database();
    if (!db) {
        updateViewFrames();
        return;
    }
    std::vector<Entry> remaining = entries();
    QVCurrency *defaultCurrency = db->getDefaultCurrency();
    for (Entry &entry : remaining) {
        if (!entry.currency)
            entry.currency = defaultCurrency;
    }
    QVCurrency *current = defaultCurrency;
    std::vector<Group> groups;
    // Each currency's code read once, not once per entry and pass.
    QHash<const QVCurrency *, QString> codes;
    const auto codeOf = [&codes](const QVCurrency *currency) {
        auto known = codes.constFind(currency);
        if (known == codes.cend())
            known = codes.insert(currency, currency ? currency->code() : QString());
        return known.value();
    };
    while (!remaining.empty()) {
        const QString code = current ? current->code() : QString();
        Group group{current, {}};
        const QVDecimalNumberBehavior rounding = QVDecimalNumberBehavior::behaviorWithCurrencyCode(code);
        int count = 0;
        std::vector<Entry> rest;
        for (Entry &entry : remaining) {
            const QString entryCode = codeOf(entry.currency);
            if (entryCode != code) {
                rest.push_back(std::move(entry));
                continue;
            }
            ++count;
            group.sums.resize(std::max(group.sums.size(), entry.amounts.size()));
            for (size_t i = 0; i < entry.amounts.size(); ++i)
                group.sums[i] = group.sums[i].add(entry.amounts[i], &rounding);
            if (!m_prototype)
                m_prototype.reset(makeRow(entry));
            m_rows.push_back(std::move(entry));
            if (m_reportView)
                m_reportView->addRow(int(m_rows.size() - 1));
        }
        if (count > 0) {
            if (QVReportsTotalView *total = makeTotalRow(false)) {
                total->setAmounts(group.sums, code);
                total->setCurrencyCode(code);
                addRow(total);
            }
            groups.push_back(group);
        }
        // Every pass takes at least the entries of the currency it starts
        // from, so the loop ends.
        if (!rest.empty() && count == 0 && current == rest.back().currency)
            break;
        remaining = std::move(rest);
        if (!remaining.empty())
            current = remaining.back().currency;
    }
    if (groups.size() > 1) {
        const QString code = defaultCurrency ? defaultCurrency->code() : QString();
        if (QVReportsTotalView *total = makeTotalRow(true)) {
            total->setAmounts(overallSums(groups, defaultCurrency), code);
            total->setCurrencyCode(code);
            total->setLeftOutCodes(m_overallLeftOut);
            addRow(total);
        }
    }
    updateViewFrames();
}

QRectF QVReport::adjustedColumnRect(const QString &, const QRectF &headerRect) const
{
    return headerRect;
}

bool QVReport::dimsTotalLabel(const QVReportsTotalView *, const QString &) const
{
    return false;
}

void QVReport::updateViewFrames(QObject *)
{
    if (!m_reportView)
        return;
    m_fieldRects.clear();
    m_wrapHeights.clear();
    // The rows' fields as a made row has them: the prototype, or the first
    // row of a report that makes its rows at once.
    QVReportsItemView *first = m_prototype.get();
    const QList<platform::View *> made = m_reportView->madeViews();
    for (platform::View *view : made) {
        if (first)
            break;
        first = qobject_cast<QVReportsItemView *>(view);
    }
    QVItemListHeaderView *header = this->header();
    if (!first || !header) {
        m_reportView->sizeToFit();
        return;
    }
    const QVariantMap positions = header->columnPositions();
    m_dragged = header->draggedIdentifier();
    for (const auto &[id, field] : first->fields()) {
        QRectF rect;
        const auto at = positions.constFind(id);
        if (at != positions.constEnd()) {
            rect = adjustedColumnRect(id, QVItemListHeaderView::rectFromString(at->toString()));
            // Rows keep their fields' own heights and offsets from the top.
            const QRectF own = field->frame();
            rect = QRectF(rect.x(), own.y(), rect.width(), own.height());
        }
        m_fieldRects.insert(id, rect);
    }
    if (m_prototype)
        placeFields(m_prototype.get());
    for (platform::View *view : made) {
        if (auto *row = qobject_cast<QVReportsItemView *>(view))
            placeFields(row);
        else if (auto *total = qobject_cast<QVReportsTotalView *>(view))
            placeFields(total);
    }
    m_reportView->sizeToFit();
}

namespace {

void placeField(platform::View *field, const QRectF &rect)
{
    if (rect.width() > 0) {
        field->setHidden(false);
        field->setFrame(rect);
    } else {
        field->setHidden(true);
    }
}

} // namespace

void QVReport::placeFields(QVReportsItemView *row) const
{
    for (const auto &[id, field] : row->fields()) {
        field->setAlphaValue(id == m_dragged ? 0.5 : 1);
        placeField(field, m_fieldRects.value(id));
    }
}

void QVReport::placeFields(QVReportsTotalView *total) const
{
    std::optional<double> leftmost;
    for (const auto &[id, field] : total->amountFields()) {
        field->setAlphaValue(id == m_dragged ? 0.5 : 1);
        const QRectF rect = m_fieldRects.value(id);
        placeField(field, rect);
        if (rect.width() > 0)
            leftmost = leftmost ? std::min(*leftmost, rect.x()) : rect.x();
    }
    ZVLabel *label = total->totalLabel();
    if (!label)
        return;
    if (dimsTotalLabel(total, m_dragged))
        label->setAlphaValue(0.5);
    else if (!total->isOverall())
        label->setAlphaValue(1);
    if (!leftmost) {
        label->setHidden(true);
        return;
    }
    label->setHidden(false);
    QRectF f = label->frame();
    f.moveLeft(*leftmost - f.width() - totalLabelGap());
    label->setFrame(f);
}
