#pragma once

#include "app/QVController.h"

#include <QList>
#include <QVariantMap>

// The inventory screen of a document window. Its lists and title bar
// are not built yet: the screen shows an empty page and keeps the state the
// window restored for it, so that nothing the user left is lost.
class QVInventoryController : public QVController {
    Q_OBJECT
public:
    static QVInventoryController *controllerWithNib();
    ~QVInventoryController() override;

    void actionNewInventory(QObject *sender);
    // Dropped invoice or project items: one catalogue entry per item.
    void addInventoriesFromItemsData(const QByteArray &data);

    void clean() override;
    void encodeRestorableStateWithCoder(QVariantMap &coder) const override;
    void restoreStateWithCoder(const QVariantMap &coder) override;

private:
    explicit QVInventoryController(QObject *parent = nullptr);

    QVariantMap m_state;
};
