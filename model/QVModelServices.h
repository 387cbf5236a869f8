#pragma once

#include <functional>

namespace platform {
class Context;
}

class QVDocumentService;
class QVTimersPoolService;

// Where the entities find their neighbours: the document of a context and the
// timers pool. The application shell installs them at start-up; until then
// (and in tools and tests that install nothing) a context has no document and
// there is no timers pool, and the entities skip what needs them.
class QVModelServices {
public:
    QVModelServices() = delete;

    using DocumentLookup = std::function<QVDocumentService *(platform::Context *context)>;

    // The lookup follows the context's parents to the root and answers the
    // open document whose main context that is, or null. Each setter returns
    // what it replaces, so that whoever stands in for a while (a tool, a
    // test) can put the shell's back.
    static DocumentLookup setDocumentLookup(DocumentLookup lookup);
    static QVDocumentService *documentByContext(platform::Context *context);

    static QVTimersPoolService *setTimersPool(QVTimersPoolService *pool);
    static QVTimersPoolService *timersPool();
};
