#pragma once

// A folder of vCard files of the kinds other programs write: folded lines,
// escapes, a 2.1 card in quoted-printable, a base64 photo, two e-mails, an
// address without a city, a company card, a group card and categories.

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>

namespace vcardfixtures {

inline QByteArray pngPhoto()
{
    QImage image(8, 6, QImage::Format_ARGB32);
    image.fill(QColor(200, 40, 40));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Anna Berg: folded lines, escapes, a photo, two e-mails, category "Friends".
inline QByteArray annaBerg()
{
    return "BEGIN:VCARD\r\n"
           "VERSION:3.0\r\n"
           "UID:anna-berg\r\n"
           "N:Berg;Anna;;;\r\n"
           "FN:Anna Berg\r\n"
           "NOTE:A long note that goes on and on and is folded over two li\r\n"
           " nes of the file\r\n"
           "ORG:Berg\\, Hansen & Co\\;Nord;Design\r\n"
           "EMAIL;TYPE=INTERNET:anna@example.com\r\n"
           "EMAIL;TYPE=INTERNET:anna.berg@example.org\r\n"
           "TEL;TYPE=CELL:+46 70 123 45\r\n"
           " 67\r\n"
           "ADR;TYPE=HOME:;;Storgatan 1\\, 2 tr;Stockholm;;111 22;Sweden\r\n"
           "CATEGORIES:Friends,Work\\,Past\r\n"
           "PHOTO;ENCODING=b;TYPE=PNG:"
        + pngPhoto().toBase64().insert(20, "\r\n ") + "\r\n"
                                                       "END:VCARD\r\n";
}

// Joanne Li: vCard 2.1 with quoted-printable, an address without a city.
inline QByteArray joanneLi()
{
    return "BEGIN:VCARD\r\n"
           "VERSION:2.1\r\n"
           "UID:joanne-li\r\n"
           "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Li;Jo=C3=A1nne;;;\r\n"
           "ADR;WORK;ENCODING=QUOTED-PRINTABLE:;;Long Street 5=0D=0ABack=\r\n"
           " House;;;4000;South Africa\r\n"
           "TEL;WORK:021 555 0100\r\n"
           "CATEGORIES:Work\r\n"
           "END:VCARD\r\n";
}

// Northwind: a company card with an organization, no e-mail.
inline QByteArray northwind()
{
    return "BEGIN:VCARD\r\n"
           "VERSION:4.0\r\n"
           "UID:urn:uuid:northwind\r\n"
           "KIND:org\r\n"
           "N:Olsen;Per;;;\r\n"
           "FN:Northwind Traders\r\n"
           "ORG:Northwind Traders\r\n"
           "ADR:;;Kai 3;Oslo;;0150;Norway\r\n"
           "END:VCARD\r\n";
}

// A company card without an organization: listed under its full name.
inline QByteArray nameless()
{
    return "BEGIN:VCARD\r\n"
           "VERSION:3.0\r\n"
           "UID:zed-company\r\n"
           "N:Zed;Zoe;;;\r\n"
           "X-ABShowAs:COMPANY\r\n"
           "END:VCARD\r\n";
}

// A crafted card: shell and SQL characters in the names, a linked photo.
inline QByteArray crafted()
{
    return "BEGIN:VCARD\r\n"
           "VERSION:3.0\r\n"
           "UID:crafted\r\n"
           "N:O'Brien\"\\; rm -rf ~;$(reboot) `id`;;;\r\n"
           "PHOTO;VALUE=uri:http://example.invalid/photo.png\r\n"
           "ADR:;;'\\; DROP TABLE ZCLIENT\\; --;|cat /etc/passwd;;;;\r\n"
           "END:VCARD\r\n";
}

// A group card naming Anna and Northwind.
inline QByteArray groupCard()
{
    return "BEGIN:VCARD\r\n"
           "VERSION:4.0\r\n"
           "UID:group-1\r\n"
           "KIND:group\r\n"
           "FN:Clients 2026\r\n"
           "MEMBER:urn:uuid:anna-berg\r\n"
           "MEMBER:urn:uuid:urn:uuid:northwind\r\n"
           "MEMBER:northwind\r\n"
           "END:VCARD\r\n";
}

// Writes the set into the folder; answers whether every file was written.
inline bool writeAll(const QString &folder)
{
    QDir().mkpath(folder);
    const QList<QPair<QString, QByteArray>> files = {
        {QStringLiteral("anna.vcf"), annaBerg()},
        {QStringLiteral("joanne.vcf"), joanneLi()},
        {QStringLiteral("companies.vcf"), northwind() + nameless()},
        {QStringLiteral("crafted.vcard"), crafted()},
        {QStringLiteral("groups.vcf"), groupCard()},
        {QStringLiteral("notes.txt"), annaBerg()},
    };
    for (const auto &file : files) {
        QFile out(QDir(folder).filePath(file.first));
        if (!out.open(QIODevice::WriteOnly) || out.write(file.second) != file.second.size())
            return false;
    }
    return true;
}

} // namespace vcardfixtures
