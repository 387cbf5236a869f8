#pragma once

#include <QString>

// The notifications the template entities post on the default centre, with
// the object named by each poster as sender.
class FHTemplateNotifications {
public:
    FHTemplateNotifications() = delete;

    // An element's columns, lines, widths or table style changed (sender: the element).
    static const QString TableViewNeedsReload;
    // A page was added (sender: the page) or removed (sender: the template).
    static const QString PagesTableViewNeedsReload;
    // A thumbnail changed (sender: the template).
    static const QString PreviewImageChange;
    // Every thumbnail of a template must be rendered anew (sender: the template).
    static const QString PreviewAllImagesNeedsUpdate;
    // A template was renamed (sender: the template, or none).
    static const QString NeedsReloadInvoiceStylesMenu;
    // An element's frame, text or look changed on the canvas (sender: the
    // element view, or none).
    static const QString PreviewImageNeedsUpdate;
    // An element view is becoming the selected one (sender: that view).
    static const QString SelectionWillChange;
};
