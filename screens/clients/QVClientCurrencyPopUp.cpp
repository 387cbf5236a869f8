/*
 * Keeps a menu of currency codes in step with a list of currencies and draws the chosen code
 * beside two arrows. reload fills both in the same order, so a menu index is also an index into
 * m_currencies, and m_selectedIndex points into both. A pick in the menu goes through
 * currencyChanged, which informs the listeners; setSelectedCurrency sets the choice from code
 * without informing them. The currencies are held as plain pointers, so forgetCurrencies has to
 * run before their owner destroys them.
 */
#include "screens/clients/QVClientCurrencyPopUp.h"

#include <QMenu>

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "kit/ZVFonts.h"
#include "kit/ZVGraphics.h"
#include "kit/ZVLabel.h"
#include "model/QVCurrency.h"
#include "model/QVDatabase.h"
#include "platform/graphics/BezierPath.h"
#include "platform/graphics/Color.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"

using platform::Color;

QVClientCurrencyPopUp::QVClientCurrencyPopUp(const QRectF &frame)
    : ZVButton(frame), m_currencyChangedActions(ZVActionList::list()),
      m_menu(std::make_unique<platform::Menu>(QStringLiteral("Currencies")))
{
    clickActions()->addTarget(this, &QVClientCurrencyPopUp::buttonClicked);
    // The rows are picked through itemChosen, not through an action of the
    // responder chain, which would find none to enable them.
    m_menu->setAutoenablesItems(false);
    QPointer<QVClientCurrencyPopUp> self(this);
    connect(m_menu.get(), &platform::Menu::itemChosen, this, [self](platform::MenuItem *item) {
        if (self && item)
            self->currencyChanged(self->m_menu->indexOfItem(item));
    });
    reload();
}

QVClientCurrencyPopUp::~QVClientCurrencyPopUp() = default;

void QVClientCurrencyPopUp::setDocument(QVDocument *document)
{
    m_document = document;
}

QVDocument *QVClientCurrencyPopUp::document() const
{
    // A document that was never set or has been destroyed reads as null here, and the window's
    // document takes its place.
    if (auto *doc = qobject_cast<QVDocument *>(m_document.data()))
        return doc;
    return QVGlobal::documentForView(this);
}

void QVClientCurrencyPopUp::reload()
{
    // The choice falls back to the first currency, whatever was chosen before, and nobody is
    // informed. To keep another choice, call setSelectedCurrency after this.
    m_menu->removeAllItems();
    m_currencies.clear();
    m_selectedIndex = -1;
    QVDocument *doc = document();
    if (QVDatabase *database = doc ? doc->database() : nullptr)
        m_currencies = database->getCurrenciesSortedByCode();
    for (QVCurrency *currency : std::as_const(m_currencies)) {
        auto *item = new platform::MenuItem(currency->code());
        item->setEnabled(true);
        m_menu->addItem(item);
    }
    if (!m_currencies.isEmpty())
        m_selectedIndex = 0;
    updateSize();
}

void QVClientCurrencyPopUp::forgetCurrencies()
{
    // The width stays as it was, since updateSize is not called; the next reload fits it.
    m_menu->removeAllItems();
    m_currencies.clear();
    m_selectedCurrency = nullptr;
    m_selectedIndex = -1;
}

void QVClientCurrencyPopUp::setSelectedCurrency(QVCurrency *currency)
{
    // Stored even when the currency is not listed, so storedCurrency and selectedCurrency can
    // differ. Null or an unlisted currency leaves the chosen item as it is.
    m_selectedCurrency = currency;
    const qsizetype index = currency ? m_currencies.indexOf(currency) : -1;
    if (index < 0)
        return;
    m_selectedIndex = int(index);
    // The menu open meanwhile shows the currency too.
    if (m_menu->qMenu()->isVisible())
        for (int i = 0; i < m_menu->numberOfItems(); ++i)
            if (platform::MenuItem *item = m_menu->itemAtIndex(i))
                item->setState(i == m_selectedIndex ? 1 : 0);
    updateSize();
}

QVCurrency *QVClientCurrencyPopUp::selectedCurrency() const
{
    if (m_selectedIndex < 0 || m_selectedIndex >= m_currencies.size())
        return nullptr;
    return m_currencies.at(m_selectedIndex);
}

QString QVClientCurrencyPopUp::selectedTitle() const
{
    QVCurrency *currency = selectedCurrency();
    return currency ? currency->code() : QString();
}

void QVClientCurrencyPopUp::currencyChanged(int index)
{
    if (index < 0 || index >= m_currencies.size())
        return;
    // The index and width are set before the listeners hear of it, so selectedCurrency already
    // gives them the new choice.
    m_selectedIndex = index;
    updateSize();
    m_currencyChangedActions->inform(this);
}

void QVClientCurrencyPopUp::updateSize()
{
    const QString title = selectedTitle();
    // Measured in the font drawRect uses. A code 30 wide makes the button 55 wide: the text area
    // runs from 4 to 43 and the arrows from 44 to 50. Without a title the width is 25, just room
    // for the arrows.
    const double width = title.isEmpty() ? 0 : ZVLabel::sizeOfText(title, ZVFonts::helveticaWithSize(12)).width();
    const QRectF f = frame();
    setFrame(QRectF(f.x(), f.y(), width + 25, f.height()));
    setNeedsDisplay(true);
}

void QVClientCurrencyPopUp::buttonClicked(QObject *)
{
    // reload makes its items without setting a check mark, so the marks are brought up to date
    // just before the menu opens.
    for (int i = 0; i < m_menu->numberOfItems(); ++i)
        if (platform::MenuItem *item = m_menu->itemAtIndex(i))
            item->setState(i == m_selectedIndex ? 1 : 0);
    m_menu->popUpMenuPositioningItem(m_menu->itemAtIndex(m_selectedIndex), QPointF(0, frame().height()), this);
}

void QVClientCurrencyPopUp::drawRect(const QRectF &)
{
    const QRectF b = bounds();
    const Color grey = Color::deviceRGB(59 / 255.0, 59 / 255.0, 59 / 255.0, 1);
    ZVGraphics::drawText(selectedTitle(), QRectF(4, 2, b.width() - 16, b.height() - 2), ZVFonts::helveticaWithSize(12), 0,
                         grey, Color::clear(), 1.0f);
    // The pop-up's up and down arrows.
    grey.setFill();
    const double x = b.width() - 11;
    // The arrows mirror each other about the middle. At a height of 20 their bases lie at 8 and 12
    // and their tips at 4 and 16, so the pair looks the same whichever way y runs.
    const double mid = b.height() / 2;
    platform::BezierPath up;
    up.moveTo(QPointF(x, mid - 2));
    up.lineTo(QPointF(x + 6, mid - 2));
    up.lineTo(QPointF(x + 3, mid - 6));
    up.closePath();
    up.fill();
    platform::BezierPath down;
    down.moveTo(QPointF(x, mid + 2));
    down.lineTo(QPointF(x + 6, mid + 2));
    down.lineTo(QPointF(x + 3, mid + 6));
    down.closePath();
    down.fill();
}
