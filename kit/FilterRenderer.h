#pragma once

#include "kit/FilterBackend.h"

#include <QStringList>

// The system's own back end for the image filters: a catalogue of the named
// filters with their defaults, each carried out by pixel code of ours on the
// CPU. An unknown name gives a missing picture.
class FilterRenderer : public FilterBackend {
public:
    static FilterRenderer &shared();

    Defaults defaultsForFilter(const QString &name) const override;
    FilterImage outputImage(const ImageFilter &filter) override;

    // Every name the catalogue knows.
    static QStringList filterNames();
};
