#include "app/QVStatusBarSearchButton.h"

#include "app/QVSearchable.h"
#include "kit/ZVAction.h"
#include "kit/ZVFonts.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Event.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/TextField.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

// The rounded field inside the item, and the places of its two glyphs.
constexpr double BezelHeight = 22;
constexpr double GlassRoom = 24;
constexpr double CancelRoom = 20;

} // namespace

// The platform's search field: a rounded one-line field with the magnifying
// glass (which opens the category menu when there is one) on the left and a
// button that empties the field on the right. The item sends its searches;
// the field only knows its menu.
class QVStatusBarSearchButton::SearchField : public platform::TextField {
public:
    explicit SearchField(QVStatusBarSearchButton *owner, const QRectF &frame)
        : platform::TextField(frame), m_owner(owner)
    {
        setBezeled(false);
        setBordered(false);
        setDrawsBackground(false);
        setLineBreakMode(platform::LineBreakMode::Clip);
        setFont(ZVFonts::lucidaGrandeWithSize(12));
        placeEditor();
    }

    // What is typed here looks through the document and never goes into
    // it: it is no edit of the document's, to mark its title or hold a save.
    bool hasUncommittedEditing() const override { return false; }

    platform::Menu *menuTemplate() const { return m_menu.get(); }
    void setMenuTemplate(std::unique_ptr<platform::Menu> menu)
    {
        if (menu.get() != m_menu.get()) {
            // The menu may be showing; it goes once it is closed.
            if (m_menu)
                m_menu.release()->deleteLater();
            m_menu = std::move(menu);
        }
        update();
    }

    void setFrame(const QRectF &frame) override
    {
        platform::TextField::setFrame(frame);
        placeEditor();
    }

    void drawRect(const QRectF &dirtyRect) override
    {
        platform::TextField::drawRect(dirtyRect);
        platform::GraphicsContext *context = platform::GraphicsContext::current();
        if (!context)
            return;
        QPainter *painter = context->painter();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        // The glyphs below are laid out top-down.
        if (!isFlipped()) {
            painter->translate(0, bounds().height());
            painter->scale(1, -1);
        }
        const QRectF bezel = bezelRect();
        const double radius = bezel.height() / 2;
        // The field sinks into the bar: a soft lower edge, a white face and a
        // darker rim, as the other search fields of the system look.
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(255, 255, 255, 150));
        painter->drawRoundedRect(bezel.translated(0, 1), radius, radius);
        painter->setBrush(QColor(255, 255, 255));
        painter->setPen(QPen(QColor(133, 145, 158), 1));
        painter->drawRoundedRect(bezel.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
        painter->setPen(QPen(QColor(0, 0, 0, 30), 1));
        painter->drawLine(QPointF(bezel.left() + radius, bezel.top() + 1.5),
                          QPointF(bezel.right() - radius, bezel.top() + 1.5));

        // The glass, with the menu's arrow beside it when there is a menu.
        const QPointF glass = glassCentre();
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(QColor(105, 116, 128), 1.5));
        painter->drawEllipse(QRectF(glass.x() - 4.5, glass.y() - 4.5, 7.5, 7.5));
        painter->setPen(QPen(QColor(105, 116, 128), 2, Qt::SolidLine, Qt::RoundCap));
        painter->drawLine(QPointF(glass.x() + 2.2, glass.y() + 2.2), QPointF(glass.x() + 5, glass.y() + 5));
        if (m_menu) {
            QPainterPath arrow;
            arrow.moveTo(glass.x() + 6.5, glass.y() - 1.5);
            arrow.lineTo(glass.x() + 11.5, glass.y() - 1.5);
            arrow.lineTo(glass.x() + 9, glass.y() + 1.5);
            arrow.closeSubpath();
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor(105, 116, 128));
            painter->drawPath(arrow);
        }

        // The cancel button shows only while there is something to clear.
        if (!stringValue().isEmpty()) {
            const QRectF cancel = cancelRect();
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor(160, 168, 178));
            painter->drawEllipse(cancel);
            painter->setPen(QPen(QColor(255, 255, 255), 1.5, Qt::SolidLine, Qt::RoundCap));
            const QPointF c = cancel.center();
            painter->drawLine(c + QPointF(-2.5, -2.5), c + QPointF(2.5, 2.5));
            painter->drawLine(c + QPointF(-2.5, 2.5), c + QPointF(2.5, -2.5));
        }
        painter->restore();
    }

    void mouseDown(const platform::Event &event) override
    {
        const QPointF point = flippedPoint(event);
        if (m_menu && point.x() < GlassRoom) {
            m_menu->popUpMenuPositioningItem(nullptr, QPointF(bezelRect().left(), flippedY(bezelRect().bottom())),
                                             this);
            return;
        }
        if (!stringValue().isEmpty() && cancelRect().adjusted(-3, -3, 3, 3).contains(point)) {
            setStringValue(QString());
            // Emptying the field is a search like any other.
            QPointer<QVStatusBarSearchButton> owner = m_owner;
            if (owner)
                owner->doSearch(this);
            return;
        }
        platform::TextField::mouseDown(event);
    }

    void setStringValue(const QString &text) override
    {
        platform::TextField::setStringValue(text);
        update();
    }

    void textDidChange() override
    {
        update();
        platform::TextField::textDidChange();
    }

protected:
    void drawTextInRect(const QRectF &) override { platform::TextField::drawTextInRect(textArea()); }

private:
    // Everything below works top-down inside the field.
    QRectF bezelRect() const
    {
        const double h = bounds().height();
        const double top = std::round((h - BezelHeight) / 2);
        return QRectF(0, top, bounds().width(), std::min(h, BezelHeight));
    }
    QPointF glassCentre() const { return QPointF(10.5, bezelRect().center().y()); }
    QRectF cancelRect() const
    {
        const QRectF bezel = bezelRect();
        return QRectF(bezel.right() - 17, bezel.center().y() - 6.5, 13, 13);
    }
    double textTop() const
    {
        const double lineHeight = std::ceil(font().lineHeight());
        return std::max(0.0, std::round((bounds().height() - lineHeight) / 2) - 1);
    }
    QRectF textArea() const
    {
        return QRectF(GlassRoom + 2, textTop() + 1, std::max(0.0, bounds().width() - GlassRoom - CancelRoom - 4),
                      std::max(0.0, bounds().height() - textTop() - 1));
    }
    double flippedY(double y) const { return isFlipped() ? y : bounds().height() - y; }
    QPointF flippedPoint(const platform::Event &event) const
    {
        const QPointF p = convertPointFromView(event.locationInWindow(), nullptr);
        return QPointF(p.x(), flippedY(p.y()));
    }
    void placeEditor()
    {
        if (auto *editor = findChild<QLineEdit *>())
            editor->setTextMargins(int(GlassRoom), int(textTop()), int(CancelRoom), 0);
    }

    QVStatusBarSearchButton *m_owner;
    std::unique_ptr<platform::Menu> m_menu;
};

QVStatusBarSearchButton::QVStatusBarSearchButton(const QRectF &frame)
    : platform::View(frame), m_actions(std::make_unique<ZVActionList>())
{
    m_searchField = new SearchField(this, bounds());
    m_searchField->setDelegate(this);
    m_searchField->setTarget(this);
    m_searchField->setAction("doSearch:");
    addSubview(m_searchField);
    registerAction("doSearch:", [this](QObject *sender) { doSearch(sender); });
    registerAction("setSearchCategory:",
                   [this](QObject *sender) { setSearchCategory(qobject_cast<platform::MenuItem *>(sender)); });
    // Each search of a long list may take longer than the keys come: keys
    // typed in quick succession make one search.
    m_typingTimer = new QTimer(this);
    m_typingTimer->setSingleShot(true);
    connect(m_typingTimer, &QTimer::timeout, this, [this] { doSearch(m_searchField); });
}

QVStatusBarSearchButton::~QVStatusBarSearchButton()
{
    if (m_searchField)
        m_searchField->setDelegate(nullptr);
}

void QVStatusBarSearchButton::sizeToFit()
{
    setFrame(QRectF(frame().topLeft(), QSizeF(Width, Height)));
    m_searchField->setFrame(QRectF(0, 0, Width, Height));
}

QVSearchable *QVStatusBarSearchButton::target() const
{
    return m_targetGuard ? m_target : nullptr;
}

void QVStatusBarSearchButton::setTarget(QVSearchable *target)
{
    // Typing for the list before goes to it, not to the next one.
    if (m_typingTimer->isActive() && target != this->target()) {
        QPointer<QVStatusBarSearchButton> self(this);
        doSearch(m_searchField);
        if (!self)
            return;
    }
    m_target = target;
    m_targetGuard = dynamic_cast<QObject *>(target);
    if (!target)
        return;
    // Another list searches at its own speed.
    m_lastSearchMilliseconds = -1;
    m_actions->clearActions();
    if (QObject *list = m_targetGuard.data()) {
        ZVAction::Selector search;
        search.name = QByteArrayLiteral("doSearch:");
        search.call = [](QObject *receiver, QObject *sender) {
            auto *searchable = dynamic_cast<QVSearchable *>(receiver);
            if (!searchable)
                return false;
            searchable->doSearch(qobject_cast<QVStatusBarSearchButton *>(sender));
            return true;
        };
        m_actions->addTarget(list, search);
    }
    m_selectedMenuItem = nullptr;

    std::unique_ptr<platform::Menu> menu;
    if (const std::optional<QStringList> categories = target->searchCategories()) {
        menu = std::make_unique<platform::Menu>(QStringLiteral("Search Menu"));
        for (int i = 0; i < categories->size(); ++i) {
            auto *entry = new platform::MenuItem(categories->at(i), QByteArrayLiteral("setSearchCategory:"), QString());
            entry->setTarget(this);
            entry->setTag(i);
            menu->insertItem(entry, i);
            if (i == 0) {
                entry->setState(platform::MenuItem::OnState);
                m_selectedMenuItem = entry;
            }
        }
    }
    setSearchMenuTemplate(std::move(menu));
}

void QVStatusBarSearchButton::resetSearch()
{
    // Text typed for the list before is not searched for in the next one.
    m_typingTimer->stop();
    m_searchField->setStringValue(QStringLiteral(""));
}

QString QVStatusBarSearchButton::searchPhrase() const
{
    const QString text = m_searchField->stringValue();
    return text.isEmpty() ? QString() : text;
}

void QVStatusBarSearchButton::setCategoryIndex(qint64 index)
{
    platform::Menu *menu = searchMenuTemplate();
    if (!menu || index < 0 || index >= menu->numberOfItems())
        return;
    qint64 counter = 0;
    for (platform::MenuItem *entry : menu->items()) {
        if (counter == index) {
            entry->setState(platform::MenuItem::OnState);
            m_selectedMenuItem = entry;
        } else {
            entry->setState(platform::MenuItem::OffState);
        }
        ++counter;
    }
    m_searchField->update();
}

qint64 QVStatusBarSearchButton::selectedCategoryIndex() const
{
    return m_selectedMenuItem ? m_selectedMenuItem->tag() : -1;
}

void QVStatusBarSearchButton::doSearch(QObject *)
{
    // This search reads the text as it is now, which a waiting one would.
    m_typingTimer->stop();
    QPointer<QVStatusBarSearchButton> self(this);
    QElapsedTimer took;
    took.start();
    m_actions->inform(this);
    if (self)
        m_lastSearchMilliseconds = took.elapsed();
}

int QVStatusBarSearchButton::typingPause() const
{
    return m_lastSearchMilliseconds < 0 ? TypingPause : int(std::min<qint64>(m_lastSearchMilliseconds, TypingPause));
}

bool QVStatusBarSearchButton::isSearchPending() const
{
    return m_typingTimer->isActive();
}

void QVStatusBarSearchButton::setSearchCategory(platform::MenuItem *item)
{
    if (!item)
        return;
    if (platform::Menu *menu = item->menu()) {
        for (platform::MenuItem *entry : menu->items())
            entry->setState(platform::MenuItem::OffState);
    }
    item->setState(platform::MenuItem::OnState);
    m_selectedMenuItem = item;
    doSearch(item);
}

platform::TextField *QVStatusBarSearchButton::searchField() const
{
    return m_searchField;
}

platform::Menu *QVStatusBarSearchButton::searchMenuTemplate() const
{
    return m_searchField ? m_searchField->menuTemplate() : nullptr;
}

void QVStatusBarSearchButton::setSearchMenuTemplate(std::unique_ptr<platform::Menu> menu)
{
    m_searchField->setMenuTemplate(std::move(menu));
}

void QVStatusBarSearchButton::controlTextDidChange(platform::TextField *)
{
    m_typingTimer->start(typingPause());
}

bool QVStatusBarSearchButton::doCommandBySelector(platform::TextField *field, const QByteArray &command)
{
    // Esc empties the field, as its cancel button does.
    if (command == "cancelOperation:" && field && !field->stringValue().isEmpty()) {
        field->setStringValue(QString());
        doSearch(field);
        return true;
    }
    return false;
}
