#include "app/QVFarthel3Preferences.h"

#include "platform/foundation/PropertyList.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maxBytes)
        return std::nullopt;
    QByteArray data;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        if (data.size() + n > maxBytes)
            return std::nullopt;
        data.append(buffer.data(), n);
    }
    return data;
}

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};

// A binary property list through libplist; only the wanted keys of the
// top-level dictionary are looked at.
QVariantMap fromBinary(const QByteArray &data)
{
    plist_t raw = nullptr;
    plist_from_bin(data.constData(), uint32_t(data.size()), &raw);
    const std::unique_ptr<void, PlistFree> root(raw);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT)
        return {};
    QVariantMap values;
    QStringList keys = QVFarthel3Preferences::textKeys();
    keys << QVFarthel3Preferences::LogoKey;
    for (const QString &key : std::as_const(keys)) {
        const QByteArray name = key.toLatin1();
        plist_t node = plist_dict_get_item(root.get(), name.constData());
        if (!node)
            continue;
        switch (plist_get_node_type(node)) {
        case PLIST_STRING: {
            uint64_t length = 0;
            const char *text = plist_get_string_ptr(node, &length);
            if (text && length <= uint64_t(QVFarthel3Preferences::MaxTextLength) * 4)
                values.insert(key, QString::fromUtf8(text, qsizetype(length)));
            break;
        }
        case PLIST_UINT: {
            uint64_t number = 0;
            plist_get_uint_val(node, &number);
            values.insert(key, QVariant::fromValue<qulonglong>(number));
            break;
        }
        case PLIST_DATA: {
            uint64_t length = 0;
            const char *bytes = plist_get_data_ptr(node, &length);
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
    if (data.isEmpty() || data.size() > MaxFileBytes)
        return {};
    QVariantMap found;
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
        const QVariant value = found.value(key);
        switch (value.metaType().id()) {
        case QMetaType::QString:
            if (value.toString().size() <= MaxTextLength)
                values.insert(key, value.toString());
            break;
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            // Only the start number is a number in some versions.
            if (key == StartNumberKey)
                values.insert(key, value.toString());
            break;
        default:
            break;
        }
    }
    const QVariant logo = found.value(LogoKey);
    if (logo.metaType().id() == QMetaType::QByteArray && !logo.toByteArray().isEmpty())
        values.insert(LogoKey, logo.toByteArray());
    return values;
}
