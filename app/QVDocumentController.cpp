#include "app/QVDocumentController.h"

#include "app/QVDocument.h"
#include "model/QVDocModel.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/Resources.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/StorePreparation.h"

#include <QFileInfo>
#include <future>

QVDocumentController::QVDocumentController(platform::UserDefaults *defaults, QObject *parent)
    : platform::DocumentController([] { return std::make_unique<QVDocument>(); }, defaults, parent)
{
    setDocumentFileTypes({QStringLiteral("qvdb")});
}

QVDocumentController::~QVDocumentController() = default;

namespace {

// The thread that reads what the first window needs; it asks the application
// object where the artwork is, so it ends before that object does.
std::future<void> &launchWarmUp()
{
    static std::future<void> warmUp;
    return warmUp;
}

} // namespace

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
    // first window looks for a hundred pictures.
    if (!launchWarmUp().valid()) {
        launchWarmUp() = std::async(std::launch::async, [] {
            platform::Locale::loadFormattingData();
            platform::Resources::imagePath(QStringLiteral("QVPopUpWindowArrowTop"));
        });
    }
}

void QVDocumentController::endLaunchPreparation()
{
    if (launchWarmUp().valid())
        launchWarmUp().wait();
    platform::StorePreparation::discardAll();
}
