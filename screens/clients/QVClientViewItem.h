#pragma once

#include <QPointer>

#include "kit/QVTableRowViewItemProtocol.h"
#include "kit/ZVView.h"

class QVClient;
class QVClientPhoto;
class QVClientView;
class QVClientViewItemLinks;
class QVDocument;
class ZVLabel;

// One row of the clients list: the client's photo, display name and four
// balances in the client's currency, and the link bar at its right end. A new
// row has no client until its first edit (in the client window or the photo
// well) creates one. A double click opens the client window beside the row.
class QVClientViewItem : public ZVView, public QVTableRowViewItemProtocol {
    Q_OBJECT
public:
    static constexpr float requiredHeight() { return 49; }

    explicit QVClientViewItem(const QRectF &frame = QRectF());
    ~QVClientViewItem() override;

    // The row's client; null for a new row whose client does not exist yet
    // (and for a row the list let go of).
    QVClient *client() const { return m_client; }
    void setClient(QVClient *client);
    bool isNewRow() const { return m_client == nullptr; }
    QVClientView *tableView() const;
    void setTableView(QVClientView *tableView);
    qint64 tableIndex() const { return m_tableIndex; }
    void setTableIndex(qint64 index) { m_tableIndex = index; }
    // The document of the row's window, else the document of its list.
    QVDocument *document() const;

    void reload();
    // Creates the client of a new row in the row's document; nothing for a
    // row that has one.
    void createObject() override;
    void updateStatus() override;
    void setRowItem(const QVariant &item, QVTableView *table, int row) override;
    void photoChanged(QObject *sender);
    // Opens the client window for the row.
    void showEdit();
    // The screen point the client window points at: the row's left edge at
    // its vertical middle.
    QPointF editPoint() const;
    void select(QObject *sender);

    bool hasHover() const { return m_hover; }
    void setHover(bool hover);

    ZVLabel *displayName() const { return m_displayName; }
    ZVLabel *uninvoiced() const { return m_uninvoiced; }
    ZVLabel *overdue() const { return m_overdue; }
    ZVLabel *paid() const { return m_paid; }
    ZVLabel *unpaid() const { return m_unpaid; }
    QVClientPhoto *photo() const { return m_photo; }
    QVClientViewItemLinks *links() const { return m_links; }

    bool isFlipped() const override { return true; }
    void mouseDown(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;
    void mouseEntered(const platform::Event &) override {}
    void mouseExited(const platform::Event &) override {}
    void drawRect(const QRectF &dirtyRect) override;

private:
    bool isSelectedInList() const;

    QVClient *m_client = nullptr;
    QPointer<QVClientView> m_tableView;
    qint64 m_tableIndex = 0;
    bool m_hover = false;
    bool m_reloadOnCreateObject = true;
    ZVLabel *m_displayName = nullptr;
    ZVLabel *m_uninvoiced = nullptr;
    ZVLabel *m_overdue = nullptr;
    ZVLabel *m_paid = nullptr;
    ZVLabel *m_unpaid = nullptr;
    QVClientViewItemLinks *m_links = nullptr;
    QVClientPhoto *m_photo = nullptr;
};
