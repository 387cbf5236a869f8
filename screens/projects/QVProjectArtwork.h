#pragma once

#include <QString>

#include "platform/graphics/Image.h"

// The pictures of the projects screen by the names its views ask for: the
// folders and their overdue ribbon, the tile highlight, the status bulbs, the
// overdue stamp, the paper edge, the table's header pieces and row icon, the
// history clock and the table/grid symbols. A picture in the resources under
// that name wins; for a name without one, a picture drawn here takes its
// place, made once per name and shared. Other names give what Image::named
// gives.
class QVProjectArtwork {
public:
    QVProjectArtwork() = delete;

    static platform::Image imageNamed(const QString &name);
    // Whether a picture is drawn here for the name (when the resources have none).
    static bool drawsImageNamed(const QString &name);
};
