#pragma once

#include <QVariant>

namespace platform {

// Makes colours, fonts, styled text and images storable in an Archive (as
// "color", "font", "styledText" and "image"; images travel as PNG). The
// graphics types register themselves when they are linked in; calling this
// again does nothing.
class GraphicsArchiveTypes {
public:
    static bool registerAll();

    // The plain archive values of each type and back; the readers validate
    // and answer an invalid QVariant for anything malformed.
    static QVariant colorToPlain(const QVariant &value);
    static QVariant colorFromPlain(const QVariant &plain);
    static QVariant fontToPlain(const QVariant &value);
    static QVariant fontFromPlain(const QVariant &plain);
    static QVariant styledTextToPlain(const QVariant &value);
    static QVariant styledTextFromPlain(const QVariant &plain);
    static QVariant imageToPlain(const QVariant &value);
    static QVariant imageFromPlain(const QVariant &plain);
};

} // namespace platform
