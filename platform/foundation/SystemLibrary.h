#pragma once

#include <QString>

namespace platform {

// A library of the system the program rarely needs, loaded the first time one
// of its calls is wanted rather than at every launch: by the name the linker
// would have recorded for it (its soname), from where the dynamic loader
// would have found it, and kept loaded for good.
class SystemLibrary {
public:
    explicit SystemLibrary(const char *soname);

    bool isLoaded() const { return m_handle != nullptr; }
    // Why it is not loaded, for an error shown to the user.
    const QString &errorMessage() const { return m_error; }

    // Sets `function` to the library's call of that name; false when the
    // library is not loaded or lacks it.
    template <typename Function>
    bool resolve(const char *name, Function &function) const
    {
        function = reinterpret_cast<Function>(symbol(name));
        return function != nullptr;
    }

private:
    void *symbol(const char *name) const;

    void *m_handle = nullptr;
    QString m_error;
};

} // namespace platform
