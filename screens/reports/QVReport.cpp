/*
 * Turns the entries a subclass supplies into report rows grouped by currency, adds up their
 * amounts and keeps the fields aligned with the header's columns. After setDocument, setReportView
 * and orderIn, reload gathers the entries, reorders them in m_rows and hands the view row numbers,
 * not finished rows. The view then asks for heights and row views through the callbacks set in
 * removeAllRows, and a prototype row outside the view does the measuring. updateViewFrames turns
 * column positions into m_fieldRects, which both kinds of row are placed by, so it has to run
 * after a change of columns or rows. Printing goes through the same layout with its own column
 * positions between beginPrinting and endPrinting.
 */
#include "screens/reports/QVReport.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "app/QVDocument.h"
#include "controls/QVTextView.h"
#include "kit/QVItemListColumnRecord.h"
#include "kit/QVItemListHeaderView.h"
#include "platform/foundation/StringTable.h"
#include "kit/ZVFonts.h"
#include "kit/ZVLabel.h"
#include "model/QVContextDatabase.h"
#include "model/QVCurrency.h"
#include "model/QVCurrencyRate.h"
#include "model/QVDatabase.h"
#include "model/QVDecimalNumberBehavior.h"
#include "platform/store/Context.h"
#include "platform/store/Predicate.h"
#include "platform/ui/ScrollView.h"
#include "screens/reports/QVReportsItemView.h"
#include "screens/reports/QVReportsTotalView.h"
#include "screens/reports/QVReportsView.h"

using platform::Decimal;

QVReport::QVReport() = default;


// Defined here because m_prototype is a unique_ptr to a class the header only declares, and
// deleting it needs the complete type.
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

// The identifier, name, sizes, alignment and sort descriptor go into each record, while the fixed,
// always visible and left inset keys are present only when the column sets them, so a reader can
// tell "not given" from a value.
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

// The action lists belong to the header, which outlives a single report, so they are emptied
// before this report adds itself. Without that, one column change would also call the reports that
// used the header earlier.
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
    // Goes through the virtual reload, so a report that builds its rows in its own way is rebuilt
    // in that way too. Sorting the present rows would not do, since the order of the entries also
    // decides the order of the currency groups.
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

// Each bound adds its text and its argument together, so placeholders and arguments keep the same
// order. With both bounds and the key "date" the result is "date >= %@ AND date < %@" with two
// arguments; without bounds it is empty and no argument is added.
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
    // An open period gives an empty format, which stands for the whole entity and must not reach
    // the predicate parser.
    platform::ObjectList objects =
        format.isEmpty() ? db->fetchEntityCustom(entity)
                         : db->fetchEntityCustom(entity, platform::Predicate::predicateWithFormat(format, arguments));
    // The order is applied to the fetched list in memory, by the header's descriptors or the given
    // defaults.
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

// Takes the row over in either case: without a report view to hold it, it is deleted here, so
// callers must not touch it afterwards unless they know the view exists.
void QVReport::addRow(platform::View *row)
{
    if (m_reportView)
        m_reportView->addView(row);
    else
        delete row;
}

// Entries, prototype and measured heights go together, because the heights were taken with the old
// prototype and the owner heights are keyed by pointers to objects of the old entries. The row
// source is set again here, before new row numbers are added to the view.
void QVReport::removeAllRows()
{
    m_rows.clear();
    m_prototype.reset();
    m_wrapHeights.clear();
    m_ownerHeights.clear();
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

// The row number indexes m_rows, so it counts data rows without the totals between them. The
// fields are placed by the rectangles of the last updateViewFrames, which lets a row that scrolls
// into sight match the ones already there.
platform::View *QVReport::makeLaidOutRow(int row)
{
    if (row < 0 || size_t(row) >= m_rows.size())
        return nullptr;
    // The span starts at the wanted row and runs to the last entry: for row 3 of 10 it holds
    // entries 3 to 9, so the report can load ahead in the scrolling direction.
    prepareRows(std::span<const Entry>(m_rows).subspan(size_t(row)));
    QVReportsItemView *view = makeRow(m_rows[size_t(row)]);
    if (view) {
        placeFields(view);
        // Put off because the new view is not in the report view's list of made views until this
        // method has returned it.
        widenColumnsForAmountsSoon();
    }
    return view;
}

// Reuses a view made for another entry. False means that the view does not show this row: it is of
// another kind, the number is out of range or the report cannot refill.
bool QVReport::refillRow(platform::View *view, int row)
{
    auto *itemView = qobject_cast<QVReportsItemView *>(view);
    if (!itemView || row < 0 || size_t(row) >= m_rows.size())
        return false;
    prepareRows(std::span<const Entry>(m_rows).subspan(size_t(row)));
    if (!fillRow(itemView, m_rows[size_t(row)]))
        return false;
    placeFields(itemView);
    widenColumnsForAmountsSoon();
    return true;
}

// Finds the height without making the row, by measuring the entry's texts in the prototype's
// wrapping fields. Without a prototype or for a number out of range it falls back to 32, the
// height of a row with no wrapping field.
double QVReport::rowHeight(int row)
{
    if (!m_prototype || row < 0 || size_t(row) >= m_rows.size())
        return 32;
    const Entry &entry = m_rows[size_t(row)];
    // Every row's height is asked for at each layout, and the owner's texts
    // can change only with the document.
    double *known = nullptr;
    if (entry.owner) {
        QVDatabase *db = database();
        const quint64 serial = db && db->context() ? db->context()->changeSerial() : 0;
        // A changed serial drops the heights of all owners at once, since it does not tell which
        // object was edited.
        if (serial != m_ownerHeightsSerial) {
            m_ownerHeights.clear();
            m_ownerHeightsSerial = serial;
        }
        const qsizetype before = m_ownerHeights.size();
        // The lookup inserts a zero height for a new owner, so an unchanged size means that the
        // height was known. The pointer kept here leads into the hash, so nothing may be added to
        // m_ownerHeights before the height is stored through it below.
        known = &m_ownerHeights[entry.owner];
        if (m_ownerHeights.size() == before)
            return *known;
    }
    // As QVReportsItemView::sizeToFit finds it once the row is made: the
    // lowest wrapping field plus 8, or 32 without one.
    const QHash<QString, QString> texts = wrappingTexts(entry);
    // Below zero stands for "no visible wrapping field", which differs from a field that ends at
    // 0.
    double lowest = -1;
    for (const auto &[id, field] : m_prototype->fields()) {
        auto *text = qobject_cast<QVTextView *>(field);
        if (!text || text->isHidden())
            continue;
        const QString value = texts.value(id);
        // Heights are kept per field as well as per text, since two fields may differ in width or
        // font. The width is not part of the key, which is why updateViewFrames has to empty this
        // cache.
        QHash<QString, double> &heights = m_wrapHeights[id];
        auto at = heights.constFind(value);
        if (at == heights.constEnd())
            at = heights.insert(value, text->heightFittingText(value, text->frame().width()));
        lowest = std::max(lowest, text->frame().y() + *at);
    }
    // A field at y 8 that needs 40 points ends at 48 and gives a row of 56.
    const double height = lowest < 0 ? 32 : lowest + 8;
    if (known)
        *known = height;
    return height;
}

// A report that leaves this as it is gets no prototype; updateViewFrames then takes the field
// offsets from the first row view already made.
QVReportsItemView *QVReport::makeRow(const Entry &)
{
    return nullptr;
}

QVReportsTotalView *QVReport::makeTotalRow(bool)
{
    return nullptr;
}

// The amount comes back unchanged, and unrounded, when a currency is missing or both are the same
// object. Otherwise the product is rounded in the target currency, and a missing or NaN rate gives
// no value instead of a wrong one.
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
        // Widened before the group may be skipped, so the overall row has as many amounts as the
        // longest group even when that group is left out.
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

// Works in four steps: number the currency codes, collect the rows group by group, bring m_rows
// into that order, then make the prototype and the overall total. With EUR as default and entries
// in USD, EUR, GBP, USD, the rows become entry 1, then 0 and 3, then 2, counted from 0.
void QVReport::reloadGroupedByCurrency()
{
    removeAllRows();
    QVDatabase *db = database();
    if (!db) {
        updateViewFrames();
        return;
    }
    m_rows = entries();
    QVCurrency *defaultCurrency = db->getDefaultCurrency();
    // Entries group by their currency's code: each entry's code by number,
    // each currency's code read once.
    QHash<QString, int> numbers;
    QHash<const QVCurrency *, int> numberOfCurrency;
    // Numbers run from 0 in the order the codes first appear. Two currency objects with the same
    // code share a number and so a group, and a missing currency counts as the empty code.
    const auto numberOf = [&](const QVCurrency *currency) {
        auto known = numberOfCurrency.constFind(currency);
        if (known == numberOfCurrency.cend()) {
            const QString code = currency ? currency->code() : QString();
            auto number = numbers.constFind(code);
            if (number == numbers.cend())
                number = numbers.insert(code, int(numbers.size()));
            known = numberOfCurrency.insert(currency, number.value());
        }
        return known.value();
    };
    const size_t count = m_rows.size();
    std::vector<int> codeNumbers(count);
    for (size_t i = 0; i < count; ++i) {
        Entry &entry = m_rows[i];
        if (!entry.currency)
            entry.currency = defaultCurrency;
        codeNumbers[i] = numberOf(entry.currency);
    }
    // The default currency's group first, then the group of the last entry
    // not in one yet, and so on; each group's entries in their order.
    std::vector<Group> groups;
    // Sized by the codes of the entries alone, before the loop below asks for the default
    // currency's number.
    std::vector<bool> grouped(size_t(numbers.size()), false);
    std::vector<quint32> order;
    order.reserve(count);
    // Room for the data rows, one total per code and the overall total.
    if (m_reportView)
        m_reportView->reserveItems(count + size_t(numbers.size()) + 1);
    size_t last = count;
    QVCurrency *current = defaultCurrency;
    while (order.size() < count) {
        const int number = numberOf(current);
        const QString code = current ? current->code() : QString();
        // If no entry is in the default currency, its number was just handed out and equals the
        // size of grouped. The size check then skips it, so no empty group or total is made and
        // the search goes on from the last entry.
        if (size_t(number) < grouped.size() && !grouped[size_t(number)]) {
            grouped[size_t(number)] = true;
            Group group{current, {}};
            const QVDecimalNumberBehavior rounding = QVDecimalNumberBehavior::behaviorWithCurrencyCode(code);
            for (size_t i = 0; i < count; ++i) {
                if (codeNumbers[i] != number)
                    continue;
                const Entry &entry = m_rows[i];
                // Entries may carry different numbers of amounts; the group grows to the longest,
                // and shorter entries add nothing to the remaining sums.
                group.sums.resize(std::max(group.sums.size(), entry.amounts.size()));
                for (size_t a = 0; a < entry.amounts.size(); ++a)
                    group.sums[a] = group.sums[a].add(entry.amounts[a], &rounding);
                // The size of order before the push is the row's final number, counted across
                // groups. m_rows still has the entries' own order here and matches these numbers
                // only after the cycles below.
                if (m_reportView)
                    m_reportView->addRow(int(order.size()));
                order.push_back(quint32(i));
            }
            if (std::optional<std::vector<Decimal>> read = readSums(code))
                group.sums = std::move(*read);
            if (QVReportsTotalView *total = makeTotalRow(false)) {
                total->setAmounts(group.sums, code);
                total->setCurrencyCode(code);
                addRow(total);
            }
            // Kept even when the report makes no total row, because the overall sums and the count
            // of groups depend on it.
            groups.push_back(group);
        }
        // Grouped entries stay grouped, so last only moves down and the whole search passes over
        // the entries once. In the example above it stops at the last USD entry first, then at
        // GBP.
        while (last > 0 && grouped[size_t(codeNumbers[last - 1])])
            --last;
        if (last == 0)
            break;
        current = m_rows[last - 1].currency;
    }
    // The entries by row number: moved along the permutation's cycles, so
    // that no second list of them is made.
    std::vector<bool> placed(count, false);
    // order[row] is the old index of the entry that belongs in that row. For 1, 0, 3, 2 the first
    // cycle holds entry 0, moves entry 1 to row 0 and puts the held one in row 1; rows 2 and 3 are
    // swapped the same way. placed keeps a finished cycle from being run again.
    for (size_t start = 0; start < count; ++start) {
        if (placed[start])
            continue;
        placed[start] = true;
        if (order[start] == start)
            continue;
        Entry held = std::move(m_rows[start]);
        size_t to = start;
        for (size_t from = order[to]; from != start; from = order[to]) {
            m_rows[to] = std::move(m_rows[from]);
            to = from;
            placed[to] = true;
        }
        m_rows[to] = std::move(held);
    }
    // Has to wait for the final order, as the prototype shows the first row's entry, and has to
    // come before updateViewFrames, which reads the fields' offsets from it.
    if (!m_rows.empty()) {
        prepareRows(std::span<const Entry>(m_rows));
        m_prototype.reset(makeRow(m_rows.front()));
    }
    if (groups.size() > 1) {
        const QString code = defaultCurrency ? defaultCurrency->code() : QString();
        if (QVReportsTotalView *total = makeTotalRow(true)) {
            // Must come before setLeftOutCodes, since overallSums is what fills m_overallLeftOut.
            total->setAmounts(overallSums(groups, defaultCurrency), code);
            total->setCurrencyCode(code);
            total->setLeftOutCodes(m_overallLeftOut);
            addRow(total);
        }
    }
    updateViewFrames();
}

// An override may inset the field within its column. printedColumns takes the difference between
// the two widths as room the printed column needs besides its text.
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
    // Wrapped heights depend on the column widths about to change, so both height caches are
    // emptied before the view asks for row heights again.
    m_fieldRects.clear();
    m_wrapHeights.clear();
    m_ownerHeights.clear();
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
    const QVariantMap positions = m_printedPositions ? *m_printedPositions : header->columnPositions();
    // Nothing is dimmed on paper, even if a column is being dragged when printing starts.
    m_dragged = m_printedPositions ? QString() : header->draggedIdentifier();
    for (const auto &[id, field] : first->fields()) {
        QRectF rect;
        const auto at = positions.constFind(id);
        if (at != positions.constEnd()) {
            rect = adjustedColumnRect(id, QVItemListHeaderView::rectFromString(at->toString()));
            // Rows keep their fields' own heights and offsets from the top.
            const QRectF own = field->frame();
            // The column gives x and width, the field y and height: a column at x 100 and 80 wide
            // with a field at y 8 and 17 high gives (100, 8, 80, 17). A column without a position
            // leaves the rectangle empty, which hides its field.
            rect = QRectF(rect.x(), own.y(), rect.width(), own.height());
        }
        m_fieldRects.insert(id, rect);
    }
    // The prototype follows the columns too, because rowHeight measures texts at the width of its
    // fields.
    if (m_prototype)
        placeFields(m_prototype.get());
    for (platform::View *view : made) {
        if (auto *row = qobject_cast<QVReportsItemView *>(view))
            placeFields(row);
        else if (auto *total = qobject_cast<QVReportsTotalView *>(view))
            placeFields(total);
    }
    // A widened column has laid the report out again already.
    if (widenColumnsForAmounts(made))
        return;
    m_reportView->sizeToFit();
}

bool QVReport::widenColumnsForAmounts(const QList<platform::View *> &views)
{
    // The paper lays its own columns out (printedColumns).
    QVItemListHeaderView *header = this->header();
    if (m_printedPositions || !header)
        return false;
    // The excess is collected from all given views first, keeping the largest per column. Widening
    // lays the rows out again and changes the very frames that are compared here.
    QHash<QString, double> more;
    const auto take = [&](const QString &id, platform::View *field) {
        auto *label = qobject_cast<ZVLabel *>(field);
        if (!label || label->isHidden() || !label->showsNumber())
            return;
        const double over = label->frame().width() - m_fieldRects.value(id).width();
        // Half a point is tolerated, so rounding does not set off a new layout. In a column of 80
        // a label of 80.3 is left alone, while one of 92 asks for 12 more.
        if (over > 0.5)
            more[id] = std::max(more.value(id), over);
    };
    for (platform::View *view : views) {
        if (auto *row = qobject_cast<QVReportsItemView *>(view)) {
            for (const auto &[id, field] : row->fields())
                take(id, field);
        } else if (auto *total = qobject_cast<QVReportsTotalView *>(view)) {
            for (const auto &[id, field] : total->amountFields())
                take(id, field);
        }
    }
    if (more.isEmpty())
        return false;
    // Widening can run the header's actions, so the header is checked again before each further
    // column.
    QPointer<QVItemListHeaderView> kept(header);
    for (auto it = more.constBegin(); it != more.constEnd() && kept; ++it)
        kept->widenColumn(it.key(), it.value());
    return true;
}

void QVReport::widenColumnsForAmountsSoon()
{
    QPointer<QVReport> self(this);
    // Runs on a later pass of the event loop and asks for the made views then, as a row made now
    // may have been removed in the meantime.
    QTimer::singleShot(0, this, [self] {
        if (self && self->m_reportView)
            self->widenColumnsForAmounts(self->m_reportView->madeViews());
    });
}

namespace {

void placeField(platform::View *field, const QRectF &rect)
{
    if (rect.width() > 0) {
        field->setHidden(false);
        field->setFrame(rect);
    } else {
        // The frame is left as it was: updateViewFrames reads a field's own y and height from it,
        // and an empty rectangle would lose them for when the column is shown again.
        field->setHidden(true);
    }
}

} // namespace

void QVReport::placeFields(QVReportsItemView *row) const
{
    for (const auto &[id, field] : row->fields()) {
        // Set to 1 for the other fields as well, which brings a column back to full strength after
        // its drag ends.
        field->setAlphaValue(id == m_dragged ? 0.5 : 1);
        placeField(field, m_fieldRects.value(id));
    }
}

void QVReport::placeFields(QVReportsTotalView *total) const
{
    // Follows the amounts by position, not by field order, since columns can be moved. It stays
    // empty when no amount column is shown, and the label then has nothing to stand beside.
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
    // Its whole text, cut short where it would run into the first amount
    // (a total leaving several currencies out names them all).
    label->sizeToFit();
    QRectF f = label->frame();
    const double room = *leftmost - totalLabelGap() - QVReportsTotalView::LabelMargin;
    if (f.width() > room)
        f.setWidth(std::max(room, 0.0));
    // The label's right edge ends at the gap before the first amount. With that amount at 300, a
    // gap of 14 and a text 120 wide, it starts at 166.
    f.moveLeft(*leftmost - f.width() - totalLabelGap());
    label->setFrame(f);
}

// ---- Printing ---------------------------------------------------------------------------

namespace {

double printedWidthOf(const QString &text, const platform::Font &font)
{
    // As a label sized to its text finds it.
    return text.isEmpty() ? 0 : std::floor(ZVLabel::sizeOfText(text, font).width()) + 1;
}

} // namespace

QHash<QString, double> QVReport::printedTextWidths()
{
    QHash<QString, double> widths;
    const auto take = [&widths](const QString &identifier, platform::View *field) {
        // Wrapping fields fold their texts; only labels cut them.
        auto *label = qobject_cast<ZVLabel *>(field);
        if (!label)
            return;
        // Creates the entry even when the text is empty. A column missing from the result thus has
        // no label at all, and printedColumns then goes by its minimum width.
        double &widest = widths[identifier];
        widest = std::max(widest, printedWidthOf(label->text(), label->font()));
    };
    // The rows given as views, and the totals.
    if (m_reportView) {
        for (platform::View *view : m_reportView->madeViews()) {
            if (auto *row = qobject_cast<QVReportsItemView *>(view)) {
                // The print fonts are on only while the texts are measured, and afterPrinting has
                // to follow in the same pass because these views may be on screen.
                row->beforePrinting();
                for (const auto &[id, field] : row->fields())
                    take(id, field);
                row->afterPrinting();
            } else if (auto *total = qobject_cast<QVReportsTotalView *>(view)) {
                total->beforePrinting();
                for (const auto &[id, field] : total->amountFields())
                    take(id, field);
                total->afterPrinting();
            }
        }
    }
    // Every entry, in the prototype row with the print fonts.
    if (m_prototype && !m_rows.empty()) {
        // Between beginPrinting and endPrinting the prototype has its print fonts already, so they
        // are neither set twice nor taken away here.
        const bool printing = m_printedPositions.has_value();
        if (!printing)
            m_prototype->beforePrinting();
        prepareRows(std::span<const Entry>(m_rows));
        for (const Entry &entry : m_rows) {
            if (!fillRow(m_prototype.get(), entry))
                break;
            for (const auto &[id, field] : m_prototype->fields())
                take(id, field);
        }
        // Measuring left the last entry in the prototype; the first one is put back, as
        // reloadGroupedByCurrency had it.
        fillRow(m_prototype.get(), m_rows.front());
        if (!printing)
            m_prototype->afterPrinting();
    }
    return widths;
}

QVReportsPrintColumns::Layout QVReport::printedColumns(double available)
{
    QVItemListHeaderView *header = this->header();
    if (!header)
        return QVReportsPrintColumns::Layout{{}, available};
    const QVariantMap positions = header->columnPositions();
    const QHash<QString, double> texts = printedTextWidths();
    const platform::Font titleFont = ZVFonts::georgiaBoldWithSize(14);
    std::vector<QVReportsPrintColumns::Column> columns;
    double right = 0;
    for (auto it = positions.constBegin(); it != positions.constEnd(); ++it) {
        const QString &id = it.key();
        const QRectF rect = QVItemListHeaderView::rectFromString(it.value().toString());
        // The map runs in order of the identifiers, not from left to right, so the right edge has
        // to be searched for over all columns.
        right = std::max(right, rect.right());
        const QVariantMap record = header->recordWithIdentifier(id);
        // A title keeps the room from its neighbours that the header leaves
        // it (5 points either side); a field stands inside its column by the
        // report's insets.
        double need = printedWidthOf(record.value(QStringLiteral("name")).toString(), titleFont) + 10;
        const auto text = texts.constFind(id);
        if (text != texts.constEnd())
            need = std::max(need, *text + rect.width() - adjustedColumnRect(id, rect).width());
        else
            need = std::max(need, record.value(QStringLiteral("minWidth")).toDouble());
        columns.push_back({id, rect, need});
    }
    return QVReportsPrintColumns::layOut(columns, available, std::max(header->minWidth() - right, 0.0));
}

void QVReport::beginPrinting(const QVariantMap &positions)
{
    // Tested before the positions are stored, since they mark that printing is on. A second call
    // while printing thus only changes the columns and leaves the fonts alone.
    if (!m_printedPositions && m_prototype)
        m_prototype->beforePrinting();
    m_printedPositions = positions;
    updateViewFrames();
}

void QVReport::endPrinting()
{
    if (!m_printedPositions)
        return;
    // Cleared before the layout below, which would otherwise place the rows under the printed
    // columns again. That layout also drops the heights measured in print fonts.
    m_printedPositions.reset();
    if (m_prototype)
        m_prototype->afterPrinting();
    updateViewFrames();
}
