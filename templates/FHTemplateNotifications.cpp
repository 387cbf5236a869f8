/*
 * Defines the notification names, which posters and observers should take from these constants,
 * since a text that differs in one letter or in case is another name.
 */
#include "templates/FHTemplateNotifications.h"

const QString FHTemplateNotifications::TableViewNeedsReload = QStringLiteral("FH_INVOICE_TEMPLATE_TABLEVIEW_NEEDS_RELOAD");
const QString FHTemplateNotifications::PagesTableViewNeedsReload = QStringLiteral("FH_INVOICE_PAGES_TABLEVIEW_NEEDS_RELOAD");
const QString FHTemplateNotifications::PreviewImageChange = QStringLiteral("FH_INVOICE_PREVIEW_IMAGE_CHANGE_NOTIFICATION");
const QString FHTemplateNotifications::PreviewAllImagesNeedsUpdate =
    QStringLiteral("FH_INVOICE_PREVIEW_ALL_IMAGES_NEEDS_UPDATE");
// This text does not begin with "FH_INVOICE_" like the others, so a search for that prefix misses
// it.
const QString FHTemplateNotifications::NeedsReloadInvoiceStylesMenu =
    QStringLiteral("FHNotification_Needs_Reload_Invoice_Styles_menu");
const QString FHTemplateNotifications::PreviewImageNeedsUpdate = QStringLiteral("FH_INVOICE_PREVIEW_IMAGE_NEEDS_UPDATE");
const QString FHTemplateNotifications::SelectionWillChange = QStringLiteral("FH_INVOICE_TEMPLATE_SELECTION_WILL_CHANGE");
