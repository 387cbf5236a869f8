#pragma once

#include <QString>

#include "platform/graphics/Image.h"

// The artwork of the scrollers, scroll views and grid pieces, by the names
// the drawing code asks for. A picture in the resources under that name wins;
// for a name without one, a picture drawn here in the same style takes its
// place, made once per name and shared like a named image (flags set on it are
// seen by every user). Other names give what Image::named gives.
class QVDrawnArtwork {
public:
    QVDrawnArtwork() = delete;

    static platform::Image imageNamed(const QString &name);
    // Whether a picture is drawn here for the name (when the resources have none).
    static bool drawsImageNamed(const QString &name);
};
