#pragma once

#include "platform/foundation/Date.h"
#include "screens/invoices/QVInvoiceAddPaymentWindow.h"
#include "screens/invoices/QVInvoiceScreenController.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <array>
#include <memory>
#include <optional>

class QVClient;
class QVInvoice;
class QVInvoiceGridView;
class QVInvoiceInfoContainerView;
class QVInvoiceInfoTopView;
class QVInvoiceTableView;
class QVInvoiceTitleView;
class QVInvoiceEditorView;
class QVInvoiceView;
class QVItem;
class QVItemListHeaderView;
class QVProject;
class QVConfirmWindow;
class QVTemplatePreview;

namespace platform {
class Context;
class ManagedObject;
class MenuItem;
} // namespace platform

// The drag types of the invoices screen; each value is its own name.
inline const QString QVPasteboardInvoiceDragType = QStringLiteral("QVPasteboardInvoiceDragType");
inline const QString QVPasteboardInvoiceItemsDragType = QStringLiteral("QVPasteboardInvoiceItemsDragType");

// The status filter of the invoice lists.
enum QVInvoiceFilter : qint64 {
    QVInvoiceFilterAll = 1,
    QVInvoiceFilterDraft = 2,
    QVInvoiceFilterSent = 3,
    QVInvoiceFilterPaid = 4,
    QVInvoiceFilterOverdue = 5,
};

// The four tabs of the screen, as window restoration numbers them.
enum QVInvoicesTab : qint64 {
    QVInvoicesTabGrid = 0,
    QVInvoicesTabTable = 1,
    QVInvoicesTabInfo = 2,
    QVInvoicesTabTemplateEditor = 3,
};

// The invoices screen of a document window: the grid of invoice cards or
// the table of invoices, one open invoice in its info tab, and the template
// editor. It decides which invoices the lists show (a status filter, and the
// project or client whose invoices they are), writes the screen's title bar,
// wires the bottom bar's shared buttons while it is current and carries the
// invoice commands: create, send, print, preview, pay, archive, status,
// templates, cut, copy, paste, delete and drops.
//
// The lists are fetched afresh on every reload; the screen keeps no copy of
// them. While its document is locked every command does nothing.
class QVInvoicesController : public QVInvoiceScreenController {
    Q_OBJECT
public:
    // The types the edit commands put on the clipboard.
    static QString invoiceCopyType() { return QStringLiteral("InvoiceCopy"); }
    static QString invoiceItemCopyType() { return QStringLiteral("InvoiceItemCopy"); }

    static QVInvoicesController *controllerWithNib();
    ~QVInvoicesController() override;

    // ---- The screen's views ----------------------------------------------------
    // Null while a view of that kind is not made.
    QVInvoiceTitleView *title() const;
    QVInvoiceGridView *gridView() const;
    QVInvoiceTableView *tableView() const;
    // The open invoice's page and its parts, made when first asked for.
    QVInvoiceEditorView *editorPage() const;
    QVInvoiceView *infoView() const override;
    QVInvoiceInfoTopView *topView() const;
    // The question asked before invoices of a project are deleted.
    QVConfirmWindow *confirmWindow() const;
    // The screen's Add Payment window; null until the screen has a document.
    // Made when first asked for.
    QVInvoiceAddPaymentWindow *addPaymentWindow() const;
    QVInvoiceAddPaymentWindow *addPaymentWindowIfMade() const;
    // The strip of template covers the bottom bar shows in the template
    // editor tab; null until the screen has a document.
    QVTemplatePreview *templatePreview() const;

    // ---- Owner and status filter ---------------------------------------------
    QVProject *project() const { return m_project; }
    QVClient *client() const { return m_client; }
    // Shows the project's (or, for null, every) invoices with the filter
    // remembered for that kind of list; the client is cleared.
    void setProject(QVProject *project);
    void setClient(QVClient *client);
    qint64 filter() const { return m_filter; }
    // Remembers the filter for the kind of list shown and reloads when the
    // screen is current.
    void setFilter(qint64 filter);
    qint64 defaultFilter() const { return m_defaultFilter; }
    void setDefaultFilter(qint64 filter) { m_defaultFilter = filter; }
    qint64 projectFilter() const { return m_projectFilter; }
    void setProjectFilter(qint64 filter) { m_projectFilter = filter; }
    qint64 clientFilter() const { return m_clientFilter; }
    void setClientFilter(qint64 filter) { m_clientFilter = filter; }

    // The live and archived invoices a list shows for the owner and filter
    // (before the list's own search); the table and the grid differ only for
    // Paid (store order) and Overdue (no archive in the table).
    QList<QVInvoice *> invoicesForList(bool archived, bool forTable);
    // Whether the list on show is every invoice (no owner, no status
    // filter), and in which kind of list (true: the table): the file read
    // again fetches that list ahead (fetchEveryInvoice) on the thread that
    // reads it, and the screen takes it (takeListsRead).
    std::optional<bool> everyInvoiceListShown() const;
    static QList<QVInvoice *> fetchEveryInvoice(platform::Context *context, bool archived);
    // The values the grid shows of a list, made ahead with it (and summed
    // there in the header's figures).
    static QVariantList gridValuesOf(const QList<QVInvoice *> &invoices);
    // The lists of every invoice fetched ahead from `context` when its
    // change serial was `changeSerial`: the next reload takes them rather
    // than fetching them itself, as long as nothing changed since; the
    // grid takes the values made of them, where made.
    void takeListsRead(platform::Context *context, quint64 changeSerial, bool forTable, const QList<QVInvoice *> &live,
                       const QList<QVInvoice *> &archived, const QVariantList &liveValues = {},
                       const QVariantList &archivedValues = {});

    // ---- Reload, cache, buttons ----------------------------------------------
    void reload() override;
    void clean() override;
    void invoiceValidationCheck();
    // Pay, Print, Send and Preview are enabled with exactly one selected or
    // open invoice.
    void updateButtons() override;
    void archiveInvoices(const QList<QVInvoice *> &invoices);
    void unarchiveInvoices(const QList<QVInvoice *> &invoices);

    // ---- Selection -------------------------------------------------------------
    // The one selected invoice of the tab shown (the open one in the info
    // tab); null when none or several, and in the template editor.
    QVInvoice *selectedInvoice() const;
    // Selects only this invoice in the list shown (listing it first when it
    // is not), or opens it when the info tab is shown; null clears the
    // selection.
    void setSelectedInvoice(QVInvoice *invoice);
    // The selected invoices; none (nullopt) in the template editor.
    std::optional<QList<QVInvoice *>> selectedInvoices() const;
    void selectInvoices(const QList<QVInvoice *> &invoices);
    void saveSelection();
    void loadSelection();

    // ---- Header of the open invoice -------------------------------------------
    void editClicked(QObject *sender);

    // ---- Status bar commands ---------------------------------------------------
    void addClicked(QObject *sender);
    void payClicked(QObject *sender);
    void printClicked(QObject *sender);
    void sendClicked(QObject *sender);
    void previewClicked(QObject *sender);
    void invoiceBackClicked(QObject *sender) override;
    void tableBackClicked(QObject *sender) override;
    void gridBackClicked(QObject *sender) override;
    void backClicked(QObject *sender);

    // ---- Modes -------------------------------------------------------------------
    void switchIn() override;
    void switchOut() override;
    void switchToInvoiceInfoView(QVInvoice *invoice);
    qint64 selectedInvoicesTab() const;
    // The invoice open in the info tab (also while another tab shows).
    QVInvoice *openInvoice() const;

    // ---- Templates ---------------------------------------------------------------
    void styleClicked(QObject *sender);
    // A row of the style pop-up: every selected invoice gets its template.
    void templateClicked(QObject *row);
    void editorClicked(QObject *sender);
    void switchToTemplateEditor();
    void goBackFromTemplateEditor();
    // The template the editor tab shows (the first selected of the editor's
    // list); null when none.
    platform::ManagedObject *templateInEditor() const;

    // ---- Edit commands -----------------------------------------------------------
    void copy(QObject *sender) override;
    void paste(QObject *sender) override;
    // Copy and paste, except that duplicated invoices are new ones: each takes
    // the next invoice number and starts as a draft, so no two share a number.
    void actionDuplicate(QObject *sender);
    // "delete:": the selected item rows in the info tab, else the selected
    // invoices (asking first when one of them belongs to a project).
    void delete_(QObject *sender) override;
    void confirmWindowAction(QObject *sender);
    void doDelete(QObject *sender);
    void doRestore(QObject *sender);

    // ---- Action menu ---------------------------------------------------------------
    void actionNewInvoice(QObject *sender);
    void actionEdit(QObject *sender);
    void actionAddToInventory(QObject *sender);
    void actionStatusDraft(QObject *sender);
    void actionStatusSent(QObject *sender);
    void actionStatusPaid(QObject *sender);
    void actionSend(QObject *sender);
    void actionPrint(QObject *sender);
    void actionAddPayment(QObject *sender);
    void actionArchive(QObject *sender);
    void actionUnarchive(QObject *sender);
    void actionTemplateEditor(QObject *sender);
    void makeRecurring(QObject *sender);
    void actionMakeRecurring(QObject *sender);
    void windowShouldClose(QObject *sender);
    bool validateMenuItem(platform::MenuItem *item) override;

    // ---- Drag data and drop importers ----------------------------------------------
    // The archive of the copy dictionaries of the selected invoices.
    QByteArray pasteboardDataFromSelectedInvoices() const override;
    // The importers take data from any program: a link resolves only inside
    // this document, and data that holds no list changes nothing. Each
    // answers what it made (or whether it changed anything), so that a drop
    // that built nothing reports no success. None opens an undo group.
    QList<QVInvoice *> addInvoicesFromAnotherDocumentFromData(const QByteArray &data);
    QList<QVItem *> addItemToInvoice(QVInvoice *invoice, const QByteArray &data);
    QList<QVItem *> addInventoryItemsToInvoice(QVInvoice *invoice, const QByteArray &data);
    bool assignClientToInvoice(QVInvoice *invoice, const QByteArray &data);
    // Dropped recurring invoices: one ordinary invoice with a fresh number per
    // recurring invoice; the new invoices (none for data that holds no list).
    QList<QVInvoice *> createInvoiceFromRecurringData(const QByteArray &data);

    // ---- Window restoration ----------------------------------------------------------
    void encodeRestorableStateWithCoder(QVariantMap &coder) const override;
    void restoreStateWithCoder(const QVariantMap &coder) override;

protected:
    // While its document is locked every command does nothing.
    bool isLocked() const override;
    void showList(bool grid) override;
    // The parts made for the document: the Add Payment window and the
    // template strip.
    void ensureDocumentParts() override;
    QVTemplatePreview *templateStripForBar() override;
    void stepInvoice(int step) override;
    qsizetype templateToReselect(qsizetype index, qsizetype count) const override;
    // The page behind the editor, unless its invoice has gone.
    void reloadBehindTemplateEditor() override;

private:
    explicit QVInvoicesController(QObject *parent = nullptr);

    class Views;
    void pasteFromClipboard(bool asNewInvoices);
    void makeNewInvoice(QVInvoice *invoice);
    // Whether the fetched list (of archived invoices, or of live ones) is
    // still the list on show would fetch: fetched for the same owner,
    // filter and day, and nothing changed since that can move an invoice
    // into, out of or about the list.
    bool fetchedListHolds(bool archived) const;
    // Lists pasted invoices in place in the fetched lists that held before
    // the paste (`held`, live then archived): the next reload takes them
    // without fetching and sorting every invoice again. The others are
    // fetched afresh.
    void listPastedInvoices(const QList<QVInvoice *> &pasted, const std::array<bool, 2> &held);
    // The screen's commands, for the main menu and for the lists' right clicks.
    std::unique_ptr<platform::Menu> makeActionMenu();
    void registerResponderActions();
    void reloadList(bool grid);
    QList<QVInvoice *> fetchInvoicesForList(bool archived, bool forTable, platform::ManagedObject *owner);
    // The invoices of a list as store values, made once per fetched list.
    QVariantList fetchedValues(bool archived, const QList<QVInvoice *> &invoices);
    // False when the open invoice was gone and the screen went back.
    bool reloadInfoTab();
    void setCenterViewsForReload();
    void setInfoInvoice(QVInvoice *invoice);
    void reloadInfoList();
    QList<QVInvoice *> invoiceSequence();
    void setStatusOfSelected(qint64 status);
    void setArchivedOfSelected(bool archived);
    void deleteInvoices(bool keepProjectItems);
    void hideTemplatePanels();

    std::unique_ptr<Views> m_views;
    qint64 m_filter = QVInvoiceFilterAll;
    qint64 m_defaultFilter = QVInvoiceFilterAll;
    qint64 m_projectFilter = QVInvoiceFilterAll;
    qint64 m_clientFilter = QVInvoiceFilterAll;
    QVProject *m_project = nullptr;
    QVClient *m_client = nullptr;
    QList<QVInvoice *> m_savedSelection;
    // The last live and archived lists, and what they were fetched for: the
    // same owner, filter and kind of list, on data not changed since and on
    // the same calendar day (overdue follows the day), are the same lists.
    struct FetchedList {
        bool valid = false;
        bool forTable = false;
        qint64 filter = 0;
        const void *owner = nullptr;
        const void *context = nullptr;
        quint64 changeSerial = 0;
        platform::Date startOfToday;
        QList<QVInvoice *> invoices;
        // The values last made of a list, and the list they were made of.
        QList<QVInvoice *> valuesOf;
        QVariantList values;
    };
    FetchedList m_fetched[2];
};
