#include "screens/reports/QVReport.h"

#include <algorithm>

#include "app/QVDocument.h"
#include "kit/QVItemListColumnRecord.h"
#include "kit/QVItemListHeaderView.h"
#include "platform/foundation/StringTable.h"
#include "kit/ZVLabel.h"
#include "model/QVCurrency.h"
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

void QVReport::addRow(platform::View *row)
{
    m_itemsViews.append(row);
    if (m_reportView)
        m_reportView->addView(row);
}

void QVReport::removeAllRows()
{
    m_itemsViews.clear();
    if (m_reportView)
        m_reportView->removeAllViews();
}

QVReportsItemView *QVReport::makeRow(const Entry &)
{
    return nullptr;
}

QVReportsTotalView *QVReport::makeTotalRow(bool)
{
    return nullptr;
}

std::vector<Decimal> QVReport::overallSums(const std::vector<Group> &groups, QVCurrency *defaultCurrency)
{
    QVDatabase *db = database();
    std::vector<Decimal> overall;
    const QVDecimalNumberBehavior rounding =
        QVDecimalNumberBehavior::behaviorWithCurrencyCode(defaultCurrency ? defaultCurrency->code() : QString());
    for (const Group &group : groups) {
        overall.resize(std::max(overall.size(), group.sums.size()));
        for (size_t i = 0; i < group.sums.size(); ++i) {
            const Decimal converted = db ? db->getDecimalNumber(group.sums[i], group.currency, defaultCurrency) : group.sums[i];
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
    while (!remaining.empty()) {
        const QString code = current ? current->code() : QString();
        Group group{current, {}};
        int count = 0;
        std::vector<Entry> rest;
        for (Entry &entry : remaining) {
            const QString entryCode = entry.currency ? entry.currency->code() : QString();
            if (entryCode != code) {
                rest.push_back(std::move(entry));
                continue;
            }
            ++count;
            if (QVReportsItemView *row = makeRow(entry))
                addRow(row);
            const QVDecimalNumberBehavior rounding = QVDecimalNumberBehavior::behaviorWithCurrencyCode(entryCode);
            group.sums.resize(std::max(group.sums.size(), entry.amounts.size()));
            for (size_t i = 0; i < entry.amounts.size(); ++i)
                group.sums[i] = group.sums[i].add(entry.amounts[i], &rounding);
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
    m_reportView->sizeToFit();
    if (m_itemsViews.isEmpty())
        return;
    auto *first = qobject_cast<QVReportsItemView *>(m_itemsViews.first());
    QVItemListHeaderView *header = this->header();
    if (!first || !header)
        return;
    const QVariantMap positions = header->columnPositions();
    const QString dragged = header->draggedIdentifier();
    QHash<QString, QRectF> rects;
    for (const auto &[id, field] : first->fields()) {
        QRectF rect;
        const auto at = positions.constFind(id);
        if (at != positions.constEnd()) {
            rect = adjustedColumnRect(id, QVItemListHeaderView::rectFromString(at->toString()));
            // Rows keep their fields' own heights and offsets from the top.
            const QRectF own = field->frame();
            rect = QRectF(rect.x(), own.y(), rect.width(), own.height());
        }
        rects.insert(id, rect);
    }
    const auto place = [](platform::View *field, const QRectF &rect) {
        if (rect.width() > 0) {
            field->setHidden(false);
            field->setFrame(rect);
        } else {
            field->setHidden(true);
        }
    };
    for (platform::View *view : std::as_const(m_itemsViews)) {
        if (auto *row = qobject_cast<QVReportsItemView *>(view)) {
            for (const auto &[id, field] : row->fields()) {
                field->setAlphaValue(id == dragged ? 0.5 : 1);
                place(field, rects.value(id));
            }
        } else if (auto *total = qobject_cast<QVReportsTotalView *>(view)) {
            std::optional<double> leftmost;
            for (const auto &[id, field] : total->amountFields()) {
                field->setAlphaValue(id == dragged ? 0.5 : 1);
                const QRectF rect = rects.value(id);
                place(field, rect);
                if (rect.width() > 0)
                    leftmost = leftmost ? std::min(*leftmost, rect.x()) : rect.x();
            }
            ZVLabel *label = total->totalLabel();
            if (!label)
                continue;
            if (dimsTotalLabel(total, dragged))
                label->setAlphaValue(0.5);
            else if (!total->isOverall())
                label->setAlphaValue(1);
            if (!leftmost) {
                label->setHidden(true);
                continue;
            }
            label->setHidden(false);
            QRectF f = label->frame();
            f.moveLeft(*leftmost - f.width() - totalLabelGap());
            label->setFrame(f);
        }
    }
    m_reportView->sizeToFit();
}
