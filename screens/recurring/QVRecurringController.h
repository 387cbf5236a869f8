#pragma once

#include "screens/invoices/QVInvoiceScreenController.h"
#include "screens/recurring/QVRecurringView.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

class QVInvoiceInfoContainerView;
class QVItemListHeaderView;
class QVRecurringEditorView;
class QVRecurringGridView;
class QVRecurringInfoTopView;
class QVRecurringInvoice;
class QVRecurringTableView;
class QVRecurringTitleView;
class QVStatusBarController;
class QVTemplatePreview;

namespace platform {
class ManagedObject;
class Menu;
class MenuItem;
} // namespace platform

// The four tabs of the recurring screen, as window restoration numbers them.
enum QVRecurringTab : qint64 {
    QVRecurringTabGrid = 0,
    QVRecurringTabTable = 1,
    QVRecurringTabInfo = 2,
    QVRecurringTabTemplateEditor = 3,
};

// The recurring-invoices screen of a document window: the grid of cards or
// the table of recurring invoices, one recurring invoice open in its detail
// tab (the header of fields and the lines), and the template editor. It
// writes the title bar, wires the bottom bar's shared buttons while it is
// current and carries the commands: create, print, send, preview, status,
// templates, cut, copy, paste, delete and drops.
//
// The lists are fetched afresh on every reload. A recurring invoice's
// calendar event follows it: it goes with a deletion, comes back with the
// undo, and every copy gets an event of its own.
class QVRecurringController : public QVInvoiceScreenController {
    Q_OBJECT
public:
    // The types the edit commands put on the clipboard.
    static QString recurringCopyType() { return QStringLiteral("RecurringCopy"); }
    static QString recurringItemCopyType() { return QStringLiteral("RecurringItemCopy"); }

    static QVRecurringController *controllerWithNib();
    ~QVRecurringController() override;

    // ---- The screen's views ----------------------------------------------------
    QVRecurringTitleView *title() const;
    QVRecurringGridView *gridView() const;
    QVRecurringTableView *tableView() const;
    QVRecurringEditorView *page() const;
    QVRecurringView *infoView() const override;
    QVRecurringInfoTopView *topView() const;

    // ---- Reload, cache, buttons ----------------------------------------------
    void reload() override;
    void clean() override;
    void invoiceValidationCheck();
    // Print, Send and Preview are enabled with exactly one selected or open
    // recurring invoice.
    void updateButtons() override;

    // ---- Selection -------------------------------------------------------------
    // The one selected recurring invoice of the tab shown (the open one in
    // the detail tab); null when none or several, and in the template editor.
    QVRecurringInvoice *selectedInvoice() const;
    // Selects only this one in the list shown (listing it first when it is
    // not), or opens it when the detail tab is shown.
    void setSelectedInvoice(QVRecurringInvoice *invoice);
    // The selected recurring invoices; none (nullopt) in the template editor.
    std::optional<QList<QVRecurringInvoice *>> selectedInvoices() const;
    void selectInvoices(const QList<QVRecurringInvoice *> &invoices);
    void saveSelection();
    void loadSelection();
    // The recurring invoice open in the detail tab (also behind another tab).
    QVRecurringInvoice *openInvoice() const;

    // ---- Modes -------------------------------------------------------------------
    void switchIn() override;
    void switchOut() override;
    void switchToInvoiceInfoView(QVRecurringInvoice *invoice);
    void switchToTemplateEditor();
    // The strip of template covers the bar shows while the template editor
    // is, made the first time it is asked for.
    QVTemplatePreview *templatePreview();
    qint64 selectedRecurringTab() const;
    // True only while this screen is current and shows a recurring invoice
    // in its detail tab: automatic invoices wait only for what the user is
    // looking at.
    bool isEditingInvoice() const;
    // Opens the selected (or first) recurring invoice in the detail tab, or
    // goes back to the list.
    void setEditingInvoice(bool editing);
    void invoiceBackClicked(QObject *sender) override;
    void tableBackClicked(QObject *sender) override;
    void gridBackClicked(QObject *sender) override;

    // ---- Creation and the detail header ------------------------------------
    void addClicked(QObject *sender);

    // ---- Commands ------------------------------------------------------------------
    void printClicked(QObject *sender);
    void sendClicked(QObject *sender);
    void previewClicked(QObject *sender);
    void styleClicked(QObject *sender);
    void templateClicked(platform::ManagedObject *invoiceTemplate);
    void editorClicked(QObject *sender);
    platform::Menu *styleMenu() const;

    // ---- Action menu -----------------------------------------------------------------
    void actionNewInvoice(QObject *sender);
    void actionEdit(QObject *sender);
    void actionAddToInventory(QObject *sender);
    void actionStatusDraft(QObject *sender);
    void actionStatusSent(QObject *sender);
    void actionStatusPaid(QObject *sender);
    void actionTemplateEditor(QObject *sender);
    void actionPrint(QObject *sender);
    bool validateMenuItem(platform::MenuItem *item) override;

    // ---- Edit commands -----------------------------------------------------------------
    void copy(QObject *sender) override;
    void paste(QObject *sender) override;
    void delete_(QObject *sender) override;

    // ---- Drag data and drops -----------------------------------------------------------
    QByteArray pasteboardDataFromSelectedInvoices() const override;
    // Dropped invoices: one monthly recurring invoice per invoice; the new
    // ones (none for data that holds no list). Opens no undo group.
    QList<QVRecurringInvoice *> createRecurringInvoiceFromInvoiceData(const QByteArray &data);
    // Dropped recurring invoices: copies, each with an event of its own;
    // reloads and selects them. Opens no undo group.
    QList<QVRecurringInvoice *> addRecurringInvoicesFromRecurringInvoicesData(const QByteArray &data);

    // ---- Window restoration ----------------------------------------------------------
    void encodeRestorableStateWithCoder(QVariantMap &coder) const override;
    void restoreStateWithCoder(const QVariantMap &coder) override;

protected:
    void showList(bool grid) override;
    QVTemplatePreview *templateStripForBar() override;
    void stepInvoice(int step) override;
    qsizetype templateToReselect(qsizetype index, qsizetype count) const override;

private:
    explicit QVRecurringController(QObject *parent = nullptr);

    class Views;
    // The screen's commands, for the main menu and for the lists' right clicks.
    std::unique_ptr<platform::Menu> makeActionMenu();
    void registerResponderActions();
    bool reloadInfoTab();
    void setInfoInvoice(QVRecurringInvoice *invoice);
    void setStatusOfSelected(qint64 status);
    // Copies of the dictionaries' recurring invoices, each with its own event.
    QList<QVRecurringInvoice *> recurringCopies(const QList<QVariantMap> &dictionaries);

    std::unique_ptr<Views> m_views;
    QList<QVRecurringInvoice *> m_savedSelection;
};
