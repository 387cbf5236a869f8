#pragma once

#include <QPointer>
#include <optional>

#include "kit/QVInfoTopView.h"
#include "platform/foundation/Date.h"

class QVBlueDatePicker;
class QVBlueTextAreaWithScroll;
class QVBlueTextField;
class QVBlueTimeField;
class QVClient;
class QVGrayLabel;
class QVProject;
class QVProjectStatusButton;
class QVProjectsController;
class ZVButton;

// The header of a project's info tab: the project's name, client, status,
// due date and notes to edit, its price excluding tax and its time spent to
// read, and the history button. One header serves every project the tab
// shows; the controller collapses and expands it and decides its height,
// the header supplies the fields and reports the edits.
//
// Edits open no undo group of their own: every field is written on every
// edit, history records are added only for a real change of due date or
// status.
class QVProjectInfoTopView : public QVInfoTopView {
    Q_OBJECT
public:
    explicit QVProjectInfoTopView(const QRectF &frame = QRectF());
    ~QVProjectInfoTopView() override;

    bool isFlipped() const override { return true; }

    // The controller of the screen the header belongs to (not owned).
    QVProjectsController *controller() const { return m_controller.data(); }
    void setController(QVProjectsController *controller) { m_controller = controller; }

    QVProject *project() const { return m_project; }
    // Stores the project and fills the fields.
    void setProject(QVProject *project);
    void reload();
    // Only the price and the time spent.
    void updateTotals();
    // Shows or hides the overdue stamp of the info container.
    void reloadStatus();

    // Event handlers.
    void nameChanged(QObject *sender);
    void dataChanged(QObject *sender);
    void showPopUp(QObject *sender);
    // What the client chooser reports: a client, or nothing for its
    // "Create New Client" row.
    void setClient(QVClient *client);
    void clientChosen(QObject *sender);
    void endClientEditing(QObject *sender);
    void showHistoryPopUp(QObject *sender);
    void historyClosed(QObject *sender);
    void updateTopViewHeight(QObject *sender);
    void mouseDown(const platform::Event &event) override;

    // The collapsed header shows its first row alone: the rows below it take
    // no keyboard focus then.
    void setLowerRowsHidden(bool hidden);

    // Layout.
    void resizeSubviewsWithOldSize(const QSizeF &oldSize) override;
    void doResize(double ratio);
    void adjustPositions();
    void updateNotesFieldFrame();

    void drawRect(const QRectF &dirtyRect) override;

    QVBlueTextField *projectNameField() const { return m_projectNameField; }
    QVBlueTextField *clientField() const { return m_clientField; }
    QVBlueTextField *priceField() const { return m_priceField; }
    QVBlueTimeField *timeSpentField() const { return m_timeSpentField; }
    QVBlueDatePicker *dueDateField() const { return m_dueDateField; }
    QVBlueTextAreaWithScroll *notesField() const { return m_notesField; }
    QVProjectStatusButton *statusField() const { return m_statusField; }
    ZVButton *historyButton() const { return m_historyButton; }
    QVGrayLabel *projectNameLabel() const { return m_projectNameLabel; }

private:
    bool hasLiveProject() const;
    // The due date the picker stands for: the project's own while the
    // picker still shows what reload put there (so that a project without
    // one keeps none), else the picked date.
    std::optional<platform::Date> pickedDueDate() const;

    QPointer<QVProjectsController> m_controller;
    QVProject *m_project = nullptr;
    QVGrayLabel *m_projectNameLabel = nullptr;
    QVBlueTextField *m_projectNameField = nullptr;
    QVGrayLabel *m_payeeLabel = nullptr;
    QVBlueTextField *m_clientField = nullptr;
    QVGrayLabel *m_priceLabel = nullptr;
    QVBlueTextField *m_priceField = nullptr;
    QVGrayLabel *m_timeSpentLabel = nullptr;
    QVBlueTimeField *m_timeSpentField = nullptr;
    QVGrayLabel *m_dueDateLabel = nullptr;
    QVGrayLabel *m_notesLabel = nullptr;
    QVBlueDatePicker *m_dueDateField = nullptr;
    QVBlueTextAreaWithScroll *m_notesField = nullptr;
    QVGrayLabel *m_statusLabel = nullptr;
    QVProjectStatusButton *m_statusField = nullptr;
    ZVButton *m_historyButton = nullptr;
    // What reload put into the picker, and whether the project had a date.
    platform::Date m_pickerDate;
    // What reload put into the name and notes fields.
    QString m_shownName;
    QString m_shownNotes;
    bool m_projectHadDueDate = false;
};
