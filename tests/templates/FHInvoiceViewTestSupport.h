#pragma once

// A document of the real model with a template, an invoice and its lines, and
// a small stand-in for the document's screens that the tests drive directly.

#include "templates/FHInvoiceElementClass.h"
#include "templates/FHInvoiceTableLayout.h"
#include "templates/FHInvoiceTemplateClass.h"
#include "templates/FHInvoiceTemplateColumnClass.h"
#include "templates/FHInvoiceTemplatePageClass.h"
#include "templates/FHInvoiceView.h"
#include "templates/FHTemplateClasses.h"

#include "model/QVClient.h"
#include "model/QVCurrency.h"
#include "model/QVDocModel.h"
#include "model/QVDocumentService.h"
#include "model/QVInvoice.h"
#include "model/QVMaterial.h"
#include "model/QVModelServices.h"
#include "model/QVPreferences.h"
#include "model/QVTimer.h"
#include "platform/foundation/Decimal.h"
#include "platform/store/Context.h"
#include "platform/store/PersistentStore.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace invoiceviewtest {

// The document's screens as far as the view needs them.
class ScreensDocument : public QVDocumentService {
public:
    // Null until the fixture's SetUp has inserted the preferences.
    QVPreferences *preferences() override { return settings; }
    QVInvoice *selectedInvoiceOnCurrentScreen() override
    {
        return recurringScreenCurrent ? recurringSelection : invoicesSelection;
    }
    QSizeF templatePrintPageSize() override { return printPageSize; }

    QVPreferences *settings = nullptr;
    QVInvoice *invoicesSelection = nullptr;
    QVInvoice *recurringSelection = nullptr;
    bool recurringScreenCurrent = false;
    // Read by views on screen. printView sets its own page size, so a test can change this one
    // without touching the print views.
    QSizeF printPageSize = QSizeF(600, 800);
};

// Equal to the document's default page size, so the same expectations serve both kinds of view.
inline const QSizeF PageSize(600, 800);

class InvoiceViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Has to come before QVDocModel::model() below, so that the model is made with the
        // template classes known.
        FHTemplateClasses::registerWithDocumentModel();
        platform::StoreError error;
        m_store = platform::PersistentStore::open(m_dir.filePath(QStringLiteral("v.qvdb")), QVDocModel::model(), &error);
        ASSERT_TRUE(m_store) << error.message().toStdString();
        context = platform::Context::create(m_store, platform::Context::ConcurrencyType::MainQueue, &error);
        ASSERT_TRUE(context) << error.message().toStdString();
        document.settings = insert<QVPreferences>("Preferences");
        // Matches the default of pitchOf, which measures the items table with taxes on. With
        // another setting the view could draw other columns and so count other rows than the tests
        // expect.
        document.settings->setTaxesEnabled(true);
        // Leads from the fixture's context to its document; other contexts get null. The lambda
        // captures the fixture, so it must not outlive it.
        QVModelServices::setDocumentLookup([this](platform::Context *c) -> QVDocumentService * {
            return c == context.get() ? &document : nullptr;
        });
    }

    void TearDown() override
    {
        // The lookup goes first because it refers to members of this fixture. The context then
        // goes before its store; the destructor alone would release them the other way round, as
        // m_store is declared after context.
        QVModelServices::setDocumentLookup({});
        context.reset();
        m_store.reset();
    }

    template <typename T>
    T *insert(const char *entity)
    {
        // A wrong class or a failed insertion is reported without ending the test, and the caller
        // gets null.
        auto *object = dynamic_cast<T *>(context->insertNewObjectForEntityForName(QString::fromLatin1(entity)));
        EXPECT_NE(object, nullptr) << entity;
        return object;
    }

    // A template of `pages` pages (tags 0, 1, ...).
    FHInvoiceTemplateClass *newTemplate(int pages)
    {
        auto *t = insert<FHInvoiceTemplateClass>("InvoiceTemplate");
        for (int tag = 0; tag < pages; ++tag) {
            auto *page = insert<FHInvoiceTemplatePageClass>("InvoiceTemplatePage");
            page->setTag(tag);
            page->setRelatedObject(t, QStringLiteral("template"));
        }
        context->processPendingChanges();
        return t;
    }

    static FHInvoiceTemplatePageClass *pageOf(FHInvoiceTemplateClass *t, int index)
    {
        return t->getSortedPages().at(index);
    }

    FHInvoiceElementClass *addElement(FHInvoiceTemplatePageClass *page, int type, const QRectF &frame, int order = 0)
    {
        FHInvoiceElementClass *element = page->newElement();
        element->setType(type);
        element->setFrame(frame);
        element->setOrderNr(order);
        return element;
    }

    // The row pitch of an items table with its standard columns.
    static int pitchOf(FHInvoiceElementClass *table, bool taxes = true)
    {
        // The pitch comes from the header height, and that from the visible columns, so a change
        // of columns also changes how many rows fit. The second argument is the opposite of taxes.
        return FHInvoiceTableLayout::rowPitch(
            FHInvoiceTableLayout::headerHeight(FHInvoiceTableLayout::visibleColumns(table, !taxes)));
    }

    // An items table at (20, 95) whose drawing rectangle is exactly `pitches`
    // row pitches high: a text element below it ends it.
    FHInvoiceElementClass *itemsTableOfPitches(FHInvoiceTemplatePageClass *page, double pitches)
    {
        // This height is provisional: the pitch is measured on an existing table with its columns,
        // and the final frame depends on the pitch.
        FHInvoiceElementClass *table = addElement(page, FHInvoiceElementClass::InvoiceItems, QRectF(20, 95, 560, 20));
        // The drawing rectangle starts at y = 100, 5 below the top of the frame. With a pitch of
        // 19, five pitches would put the limiting text at 195, room for the header and four lines.
        const double bottom = 100 + pitches * pitchOf(table);
        // The table's own frame must end above the element that limits it.
        table->setFrame(QRectF(20, 95, 560, 12 + std::min(20.0, bottom - 101)));
        addElement(page, FHInvoiceElementClass::CustomText, QRectF(20, bottom, 100, 20));
        return table;
    }

    FHInvoiceElementClass *totalsTable(FHInvoiceTemplatePageClass *page, int visibleRows)
    {
        FHInvoiceElementClass *totals = addElement(page, FHInvoiceElementClass::TotalAmounts, QRectF(300, 700, 280, 90));
        int shown = 0;
        for (FHInvoiceTemplateColumnClass *row : totals->getRowsArray()) {
            // The tax line stays hidden because it counts once more for each different tax, which
            // would make the number of rows depend on the invoice. The first visibleRows of the
            // other rows are shown.
            const bool visible = shown < visibleRows && row->colID() != QLatin1String("_total_table_tax_");
            row->setVisible(visible);
            shown += visible ? 1 : 0;
        }
        return totals;
    }

    QVInvoice *newInvoice(FHInvoiceTemplateClass *t, int materials = 0)
    {
        auto *invoice = insert<QVInvoice>("Invoice");
        invoice->setIdentification(QStringLiteral("2012-017"));
        if (t)
            invoice->setInvoiceTemplate(t);
        for (int i = 0; i < materials; ++i)
            addMaterial(invoice, QStringLiteral("Line %1").arg(i + 1), 1, 10);
        context->processPendingChanges();
        // Replaces the earlier selection, so of several invoices the last one made is the one a
        // view shows.
        document.invoicesSelection = invoice;
        return invoice;
    }

    QVMaterial *addMaterial(QVInvoice *invoice, const QString &name, double quantity, int price)
    {
        auto *material = insert<QVMaterial>("Material");
        material->setName(name);
        material->setQuantity(platform::Decimal::fromDouble(quantity));
        material->setPrice(platform::Decimal::fromInt64(price));
        // Taken before setInvoice, so the new line does not count itself and gets the number of
        // lines already there.
        material->setSortIndex(invoice->numberOfItems());
        material->setInvoice(invoice);
        return material;
    }

    // A render-only view of the document's selection at the test page size.
    std::unique_ptr<FHInvoiceView> printView(QVInvoice *invoiceOverride = nullptr)
    {
        // Starts one page high; the tests read the height of all pages from frame() later.
        auto view = std::make_unique<FHInvoiceView>(QRectF(QPointF(0, 0), PageSize));
        view->setDocument(&document);
        // Null leaves the choice to the document's selection.
        view->setInvoiceOverride(invoiceOverride);
        view->setIsRenderOnlyView(true);
        view->setRenderOnlyPageSize(PageSize);
        return view;
    }

    ScreensDocument document;
    std::unique_ptr<platform::Context> context;

private:
    // Removed with the fixture, after TearDown has let go of the store inside it.
    QTemporaryDir m_dir;
    std::shared_ptr<platform::PersistentStore> m_store;
};

} // namespace invoiceviewtest
