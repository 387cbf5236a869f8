// How fast the invoice page answers: opening an invoice of 200 lines in the
// page (lines, totals and notes rows filled, laid out and painted; goal
// 50 ms), and one keystroke in a line's field, in the description and in the
// SKU field that filters the catalogue of 500 entries (goal 5 ms each).
#include <QApplication>
#include <QWindow>
#include <benchmark/benchmark.h>

#include "BenchDocuments.h"
#include "BenchMain.h"
#include "app/QVDocument.h"
#include "controls/QVItemsPopUp.h"
#include "controls/QVTextField.h"
#include "kit/ZVActionList.h"
#include "kit/ZVTextField.h"
#include "model/QVDatabase.h"
#include "model/QVInventory.h"
#include "model/QVInvoice.h"
#include "model/QVMaterial.h"
#include "model/QVPreferences.h"
#include "model/QVTimer.h"
#include "platform/foundation/Decimal.h"
#include "platform/store/Context.h"
#include "platform/store/UndoManager.h"
#include "platform/ui/Window.h"
#include "screens/invoices/QVInvoiceEditorView.h"
#include "screens/invoices/QVInvoiceView.h"
#include "screens/invoices/QVInvoiceViewItem.h"

#include <cstdlib>

namespace {

using platform::Decimal;

// One document, window and editor page shared by the benchmarks below through g_setup. Members are
// destroyed in reverse order, so the window, which has the document as its responder, goes before
// documents.
struct Setup {
    BenchDocuments documents;
    QVDocument *document = nullptr;
    QVInvoice *invoice = nullptr;
    std::unique_ptr<platform::Window> window;
    QVInvoiceEditorView *editor = nullptr;

    Setup()
    {
        document = documents.openUntitled();
        QVDatabase *db = document->database();
        document->preferences()->setTaxesEnabled(true);
        invoice = db->createInvoice();
        for (int i = 0; i < 200; ++i) {
            QVItem *item = nullptr;
            // Indexes 3, 7, 11 and so on become timers, which makes 50 timers among 150 materials,
            // so both kinds of line are laid out.
            if (i % 4 == 3) {
                auto *timer = db->createTimer();
                // Runs from 900 to 6300 seconds in steps of 900; index 3 gives 900 * 4 = 3600.
                timer->setSecondsIntegerValue(900 * (i % 7 + 1));
                item = timer;
            } else {
                auto *material = db->createMaterial();
                material->setQuantity(Decimal(i % 9 + 1));
                item = material;
            }
            item->setName(QStringLiteral("Line %1 of the job").arg(i));
            item->setSku(QStringLiteral("SKU-%1").arg(i, 4, 10, QLatin1Char('0')));
            item->setPrice(Decimal::fromParts(1000 + 37 * i, -2));
            // Two rates are mixed: 67 of the 200 lines take the first, the other 133 the second.
            item->setTax(Decimal::fromParts(i % 3 == 0 ? 20 : 7, -2));
            item->setInvoiceSortIndex(i);
            item->setInvoice(invoice);
        }
        for (int i = 0; i < 500; ++i) {
            QVInventory *entry = db->createInventory();
            entry->setName(QStringLiteral("Catalogue entry %1").arg(i));
            // Padded to four digits, CAT-0000 to CAT-0499. The prefix differs from that of the
            // invoice's lines, and the SKU benchmark types the start of these codes.
            entry->setSku(QStringLiteral("CAT-%1").arg(i, 4, 10, QLatin1Char('0')));
            entry->setPrice(Decimal(10 + i));
        }
        // Totals and pending changes are settled here, once all lines are attached, to keep the
        // work of building the data out of the timed loops.
        invoice->updateCachedValues();
        document->managedObjectContext()->processPendingChanges();
        window = std::make_unique<platform::Window>(QRectF(0, 0, 1000, 760));
        window->setDocumentResponder(document);
        editor = new QVInvoiceEditorView(QRectF(0, 0, 1000, 760));
        window->setContentView(editor);
        window->show();
        // Event rounds let the window system expose the window. After 50 rounds the setup goes on
        // even if that has not happened.
        for (int i = 0; i < 50 && !(window->windowHandle() && window->windowHandle()->isExposed()); ++i)
            QCoreApplication::processEvents();
    }
};

// A pointer rather than a static object, because Setup makes a window and that needs a running
// application. It is null until main's run call fills it.
Setup *g_setup = nullptr;

Setup &setup()
{
    return *g_setup;
}

void BM_OpenInvoiceOf200Lines(benchmark::State &state)
{
    Setup &s = setup();
    for (auto _ : state) {
        // The same invoice is set again in every pass, so the time covers refilling and painting
        // the page, not creating the data.
        s.editor->setInvoice(s.invoice);
        s.editor->reload();
        s.window->repaint();
    }
    state.counters["rows"] = s.editor->infoView()->numberOfRows();
}
BENCHMARK(BM_OpenInvoiceOf200Lines)->Unit(benchmark::kMillisecond)->UseRealTime();

// One typed character: the field's text changes and the row notes the edit.
void BM_KeystrokeInDescription(benchmark::State &state)
{
    Setup &s = setup();
    // Filled again here so that the benchmark also works when a filter runs it alone.
    s.editor->setInvoice(s.invoice);
    s.editor->reload();
    QVInvoiceViewItem *row = s.editor->infoView()->itemViewAtRow(3);
    if (!row) {
        state.SkipWithError("no row");
        return;
    }
    ZVTextField *field = row->name()->field();
    QString text = field->text();
    int n = 0;
    for (auto _ : state) {
        // The text is never cut back: it grows by one letter per pass, cycling from a to z, so
        // later passes handle longer text.
        text += QLatin1Char(char('a' + n++ % 26));
        field->setText(text);
        // Listeners are informed by hand, after the new text is in place. No repaint is requested
        // in this loop, unlike in the opening benchmark.
        field->textChangedActions()->inform(field);
    }
}
BENCHMARK(BM_KeystrokeInDescription)->Unit(benchmark::kMillisecond)->UseRealTime();

// One typed character in the SKU field: the catalogue chooser refilters.
void BM_KeystrokeInSku(benchmark::State &state)
{
    Setup &s = setup();
    s.editor->setInvoice(s.invoice);
    s.editor->reload();
    QVInvoiceViewItem *row = s.editor->infoView()->itemViewAtRow(2);
    if (!row) {
        state.SkipWithError("no row");
        return;
    }
    ZVTextField *field = row->sku()->field();
    // As prefixes, the first five fit all 500 catalogue codes, while CAT-01 fits the 100 from
    // CAT-0100 to CAT-0199. The seventh pass starts again at C, so the reported time is an average
    // over wide and narrow matches.
    const QStringList texts = {QStringLiteral("C"), QStringLiteral("CA"), QStringLiteral("CAT"),
                               QStringLiteral("CAT-"), QStringLiteral("CAT-0"), QStringLiteral("CAT-01")};
    int n = 0;
    for (auto _ : state) {
        field->setText(texts.at(n++ % texts.size()));
        field->textChangedActions()->inform(field);
    }
    // The chooser is a shared instance that would outlive this benchmark, so it is hidden once
    // timing has ended.
    QVItemsPopUp::sharedInstance()->hide();
}
BENCHMARK(BM_KeystrokeInSku)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // Passes the pointer's address, so that the fixture can be made after the QApplication exists.
    return benchmain::run<QApplication>(argc, argv, &g_setup);
}
