#pragma once

#include "platform/graphics/Image.h"

// The picture that follows the mouse when several rows of a table are
// dragged: a sheet of paper with a rounded blue badge at its lower right
// corner that gives the number of dragged items in white bold type.
class QVDragImage {
public:
    QVDragImage() = default;

    // The picture for the count (any number, 0 and negatives included). It is
    // composed with y growing upwards from its lower left corner.
    static platform::Image createDragImage(qint64 count);
};
