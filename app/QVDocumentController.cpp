#include "app/QVDocumentController.h"

#include "app/QVDocument.h"
#include "model/QVDocModel.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/UserDefaults.h"

#include <QFileInfo>
#include <future>

QVDocumentController::QVDocumentController(platform::UserDefaults *defaults, QObject *parent)
    : platform::DocumentController([] { return std::make_unique<QVDocument>(); }, defaults, parent)
{
    setDocumentFileTypes({QStringLiteral("qvdb")});
}

QVDocumentController::~QVDocumentController() = default;

void QVDocumentController::prepareLaunch(const QList<QUrl> &opening)
{
    const auto model = [] { return QVDocModel::model(); };
    QList<QUrl> documents = opening;
    if (documents.isEmpty())
        documents = recentDocumentURLsIn(platform::UserDefaults::standardUserDefaults(), 1);
    bool any = false;
    for (const QUrl &url : std::as_const(documents)) {
        if (QFileInfo::exists(url.toLocalFile())) {
            platform::Document::prepareToRead(url, model);
            any = true;
        }
    }
    if (!any && opening.isEmpty())
        platform::Document::prepareUntitled(model);
    // The first amounts and dates shown need ICU's data for the locale: read
    // meanwhile too. The thread is waited for at exit, should the
    // application end first.
    static std::future<void> formats = std::async(std::launch::async, &platform::Locale::loadFormattingData);
}
