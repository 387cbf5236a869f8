#pragma once

#include <QPointF>
#include <QPointer>
#include <optional>

#include "kit/QVGridViewCard.h"
#include "platform/foundation/Decimal.h"
#include "platform/ui/View.h"

class QMimeData;
class QVGridViewItem;
class QVProject;
class QVProjectsController;
class ZVLabel;

namespace platform {
class DraggingInfo;
}

// One tile of the projects grid: a folder 243 by 184 points with the
// project's name, status, short client name, price and due text, and a red
// ribbon while the project is late and not closed. A double click opens the
// project; dragging the selected tiles carries the projects (with a picture
// of the tiles as laid out) to another document; catalogue entries, items,
// invoices and one client can be dropped on it.
class QVProjectGridViewItem : public platform::View, public QVGridViewCard {
    Q_OBJECT
public:
    // The smallest point size the price shrinks to before it is cut.
    static constexpr double AmountSmallestSize = 8;
    static constexpr double Width = 243;
    static constexpr double Height = 184;

    // Keeps the origin; the size is always the tile's.
    explicit QVProjectGridViewItem(const QRectF &frame = QRectF());
    ~QVProjectGridViewItem() override;

    bool isFlipped() const override { return true; }
    bool acceptsFirstResponder() const override { return false; }
    bool canBecomeKeyView() const override { return false; }

    QVProject *project() const { return m_project; }
    // `price`, when given, is the project's price as projectPrice() has it
    // now (read ahead for many tiles at once).
    void setProject(QVProject *project, const std::optional<platform::Decimal> &price = std::nullopt);
    bool selected() const { return m_selected; }
    void setSelected(bool selected) override;
    void reload();

    ZVLabel *nameLabel() const { return m_nameLabel; }
    ZVLabel *statusLabel() const { return m_statusLabel; }
    ZVLabel *clientLabel() const { return m_clientLabel; }
    ZVLabel *priceLabel() const { return m_priceLabel; }
    ZVLabel *dueDateLabel() const { return m_dueDateLabel; }
    QPointF mouseDownPoint() const { return m_mouseDownPoint; }

    // The project is there and not deleted.
    bool hasLiveProject() const;
    // Late and not closed: the ribbon and the corner show.
    bool showsOverdue() const;
    // The status text, the due text and the client's short name of a project.
    static QString statusText(const QVProject *project);
    static QString dueText(const QVProject *project);

    void drawRect(const QRectF &dirtyRect) override;
    void mouseDown(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;
    void mouseDragged(const platform::Event &event) override;
    void rightMouseDown(const platform::Event &event) override;
    platform::Menu *menuForEvent(const platform::Event &event) override;

    // The drop target. The answers are Pasteboard::DragOperation values.
    unsigned draggingEntered(const platform::DraggingInfo &info);
    void draggingExited();
    void draggingEnded();
    bool performDragOperation(const platform::DraggingInfo &info);

    // The drag types the tile takes.
    static QStringList draggedTypes();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QVProjectsController *controller() const;
    QVGridViewItem *cell() const;
    void styleDueLabel(bool overdue);
    void showProject(const std::optional<platform::Decimal> &price);

    QVProject *m_project = nullptr;
    bool m_selected = false;
    ZVLabel *m_nameLabel = nullptr;
    ZVLabel *m_statusLabel = nullptr;
    ZVLabel *m_clientLabel = nullptr;
    ZVLabel *m_priceLabel = nullptr;
    ZVLabel *m_dueDateLabel = nullptr;
    QPointF m_mouseDownPoint;
    unsigned m_enteredOperation = 0;
    // The status the folder shows, kept for a project that goes away.
    qint64 m_shownStatus = 1;
};
