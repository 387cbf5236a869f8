#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// Hands a new message with an attachment to the user's mail program through
// xdg-email. The program gets an argument vector, never a command line: no
// shell and no script sees the values, so quotes, slashes or dollar signs in
// a client's name, a number or a path arrive as they are.
//
// A recipient that could be taken for an option or a raw mail link (it begins
// with "-" or "mailto:"), that holds control characters, or that is not an
// address at all is left out; the message then opens without a recipient.
class MailHandoff {
public:
    MailHandoff() = delete;

    struct Message {
        QString subject;
        // The file to attach: an absolute path of an existing file.
        QString attachmentPath;
        QString recipientName;
        QString recipientAddress;
    };

    // Starts xdg-email for the message. True when the program started; false
    // when it cannot be found or started, or the attachment is missing.
    static bool openMessage(const Message &message);

    // The arguments xdg-email gets for the message.
    static QStringList arguments(const Message &message);
    // The recipient as passed ("Name" <address>, or the address alone), or a
    // null text when it must be left out.
    static QString recipient(const QString &name, const QString &address);
};

} // namespace platform
