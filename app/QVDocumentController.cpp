#include "app/QVDocumentController.h"

#include "app/QVDocument.h"
#include "model/QVDocModel.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Resources.h"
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
    // Read meanwhile too: ICU's data for the locale, which the first amounts
    // and dates shown need, and the names in the artwork's folders, where the
    // first window looks for a hundred pictures. The thread is waited for at
    // exit, should the application end first.
    static std::future<void> warmed = std::async(std::launch::async, [] {
        platform::Locale::loadFormattingData();
        platform::Resources::imagePath(QStringLiteral("QVPopUpWindowArrowTop"));
    });
}
