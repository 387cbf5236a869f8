#include "screens/invoices/QVInvoicesController.h"

#include "model/QVDatabase.h"
#include "model/QVInvoice.h"
#include "model/QVRecurringInvoice.h"
#include "platform/ui/View.h"

// The screen's views and state while the screen is being built.
class QVInvoicesController::Views {
public:
    QVInvoice *selected = nullptr;
    QVariantMap state;
};

QVInvoicesController::QVInvoicesController(QObject *parent) : QVController(parent), m_views(std::make_unique<Views>())
{
    setView(new platform::View(QRectF(0, 0, 600, 400)));
}

QVInvoicesController::~QVInvoicesController() = default;

QVInvoicesController *QVInvoicesController::controllerWithNib()
{
    return new QVInvoicesController();
}

platform::TabView *QVInvoicesController::tabView() const
{
    return nullptr;
}

QVInvoiceTitleView *QVInvoicesController::title() const
{
    return nullptr;
}

QVInvoiceGridView *QVInvoicesController::gridView() const
{
    return nullptr;
}

QVInvoiceTableView *QVInvoicesController::tableView() const
{
    return nullptr;
}

QVInvoiceView *QVInvoicesController::infoView() const
{
    return nullptr;
}

QVInvoiceInfoTopView *QVInvoicesController::topView() const
{
    return nullptr;
}

QVInvoiceInfoContainerView *QVInvoicesController::infoContainer() const
{
    return nullptr;
}

QVItemListHeaderView *QVInvoicesController::header() const
{
    return nullptr;
}

platform::Menu *QVInvoicesController::rightClickMenu() const
{
    return nullptr;
}

QVConfirmWindow *QVInvoicesController::confirmWindow() const
{
    return nullptr;
}

platform::Window *QVInvoicesController::addPaymentWindow() const
{
    return nullptr;
}

void QVInvoicesController::setProject(QVProject *)
{
}

void QVInvoicesController::setClient(QVClient *)
{
}

void QVInvoicesController::setFilter(qint64)
{
}

QList<QVInvoice *> QVInvoicesController::invoicesForList(bool, bool)
{
    return {};
}

void QVInvoicesController::reload()
{
}

void QVInvoicesController::clean()
{
    m_views->selected = nullptr;
}

void QVInvoicesController::cacheReload()
{
}

void QVInvoicesController::invoiceValidationCheck()
{
}

void QVInvoicesController::updateButtons()
{
}

void QVInvoicesController::archiveInvoices(const QList<QVInvoice *> &)
{
}

void QVInvoicesController::unarchiveInvoices(const QList<QVInvoice *> &)
{
}

QVInvoice *QVInvoicesController::selectedInvoice() const
{
    return m_views->selected;
}

void QVInvoicesController::setSelectedInvoice(QVInvoice *invoice)
{
    m_views->selected = invoice;
}

std::optional<QList<QVInvoice *>> QVInvoicesController::selectedInvoices() const
{
    return {};
}

void QVInvoicesController::selectInvoices(const QList<QVInvoice *> &)
{
}

QVariantList QVInvoicesController::selectedInfoItems() const
{
    return {};
}

void QVInvoicesController::saveSelection()
{
}

void QVInvoicesController::loadSelection()
{
}

void QVInvoicesController::collapseInfoTopView()
{
}

void QVInvoicesController::expandInfoTopView()
{
}

void QVInvoicesController::infoClicked(QObject *)
{
}

void QVInvoicesController::editClicked(QObject *)
{
}

void QVInvoicesController::addClicked(QObject *)
{
}

void QVInvoicesController::payClicked(QObject *)
{
}

void QVInvoicesController::printClicked(QObject *)
{
}

void QVInvoicesController::sendClicked(QObject *)
{
}

void QVInvoicesController::previewClicked(QObject *)
{
}

void QVInvoicesController::invoiceBackClicked(QObject *)
{
}

void QVInvoicesController::tableBackClicked(QObject *)
{
}

void QVInvoicesController::gridBackClicked(QObject *)
{
}

void QVInvoicesController::backClicked(QObject *)
{
}

void QVInvoicesController::previousClicked(QObject *)
{
}

void QVInvoicesController::nextClicked(QObject *)
{
}

void QVInvoicesController::switchIn()
{
}

void QVInvoicesController::switchOut()
{
}

void QVInvoicesController::switchToGridView()
{
}

void QVInvoicesController::switchToTableView()
{
}

void QVInvoicesController::switchToInvoiceInfoView(QVInvoice *)
{
}

bool QVInvoicesController::isInInvoicesGridView() const
{
    return false;
}

bool QVInvoicesController::isInInvoicesTableView() const
{
    return false;
}

bool QVInvoicesController::isInInvoicesInfoView() const
{
    return false;
}

bool QVInvoicesController::isInTemplateEditor() const
{
    return false;
}

qint64 QVInvoicesController::selectedInvoicesTab() const
{
    return 0;
}

QVInvoice *QVInvoicesController::openInvoice() const
{
    return nullptr;
}

void QVInvoicesController::styleClicked(QObject *)
{
}

void QVInvoicesController::templateClicked(platform::ManagedObject *)
{
}

void QVInvoicesController::editorClicked(QObject *)
{
}

void QVInvoicesController::switchToTemplateEditor()
{
}

void QVInvoicesController::goBackFromTemplateEditor()
{
}

void QVInvoicesController::textBoxClicked(QObject *)
{
}

void QVInvoicesController::shapesClicked(QObject *)
{
}

void QVInvoicesController::lineClicked(QObject *)
{
}

void QVInvoicesController::rectangleClicked(QObject *)
{
}

void QVInvoicesController::roundedRectangleClicked(QObject *)
{
}

void QVInvoicesController::circleClicked(QObject *)
{
}

void QVInvoicesController::colorsClicked(QObject *)
{
}

void QVInvoicesController::fontsClicked(QObject *)
{
}

void QVInvoicesController::duplicateClicked(QObject *)
{
}

platform::ManagedObject *QVInvoicesController::templateInEditor() const
{
    return nullptr;
}

void QVInvoicesController::cut(QObject *)
{
}

void QVInvoicesController::copy(QObject *)
{
}

void QVInvoicesController::paste(QObject *)
{
}

void QVInvoicesController::delete_(QObject *)
{
}

void QVInvoicesController::confirmWindowAction(QObject *)
{
}

void QVInvoicesController::doDelete(QObject *)
{
}

void QVInvoicesController::doRestore(QObject *)
{
}

void QVInvoicesController::selectAll(QObject *)
{
}

void QVInvoicesController::actionNewInvoice(QObject *)
{
}

void QVInvoicesController::actionEdit(QObject *)
{
}

void QVInvoicesController::actionRemove(QObject *)
{
}

void QVInvoicesController::actionDuplicate(QObject *)
{
}

void QVInvoicesController::actionAddToInventory(QObject *)
{
}

void QVInvoicesController::actionStatusDraft(QObject *)
{
}

void QVInvoicesController::actionStatusSent(QObject *)
{
}

void QVInvoicesController::actionStatusPaid(QObject *)
{
}

void QVInvoicesController::actionSend(QObject *)
{
}

void QVInvoicesController::actionPrint(QObject *)
{
    printInvoice(m_views->selected);
}

void QVInvoicesController::actionAddPayment(QObject *)
{
}

void QVInvoicesController::actionArchive(QObject *)
{
}

void QVInvoicesController::actionUnarchive(QObject *)
{
}

void QVInvoicesController::actionTemplateEditor(QObject *)
{
}

void QVInvoicesController::makeRecurring(QObject *)
{
}

void QVInvoicesController::actionMakeRecurring(QObject *)
{
}

void QVInvoicesController::windowShouldClose(QObject *)
{
}

bool QVInvoicesController::validateMenuItem(platform::MenuItem *)
{
    return true;
}

QByteArray QVInvoicesController::pasteboardDataFromSelectedInvoices() const
{
    return {};
}

QByteArray QVInvoicesController::pasteboardDataFromSelectedInvoiceItems() const
{
    return {};
}

QByteArray QVInvoicesController::dragPasteboardData() const
{
    return {};
}

QList<QVInvoice *> QVInvoicesController::addInvoicesFromAnotherDocumentFromData(const QByteArray &)
{
    return {};
}

QList<QVItem *> QVInvoicesController::addItemToInvoice(QVInvoice *, const QByteArray &)
{
    return {};
}

QList<QVItem *> QVInvoicesController::addInventoryItemsToInvoice(QVInvoice *, const QByteArray &)
{
    return {};
}

bool QVInvoicesController::assignClientToInvoice(QVInvoice *, const QByteArray &)
{
    return false;
}

QList<QVInvoice *> QVInvoicesController::createInvoiceFromRecurringData(const QByteArray &data)
{
    QList<QVInvoice *> invoices;
    QVDatabase *db = database();
    const std::optional<QList<QVariantMap>> dictionaries = copyDictionariesFromData(data);
    if (!db || !dictionaries)
        return invoices;
    for (const QVariantMap &dictionary : *dictionaries) {
        if (QVInvoice *invoice = db->createInvoiceFromRecurringCopyDictionary(dictionary))
            invoices.append(invoice);
    }
    return invoices;
}

void QVInvoicesController::encodeRestorableStateWithCoder(QVariantMap &coder) const
{
    if (!m_views->state.isEmpty())
        coder.insert(QStringLiteral("QVInvoicesController"), m_views->state);
}

void QVInvoicesController::restoreStateWithCoder(const QVariantMap &coder)
{
    const auto entry = coder.constFind(QStringLiteral("QVInvoicesController"));
    if (entry != coder.constEnd())
        m_views->state = entry->toMap();
}
