/*
 * Translates type names to MIME types and back, and keeps the QMimeData they index, either owned
 * and writable or borrowed and read-only. m_owned decides which: writing needs it, while reading
 * goes through m_data, which points at the same object when there is one. Writing runs in order:
 * declareTypes, then setData or setArchivedValue, then takeMimeData, after which the pasteboard
 * reads as empty and refuses writes. The drop action functions at the end use none of this state.
 */
#include "platform/foundation/Pasteboard.h"

#include <QMimeData>

#include "platform/foundation/Archive.h"

namespace platform {

namespace {

const QString kPrefix = QStringLiteral("QVPasteboard");
const QString kSuffix = QStringLiteral("DragType");
const QString kWordsMime = QStringLiteral("application/x-qv-");
const QString kNameMime = QStringLiteral("application/x-qv-name.");

bool isAsciiLetterOrDigit(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

bool isUpper(QChar c)
{
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z');
}

bool isLowerOrDigit(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

// "InvoiceItems" as "invoice-items": each word one capital and what follows it.
QString wordsOfName(const QString &middle)
{
    // "invoiceItems" yields nothing here, since nameOfWords could only give back a leading
    // capital; mimeTypeForType then falls back to the plain name form.
    if (middle.isEmpty() || !isUpper(middle.front()))
        return QString();
    QString words;
    for (qsizetype i = 0; i < middle.size(); ++i) {
        const QChar c = middle.at(i);
        // Each capital starts a word, even within a run: "PDFPage" becomes "p-d-f-page", which
        // nameOfWords turns back into "PDFPage".
        if (isUpper(c)) {
            if (i > 0)
                words.append(QLatin1Char('-'));
            words.append(c.toLower());
        } else if (isLowerOrDigit(c)) {
            words.append(c);
        } else {
            return QString();
        }
    }
    return words;
}

// The inverse of wordsOfName, empty for whatever that could not have produced: "invoice-items"
// gives "InvoiceItems", while "a--b", "-a" and "a-2" give nothing.
QString nameOfWords(const QString &words)
{
    if (words.isEmpty())
        return QString();
    QString name;
    bool capital = true;
    for (const QChar c : words) {
        if (c == QLatin1Char('-')) {
            if (capital)
                return QString(); // an empty word
            capital = true;
            continue;
        }
        if (!isLowerOrDigit(c))
            return QString();
        if (capital) {
            if (!(c >= QLatin1Char('a') && c <= QLatin1Char('z')))
                return QString(); // a word must start with a letter
            name.append(c.toUpper());
            capital = false;
        } else {
            name.append(c);
        }
    }
    // A capital still due means the text ended in a hyphen, as "invoice-" does.
    return capital ? QString() : name;
}

bool isPlainName(const QString &type)
{
    if (type.isEmpty() || type.size() > 200)
        return false;
    for (const QChar c : type) {
        if (!isAsciiLetterOrDigit(c) && c != QLatin1Char('.') && c != QLatin1Char('-') && c != QLatin1Char('_'))
            return false;
    }
    return true;
}

} // namespace

// m_owned is declared before m_data, so it is already set when m_data takes its pointer.
Pasteboard::Pasteboard() : m_owned(std::make_unique<QMimeData>()), m_data(m_owned.get())
{
}

Pasteboard::Pasteboard(const QMimeData *data) : m_data(data)
{
}

// Defined here because deleting through the unique_ptr needs the complete QMimeData, which the
// header just declares.
Pasteboard::~Pasteboard() = default;

QString Pasteboard::mimeTypeForType(const QString &type)
{
    // At least one character must stand between prefix and suffix: "QVPasteboardDragType" has none
    // and travels as a plain name.
    if (type.startsWith(kPrefix) && type.endsWith(kSuffix) && type.size() > kPrefix.size() + kSuffix.size()) {
        const QString words = wordsOfName(type.mid(kPrefix.size(), type.size() - kPrefix.size() - kSuffix.size()));
        if (!words.isEmpty())
            return kWordsMime + words;
    }
    // Also reached by a wrapped name whose middle does not split into words, such as
    // "QVPasteboardMy_ItemsDragType".
    return isPlainName(type) ? kNameMime + type : QString();
}

QString Pasteboard::typeForMimeType(const QString &mimeType)
{
    // Tested first because this prefix itself begins with kWordsMime. A name that has a words form
    // is refused under it, so no type arrives by two MIME types.
    if (mimeType.startsWith(kNameMime)) {
        const QString name = mimeType.mid(kNameMime.size());
        // Only a name that would travel this way comes back.
        return isPlainName(name) && mimeTypeForType(name) == mimeType ? name : QString();
    }
    if (!mimeType.startsWith(kWordsMime))
        return QString();
    const QString name = nameOfWords(mimeType.mid(kWordsMime.size()));
    if (name.isEmpty())
        return QString();
    const QString type = kPrefix + name + kSuffix;
    return mimeTypeForType(type) == mimeType ? type : QString();
}

bool Pasteboard::declareTypes(const QStringList &types, QObject *owner)
{
    if (!m_owned)
        return false;
    // Every name is checked before anything is cleared, so a refused call leaves the earlier data
    // and declarations as they were.
    for (const QString &type : types) {
        if (mimeTypeForType(type).isEmpty())
            return false;
    }
    m_owned->clear();
    m_declared = types;
    // Keeps the first of equal names, so types() lists each once and in declaration order.
    m_declared.removeDuplicates();
    m_owner = owner;
    return true;
}

bool Pasteboard::setData(const QByteArray &data, const QString &type)
{
    // After takeMimeData m_owned is null, so a late write fails here.
    if (!m_owned || !m_declared.contains(type))
        return false;
    m_owned->setData(mimeTypeForType(type), data);
    return true;
}

bool Pasteboard::setArchivedValue(const QVariant &value, const QString &type)
{
    const QByteArray archive = Archive::encode(value);
    // A value that cannot be archived leaves whatever was already stored under the type.
    if (archive.isNull())
        return false;
    return setData(archive, type);
}

QStringList Pasteboard::types() const
{
    QStringList found;
    if (!m_data)
        return found;
    if (m_owned) {
        // A type declared but not yet given data is left out.
        for (const QString &type : m_declared) {
            if (m_data->hasFormat(mimeTypeForType(type)))
                found.append(type);
        }
        return found;
    }
    for (const QString &format : m_data->formats()) {
        // Formats of other programs translate to an empty name and drop out.
        const QString type = typeForMimeType(format);
        if (!type.isEmpty() && !found.contains(type))
            found.append(type);
    }
    return found;
}

bool Pasteboard::hasType(const QString &type) const
{
    const QString mime = mimeTypeForType(type);
    return m_data && !mime.isEmpty() && m_data->hasFormat(mime);
}

QString Pasteboard::availableTypeFromArray(const QStringList &types) const
{
    // The caller's order is the preference; the order inside the pasteboard plays no part.
    for (const QString &type : types) {
        if (hasType(type))
            return type;
    }
    return QString();
}

QByteArray Pasteboard::data(const QString &type) const
{
    if (!hasType(type))
        return QByteArray();
    return m_data->data(mimeTypeForType(type));
}

QVariant Pasteboard::archivedValue(const QString &type) const
{
    const QByteArray bytes = data(type);
    // A missing type and one stored with no bytes both end here, before the decoder.
    if (bytes.isEmpty())
        return QVariant();
    return Archive::decode(bytes);
}

const QMimeData *Pasteboard::mimeData() const
{
    return m_data;
}

QMimeData *Pasteboard::takeMimeData()
{
    if (!m_owned)
        return nullptr;
    // Cleared before the release so that later reads find nothing instead of following a pointer
    // the caller may since have deleted.
    m_data = nullptr;
    m_declared.clear();
    return m_owned.release();
}

Qt::DropAction Pasteboard::dropActionForOperation(unsigned operation)
{
    // One action for one operation; of several, the one a plain drop takes.
    if (operation & DragOperationMove)
        return Qt::MoveAction;
    // Move was tested above, so 17 (copy and move) gives MoveAction and 3 (copy and link) gives
    // CopyAction. Private or Delete alone matches nothing and ends as IgnoreAction.
    if (operation & (DragOperationCopy | DragOperationGeneric))
        return Qt::CopyAction;
    if (operation & DragOperationLink)
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

Qt::DropActions Pasteboard::dropActionsForOperationMask(unsigned mask)
{
    Qt::DropActions actions;
    // Generic folds into copy, so the way back is not exact: mask 4 gives CopyAction, which
    // operationMaskForDropActions returns as 1.
    if (mask & (DragOperationCopy | DragOperationGeneric))
        actions |= Qt::CopyAction;
    if (mask & DragOperationMove)
        actions |= Qt::MoveAction;
    if (mask & DragOperationLink)
        actions |= Qt::LinkAction;
    return actions;
}

unsigned Pasteboard::operationForDropAction(Qt::DropAction action)
{
    switch (action) {
    case Qt::CopyAction: return DragOperationCopy;
    case Qt::MoveAction:
    // Both kinds of move count as one operation, here and in the mask below.
    case Qt::TargetMoveAction: return DragOperationMove;
    case Qt::LinkAction: return DragOperationLink;
    default: return DragOperationNone;
    }
}

unsigned Pasteboard::operationMaskForDropActions(Qt::DropActions actions)
{
    unsigned mask = DragOperationNone;
    if (actions & Qt::CopyAction)
        mask |= DragOperationCopy;
    if (actions & (Qt::MoveAction | Qt::TargetMoveAction))
        mask |= DragOperationMove;
    if (actions & Qt::LinkAction)
        mask |= DragOperationLink;
    return mask;
}

} // namespace platform
