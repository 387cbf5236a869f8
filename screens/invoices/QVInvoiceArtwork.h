#pragma once

#include <QString>

#include "platform/graphics/Image.h"

// The pictures of the invoices screen's table, title bar and grid by the
// names its views ask for. A picture in the resources under that name wins;
// for the table's header pieces, its row icon and the table and grid
// symbols, a picture drawn here takes the place of a missing one, made once
// per name and shared like a named image. Other names give what
// Image::named gives.
class QVInvoiceArtwork {
public:
    QVInvoiceArtwork() = delete;

    static platform::Image imageNamed(const QString &name);
    // Whether a picture is drawn here for the name (when the resources have none).
    static bool drawsImageNamed(const QString &name);
};
