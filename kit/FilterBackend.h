#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <utility>

class FilterImage;
class ImageFilter;

// What carries out the named filters: the catalogue's defaults and the
// filtered pictures. The system's own is FilterRenderer; tests put a back end
// of their own in front of it (for as long as a Scope lives) to see what the
// wrappers hand to the filters.
class FilterBackend {
public:
    using Defaults = QList<std::pair<QString, QVariant>>;

    virtual ~FilterBackend() = default;

    // The inputs that have defaults, with their defaults, in order; none for
    // a name the catalogue does not know.
    virtual Defaults defaultsForFilter(const QString &name) const = 0;
    // The "outputImage" of the filter as its inputs are now.
    virtual FilterImage outputImage(const ImageFilter &filter) = 0;

    // The back end in use: the innermost live Scope's, else the renderer.
    static FilterBackend &current();

    // Puts a back end in use until the scope ends (then the one before is
    // used again). Scopes nest; one thread at a time.
    class Scope {
    public:
        explicit Scope(FilterBackend &backend);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        FilterBackend *m_previous;
    };
};
