// A window nobody touches stays still: every screen, once shown and settled,
// draws again only when something changes (a view that made a new picture of
// itself while drawing asked for another drawing, for ever, and kept a core
// busy).

#include "tests/journeys/JourneyFixture.h"

#include "app/QVGroupsController.h"
#include "screens/invoices/QVInvoicesController.h"

#include <QPointer>

#include <functional>

namespace {

// Counts the drawing passes of one window (each repaints whatever is marked
// for it), and names the widgets drawn in them.
class DrawingCounter : public QObject {
public:
    explicit DrawingCounter(QWidget *window) : m_window(window) { qApp->installEventFilter(this); }
    ~DrawingCounter() override { qApp->removeEventFilter(this); }

    int passes = 0;
    QStringList drawn;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::UpdateRequest && watched == m_window)
            ++passes;
        auto *widget = event->type() == QEvent::Paint ? qobject_cast<QWidget *>(watched) : nullptr;
        if (widget && m_window && widget->window() == m_window && drawn.size() < 5)
            drawn.append(QString::fromLatin1(widget->metaObject()->className()));
        return false;
    }

private:
    QPointer<QWidget> m_window;
};

using IdleJourney = JourneyFixture;

TEST_F(IdleJourney, EveryScreenStaysStillOnceShown)
{
    QVInvoice *invoice = invoiceWithLines();
    ASSERT_NE(invoice, nullptr);
    QVGroupsController *groups = document->groupsController();
    const struct {
        const char *screen;
        std::function<void()> show;
    } screens[] = {
        {"invoices", [&] { groups->selectInvoices(); }},
        {"an invoice", [&] { document->invoicesController()->switchToInvoiceInfoView(invoice); }},
        {"recurring", [&] { groups->selectRecurring(); }},
        {"inventory", [&] { groups->selectInventory(); }},
        {"clients", [&] { groups->selectClients(); }},
        {"projects", [&] { groups->selectProjects(); }},
        {"reports", [&] { groups->selectReports(); }},
    };
    for (const auto &screen : screens) {
        SCOPED_TRACE(screen.screen);
        screen.show();
        wait(200);
        DrawingCounter counter(window);
        wait(250);
        // A text field's cursor blinks, and a change that comes late (a total
        // worked out meanwhile) draws once; a window that draws itself again
        // and again makes hundreds of passes.
        EXPECT_LE(counter.passes, 2) << "drawn " << counter.passes << " times, among others "
                                     << counter.drawn.join(QStringLiteral(", ")).toStdString();
    }
}

} // namespace
