// Drawing speed of the labels that fill lists and grids: a thousand single-line
// texts, each with a shadow copy and shortened to its column, into an image;
// and of a long text in a box that shows a few of its lines.
#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include "BenchMain.h"
#include "kit/ZVFonts.h"
#include "kit/ZVGraphics.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ShapedTextCache.h"
#include "platform/graphics/StyledText.h"

namespace {

const QStringList &labels()
{
    static const QStringList texts = [] {
        QStringList list;
        const QStringList clients = {QStringLiteral("Hartmann & Söhne GmbH"), QStringLiteral("Acme"),
                                     QStringLiteral("Northwind Trading Company International Ltd."),
                                     QStringLiteral("Blue Fern Studio"), QStringLiteral("Müller")};
        for (int i = 0; i < 1000; ++i)
            list.append(QStringLiteral("%1 – invoice %2").arg(clients[i % clients.size()]).arg(2024000 + i));
        return list;
    }();
    return texts;
}

void BM_LabelsWithShadowsAndTruncation(benchmark::State &state)
{
    const platform::Font font = ZVFonts::myriadProRegularWithSize(13);
    const platform::Color text = platform::Color::deviceRGB(0.2, 0.2, 0.2);
    const platform::Color shadow = platform::Color::deviceWhite(1.0, 0.8);
    platform::Image image(QSizeF(800, 600));
    image.setFlipped(true);
    for (auto _ : state) {
        image.lockFocus();
        int i = 0;
        for (const QString &label : labels()) {
            const QRectF cell((i % 5) * 160, (i / 5) * 3 % 600, 150, 18);
            ZVGraphics::drawText(label, cell, font, 0, quint64(i % 3), text, shadow, 1.0f);
            ++i;
        }
        image.unlockFocus();
    }
    state.SetItemsProcessed(state.iterations() * labels().size());
}
BENCHMARK(BM_LabelsWithShadowsAndTruncation)->Unit(benchmark::kMillisecond);

// The same with nothing shaped before: the first drawing of a list.
void BM_LabelsFirstDrawing(benchmark::State &state)
{
    const platform::Font font = ZVFonts::myriadProRegularWithSize(13);
    platform::Image image(QSizeF(800, 600));
    image.setFlipped(true);
    for (auto _ : state) {
        platform::ShapedTextCache::clear();
        image.lockFocus();
        int i = 0;
        for (const QString &label : labels()) {
            const QRectF cell((i % 5) * 160, (i / 5) * 3 % 600, 150, 18);
            ZVGraphics::drawText(label, cell, font, 0, quint64(i % 3), platform::Color::black(),
                                 platform::Color::white(), 1.0f);
            ++i;
        }
        image.unlockFocus();
    }
    state.SetItemsProcessed(state.iterations() * labels().size());
}
BENCHMARK(BM_LabelsFirstDrawing)->Unit(benchmark::kMillisecond);

// Notes of 800,000 characters without a space, drawn into a box that shows a
// few lines of them, as an invoice prints them.
void BM_LongTextWithoutSpacesInABox(benchmark::State &state)
{
    platform::TextAttributes attributes;
    attributes.font = ZVFonts::myriadProRegularWithSize(11);
    const platform::StyledText notes(QString(800'000, QLatin1Char('x')), attributes);
    platform::Image image(QSizeF(600, 200));
    image.setFlipped(true);
    for (auto _ : state) {
        image.lockFocus();
        notes.drawInRect(QRectF(20, 20, 560, 80));
        image.unlockFocus();
    }
}
BENCHMARK(BM_LongTextWithoutSpacesInABox)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return benchmain::run<QGuiApplication>(argc, argv);
}
