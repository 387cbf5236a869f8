/*
 * Fills the pop-up with the document's inventories that match the typed filter, and keeps one
 * shared instance for the process. show() calls reload() unless the visible list already answers
 * the same filter, document and edited state; reload() filters and sorts the entries, hands them
 * to the table, then selects the first row or blocks and hides the pop-up. hide() forgets the
 * filter and the document, so both must be set again before the next show(). Matching compares
 * folded texts, with a quicker path for plain ASCII.
 */
#include "controls/QVItemsPopUp.h"

#include <QHash>
#include <QPointer>
#include <algorithm>
#include <vector>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "controls/QVItemPopUpTableView.h"
#include "kit/QVSmallScrollView.h"
#include "platform/ui/Scroller.h"
#include "model/QVDatabase.h"
#include "model/QVDocumentService.h"
#include "model/QVInventory.h"
#include "platform/ui/Event.h"
#include "platform/ui/Window.h"

using platform::Event;

namespace {

QVItemsPopUp *sharedItemsPopUp = nullptr;

// Folded texts with accents, kept between keystrokes (the main thread's
// only): folding through ICU costs more than finding the text again.
const QString &cachedFolding(const QString &text)
{
    static QHash<QString, QString> folded;
    auto it = folded.constFind(text);
    if (it != folded.constEnd())
        return *it;
    // The whole cache is dropped once it passes 100,000 texts, which bounds its memory. The
    // returned reference points into the hash, so use it before the next call.
    if (folded.size() > 100'000)
        folded.clear();
    return *folded.insert(text, QVItemsPopUp::foldedForSearch(text));
}

// Whether the ASCII text holds the ASCII needle, already in lower case,
// ignoring the text's case.
bool asciiContainsLower(const QString &text, const QString &needle)
{
    const qsizetype n = needle.size();
    // Negative when the needle is longer than the text, so the loop never runs and the answer is
    // false. For "AB-12" and "b-1" it is 2, and the match is found at i = 1. Only the text is
    // lowered here, so a needle with capitals would never match them.
    const qsizetype last = text.size() - n;
    const char16_t *t = reinterpret_cast<const char16_t *>(text.utf16());
    const char16_t *w = reinterpret_cast<const char16_t *>(needle.utf16());
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    for (qsizetype i = 0; i <= last; ++i) {
        qsizetype j = 0;
        while (j < n && lower(t[i + j]) == w[j])
            ++j;
        if (j == n)
            return true;
    }
    return false;
}

bool isAscii(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

} // namespace

QVItemsPopUp *QVItemsPopUp::sharedInstance()
{
    if (!sharedItemsPopUp)
        sharedItemsPopUp = new QVItemsPopUp();
    return sharedItemsPopUp;
}

// Compares addresses only, and never creates the pop-up just to hide it.
void QVItemsPopUp::forgetDocument(const QVDocumentService *document)
{
    if (sharedItemsPopUp && document && sharedItemsPopUp->document() == document)
        sharedItemsPopUp->hide();
}

QVItemsPopUp::QVItemsPopUp()
{
    // An instance made directly also becomes the shared one if there is none yet; the destructor
    // clears the pointer, so sharedInstance() can then make another.
    if (!sharedItemsPopUp)
        sharedItemsPopUp = this;
    installTable<QVItemPopUpTableView>();
}

QVItemsPopUp::~QVItemsPopUp()
{
    if (sharedItemsPopUp == this)
        sharedItemsPopUp = nullptr;
}

QVItemPopUpTableView *QVItemsPopUp::itemsTable() const
{
    return qobject_cast<QVItemPopUpTableView *>(tableView());
}

// ASCII is simply lowered. Other text is decomposed, loses its non-spacing marks and is case
// folded one code point at a time: "É" becomes "E" plus an accent, the accent is dropped, and "e"
// remains. Folding never lengthens a letter, so "ß" does not become "ss". If ICU fails, the text
// is case folded with its accents kept.
QString QVItemsPopUp::foldedForSearch(const QString &text)
{
    if (isAscii(text))
        return text.toLower();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status))
        return text.toCaseFolded();
    const icu::UnicodeString decomposed =
        nfd->normalize(icu::UnicodeString(reinterpret_cast<const char16_t *>(text.utf16()), int32_t(text.size())),
                       status);
    if (U_FAILURE(status))
        return text.toCaseFolded();
    QString folded;
    folded.reserve(decomposed.length());
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        i += U16_LENGTH(c);
        // Accents are the marks that decomposition separates from their letters.
        if (u_charType(c) == U_NON_SPACING_MARK)
            continue;
        const UChar32 f = u_foldCase(c, U_FOLD_CASE_DEFAULT);
        // A code point above U+FFFF needs two QChars; cutting it to one would turn it into another
        // character.
        if (QChar::requiresSurrogates(char32_t(f))) {
            folded.append(QChar(QChar::highSurrogate(char32_t(f))));
            folded.append(QChar(QChar::lowSurrogate(char32_t(f))));
        } else {
            folded.append(QChar(char16_t(f)));
        }
    }
    return folded;
}

// Null entries are dropped, and the stable sort leaves entries with equal SKUs in their incoming
// order. An empty filter keeps every remaining entry.
QList<QVInventory *> QVItemsPopUp::filteredEntries(QList<QVInventory *> entries, const QString &filter)
{
    // Each entry's texts are read once: reading a property costs more than
    // comparing it.
    struct Row {
        QVInventory *entry;
        QString sku;
        QString name;
    };
    std::vector<Row> rows;
    rows.reserve(size_t(entries.size()));
    for (QVInventory *entry : std::as_const(entries)) {
        if (entry)
            rows.push_back({entry, entry->sku(), QString()});
    }
    // By character values, so upper case comes before lower case.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row &a, const Row &b) { return a.sku < b.sku; });
    QList<QVInventory *> kept;
    kept.reserve(qsizetype(rows.size()));
    if (filter.isEmpty()) {
        for (const Row &row : rows)
            kept.append(row.entry);
        return kept;
    }
    // The filter is folded once, before the loop. "É1" becomes the ASCII "e1", so it can still
    // match plain texts such as "SKE12" by the quick path.
    const QString wanted = foldedForSearch(filter);
    const bool asciiWanted = isAscii(wanted);
    const auto contains = [&wanted, asciiWanted](const QString &text) {
        // Text without accents needs no folding beyond case; it cannot hold
        // what is not ASCII.
        if (isAscii(text))
            return asciiWanted && asciiContainsLower(text, wanted);
        return cachedFolding(text).contains(wanted);
    };
    for (const Row &row : rows) {
        // The name is read only when the SKU does not match.
        if (contains(row.sku) || contains(row.entry->name()))
            kept.append(row.entry);
    }
    return kept;
}

void QVItemsPopUp::reload()
{
    QVItemPopUpTableView *table = itemsTable();
    if (!table)
        return;
    // Without a document or a database the list is emptied and shown as such, with no change to
    // the blocked state.
    QVDatabase *database = document() ? document()->database() : nullptr;
    if (!database) {
        table->setItems({});
        table->reload();
        updateFrames();
        table->reloadData();
        return;
    }
    const QList<QVInventory *> entries = filteredEntries(database->getInventories(), filterByString());
    table->setItems(entries);
    table->reload();
    const int rows = table->numberOfRows();
    if (rows > 0) {
        setBlocked(false);
        selectFirst();
    } else {
        setBlocked(true);
        hide();
    }
    // This test comes after the first one because it overrides the unblocking done for a non-empty
    // list. With the filter "A1" and "A1" as the only match, the list stays closed unless the text
    // was edited.
    if (entries.size() == 1 && entries.first()->sku() == filterByString() && !m_edited) {
        // A field that already holds a whole SKU the user did not type opens
        // no list.
        setBlocked(true);
        hide();
    }
    if (rows > 0) {
        QRectF f = table->frame();
        f.setHeight(f.height() + 1);
        table->setFrame(f);
    }
    updateFrames();
    table->reloadData();
    // Reloading the data again may lose the selection made above, and selectedEntry() needs a
    // selected row.
    if (rows > 0 && table->selectedRow() < 0)
        selectFirst();
    // Kept for show() to compare with. It also requires the pop-up to be visible, so values stored
    // after a hide() above do not stop a later reload.
    m_shownFilter = filterByString();
    m_shownDocument = document();
    m_shownEdited = m_edited;
}

void QVItemsPopUp::show()
{
    QVSmallScrollView *scroll = popUpScrollView();
    scroll->setScrollerStyle(platform::Scroller::Style::Overlay);
    scroll->setHasHorizontalScroller(false);
    scroll->setHasVerticalScroller(true);
    scroll->setAutohidesScrollers(true);
    const bool current = isVisible() && m_shownFilter == filterByString() && m_shownDocument == document()
                         && m_shownEdited == m_edited;
    if (!current)
        reload();
    QVTableViewPopUp::show();
}

void QVItemsPopUp::hide()
{
    if (QVItemPopUpTableView *table = itemsTable())
        table->setItems({});
    // An unset filter equals no text, not even an empty one, so the next show() reloads.
    m_shownFilter.reset();
    // The base class's hide() may destroy the pop-up, hence the test before the document is let
    // go.
    QPointer<QVItemsPopUp> self(this);
    QVTableViewPopUp::hide();
    if (self)
        setDocument(nullptr);
}

QVInventory *QVItemsPopUp::selectedEntry() const
{
    QVItemPopUpTableView *table = itemsTable();
    if (!table)
        return nullptr;
    // The row counts into the entries last loaded into the table, not those waiting in items(),
    // which may already differ.
    const int row = table->selectedRow();
    const QList<QVInventory *> &shown = table->tableViewItems();
    return row >= 0 && row < shown.size() ? shown.at(row) : nullptr;
}
