#pragma once

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <memory>

#include "controls/QVTableViewPopUp.h"
#include "kit/QVSmallScrollView.h"
#include "kit/ZVActionList.h"
#include "platform/ui/Event.h"
#include "platform/ui/Window.h"

class QVDocumentService;

// A process-wide list that opens under a field while the user types and
// shows the document's records that match the typed text. Up and Down move
// through the rows and wrap; Return, Enter or a click on a row takes it:
// selectionActions hear of it and the list hides. Each list says itself
// which records match (reload) and what it lets go of when it hides (hide).
class QVFilteredTablePopUp : public QVTableViewPopUp {
    Q_OBJECT
public:
    QVFilteredTablePopUp();
    ~QVFilteredTablePopUp() override;

    QString filterByString() const { return m_filterByString; }
    // Keeps the typed text and lists again for it.
    void setFilterByString(const QString &filter);
    // Held until the list hides; the field gives it again when it opens it.
    QVDocumentService *document() const { return m_document; }
    void setDocument(QVDocumentService *document) { m_document = document; }
    ZVActionList *selectionActions() const { return m_selectionActions.get(); }

    virtual void reload() = 0;
    void hide() override = 0;
    // Every list of the process, shown or not.
    static QList<QVFilteredTablePopUp *> allLists();
    bool keyDown(const platform::Event &event) override;
    // Tells selectionActions; they read the selected row from the list.
    void sendAction();
    void selectionDidChange();

protected:
    // A new table of the list's width in the list, a click on a row taking it.
    template <class Table>
    Table *installTable()
    {
        const QRectF bounds = popUpScrollView()->bounds();
        auto *table = new Table(QRectF(0, 0, bounds.width(), bounds.height()));
        setTableView(table);
        QPointer<QVFilteredTablePopUp> self(this);
        table->setClickAction([self] {
            if (self)
                self->selectionDidChange();
        });
        setHeaderVisible(false);
        setAutoHeight(true);
        return table;
    }

private:
    QString m_filterByString;
    QVDocumentService *m_document = nullptr;
    std::unique_ptr<ZVActionList> m_selectionActions;
};
