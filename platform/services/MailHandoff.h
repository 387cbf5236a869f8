#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// Hands a new message with an attachment to the user's mail program through
// xdg-email. The program gets an argument vector, never a command line: no
// shell and no script of ours sees the values.
//
// xdg-email itself is less careful: for Thunderbird it decodes the values and
// rebuilds the message as one text of fields (to='…',subject=…,attachment='…'),
// where an apostrophe or a comma in a value ends it and starts a field of the
// sender's choosing, and a backslash is read as an escape. Encoding does not
// help, since it is undone first. So none of those characters reaches a value:
// they are dropped from the subject and the recipient's name (double quotes
// too, which the name would otherwise need escaped), a recipient address that
// holds one is left out, and an attachment path that holds one is refused.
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
        // Text put into the message, lines kept; the characters that would
        // end its value go as they do from the subject.
        QString body = {};
    };

    // How long openMessage waits for xdg-email to answer.
    static constexpr int DefaultWaitMilliseconds = 5000;

    // Runs xdg-email for the message and waits for its answer: true when it
    // handed the message over (it ended with status 0), or when it is still
    // running after `waitMilliseconds` (some mail programs, Thunderbird when
    // not yet open, keep it until they close; it was found and has the
    // message). False when xdg-email cannot be found or started, when it ends
    // with another status (no mail program took the message), or when the
    // attachment is missing or its path cannot be handed over intact.
    //
    // While it waits on the main thread, the application keeps handling
    // everything but user input, so its windows stay painted.
    static bool openMessage(const Message &message, int waitMilliseconds = DefaultWaitMilliseconds);

    // The arguments xdg-email gets for the message.
    static QStringList arguments(const Message &message);
    // The recipient as passed ("Name" <address>, or the address alone), or a
    // null text when it must be left out.
    static QString recipient(const QString &name, const QString &address);
};

} // namespace platform
