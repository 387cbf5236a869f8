/*
 * Reads a property list from a path or from bytes and returns the few values under known keys as a
 * map. read() loads the bytes and hands them to fromData(), which sends a binary list through
 * libplist and anything else through the platform's XML reader. Both routes end in a loose map,
 * and the last part of fromData() applies the same checks of kind and length to either. A failure
 * on the way gives an empty map with no reason, so a caller cannot tell a missing file from one
 * without the keys.
 */
#include "app/QVFarthel3Preferences.h"

#include "BuildConfig.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/SystemLibrary.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Each string serves twice: as the key looked up in the file and as the key of the returned map.
const QString QVFarthel3Preferences::CompanyNameKey = QStringLiteral("preferences_invoice_companyname");
const QString QVFarthel3Preferences::AddressKey = QStringLiteral("preferences_invoice_address");
const QString QVFarthel3Preferences::EmailKey = QStringLiteral("preferences_invoice_email");
const QString QVFarthel3Preferences::PhoneKey = QStringLiteral("preferences_invoice_phone");
const QString QVFarthel3Preferences::YourNameKey = QStringLiteral("preferences_invoice_yourname");
const QString QVFarthel3Preferences::StartNumberKey = QStringLiteral("preferences_invoice_startnr");
const QString QVFarthel3Preferences::LogoKey = QStringLiteral("preferences_invoice_logo");

namespace {

// The whole file, when it is a regular file no larger than the limit. It is
// opened without blocking, so that a pipe in its place cannot hang us.
std::optional<QByteArray> readRegularFile(const QString &path, qint64 maxBytes)
{
    const QByteArray name = QFile::encodeName(path);
    // O_NOCTTY keeps a terminal at this path from becoming the process's controlling terminal, and
    // O_CLOEXEC keeps the descriptor out of programs started later.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    // Closes the descriptor on each return below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    // The checks ask the open descriptor, not the path, so they concern the very file that is read
    // even if the path is replaced meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maxBytes)
        return std::nullopt;
    QByteArray data;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        // A signal arrived before any byte was read; the read is simply tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        // The size is checked again because the file may grow after fstat(). With the limit at 16
        // MiB, 16777216 bytes pass and one more gives nothing.
        if (data.size() + n > maxBytes)
            return std::nullopt;
        data.append(buffer.data(), n);
    }
    return data;
}

// libplist, loaded when a binary property list is first read rather than at
// every launch.
struct PlistCalls {
    // True only when all seven functions were found. After a failed lookup some pointers may stay
    // null, so this is tested before any of them is called.
    bool loaded = false;
    decltype(&::plist_from_bin) fromBin = nullptr;
    decltype(&::plist_free) free = nullptr;
    decltype(&::plist_get_node_type) nodeType = nullptr;
    decltype(&::plist_dict_get_item) dictItem = nullptr;
    decltype(&::plist_get_string_ptr) stringPointer = nullptr;
    decltype(&::plist_get_uint_val) unsignedValue = nullptr;
    decltype(&::plist_get_data_ptr) dataPointer = nullptr;
};

const PlistCalls &plist()
{
    static const PlistCalls calls = [] {
        // Static as well, so that the library object outlives this initializer and the function
        // pointers stay usable.
        static const platform::SystemLibrary library(BILLWRIGHT_PLIST_SONAME);
        PlistCalls made;
        made.loaded = library.resolve("plist_from_bin", made.fromBin) && library.resolve("plist_free", made.free)
            && library.resolve("plist_get_node_type", made.nodeType)
            && library.resolve("plist_dict_get_item", made.dictItem)
            && library.resolve("plist_get_string_ptr", made.stringPointer)
            && library.resolve("plist_get_uint_val", made.unsignedValue)
            && library.resolve("plist_get_data_ptr", made.dataPointer);
        return made;
    }();
    return calls;
}

// Runs only for a non-null node, which can exist only once the library was loaded.
struct PlistFree {
    void operator()(plist_t node) const { plist().free(node); }
};

// A binary property list through libplist; only the wanted keys of the
// top-level dictionary are looked at.
QVariantMap fromBinary(const QByteArray &data)
{
    // Without the library a binary file reads as one without the keys.
    if (!plist().loaded)
        return {};
    plist_t raw = nullptr;
    // The cast to 32 bits loses nothing, since fromData() has already refused more than
    // MaxFileBytes. A failed parse leaves raw null.
    plist().fromBin(data.constData(), uint32_t(data.size()), &raw);
    const std::unique_ptr<void, PlistFree> root(raw);
    if (!root || plist().nodeType(root.get()) != PLIST_DICT)
        return {};
    QVariantMap values;
    QStringList keys = QVFarthel3Preferences::textKeys();
    keys << QVFarthel3Preferences::LogoKey;
    for (const QString &key : std::as_const(keys)) {
        const QByteArray name = key.toLatin1();
        // The node belongs to the root and is freed with it, so it is not freed here and its
        // contents are copied out.
        plist_t node = plist().dictItem(root.get(), name.constData());
        if (!node)
            continue;
        switch (plist().nodeType(node)) {
        case PLIST_STRING: {
            uint64_t length = 0;
            const char *text = plist().stringPointer(node, &length);
            // A coarse limit in bytes, 65536 * 4 = 262144, before the conversion; fromData()
            // applies the exact one in UTF-16 units.
            if (text && length <= uint64_t(QVFarthel3Preferences::MaxTextLength) * 4)
                values.insert(key, QString::fromUtf8(text, qsizetype(length)));
            break;
        }
        case PLIST_UINT: {
            uint64_t number = 0;
            plist().unsignedValue(node, &number);
            // Stored as qulonglong so that fromData() meets it as ULongLong.
            values.insert(key, QVariant::fromValue<qulonglong>(number));
            break;
        }
        case PLIST_DATA: {
            uint64_t length = 0;
            const char *bytes = plist().dataPointer(node, &length);
            if (bytes && length <= uint64_t(QVFarthel3Preferences::MaxFileBytes))
                values.insert(key, QByteArray(bytes, qsizetype(length)));
            break;
        }
        default:
            break;
        }
    }
    return values;
}

} // namespace

QStringList QVFarthel3Preferences::textKeys()
{
    return {CompanyNameKey, AddressKey, EmailKey, PhoneKey, YourNameKey, StartNumberKey};
}

QVariantMap QVFarthel3Preferences::read(const QString &path)
{
    if (path.isEmpty())
        return {};
    const std::optional<QByteArray> data = readRegularFile(path, MaxFileBytes);
    return data ? fromData(*data) : QVariantMap();
}

QVariantMap QVFarthel3Preferences::fromData(const QByteArray &data)
{
    // Repeated for callers who pass bytes directly and so bypass the limit in read().
    if (data.isEmpty() || data.size() > MaxFileBytes)
        return {};
    QVariantMap found;
    // The eight bytes that open a binary property list.
    if (data.startsWith("bplist00")) {
        found = fromBinary(data);
    } else {
        // XML goes through our own strict reader, which never fetches
        // anything and refuses entity declarations.
        const QVariant root = platform::PropertyList::read(data);
        if (root.metaType().id() != QMetaType::QVariantMap)
            return {};
        found = root.toMap();
    }

    // Every value of its own kind, or not at all.
    QVariantMap values;
    for (const QString &key : textKeys()) {
        // A missing key gives an invalid QVariant, which falls to the default case.
        const QVariant value = found.value(key);
        switch (value.metaType().id()) {
        case QMetaType::QString:
            // A longer text is dropped whole, not cut: 65536 units pass, 65537 do not.
            if (value.toString().size() <= MaxTextLength)
                values.insert(key, value.toString());
            break;
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            // Only the start number is a number in some versions.
            if (key == StartNumberKey)
                values.insert(key, value.toString());
            // A start number stored as 1001 becomes "1001"; a number under another key is left
            // out.
            break;
        default:
            break;
        }
    }
    const QVariant logo = found.value(LogoKey);
    // An empty logo counts as none, so a caller that finds the key has bytes to work with.
    if (logo.metaType().id() == QMetaType::QByteArray && !logo.toByteArray().isEmpty())
        values.insert(LogoKey, logo.toByteArray());
    return values;
}
