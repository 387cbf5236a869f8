#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace platform {
class View;
}

// Builds in code the controls that interface files placed on the other
// platform: the sheet and welcome buttons, the check box, the Myriad Pro
// fields, the fill and background views, the rounded content view and the
// cells. Each class is made through its own constructor; the factory then
// gives it what the interface file gave (frame, autoresizing, tag, title,
// font size, image) and, once every control of the load is made, sends each
// its awakeFromNib in load order, as loading an interface file does.
class ZVControlFactory {
public:
    ZVControlFactory() = delete;

    struct Description {
        QString className;
        QRectF frame;
        unsigned autoresizingMask = 0;
        int tag = 0;
        // A button's title or a field's text.
        QString title;
        // A field's point size in the interface file (0: the class's own font).
        double fontSize = 0;
        // The button's icon or the image view's image, by resource name.
        QString imageName;
        // The index of an earlier description whose view holds this one; -1
        // for the superview the load is given.
        int parent = -1;
    };

    // The class names the factory builds.
    static QStringList classNames();
    static bool buildsClass(const QString &className);

    // Makes the controls in order inside the superview (which owns them),
    // then awakes them in the same order. The result has one entry per
    // description, null for a class the factory does not build (and for
    // anything placed inside it).
    static QList<platform::View *> load(const QList<Description> &descriptions, platform::View *superview);
};
