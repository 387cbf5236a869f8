#pragma once

#include "platform/printing/PageLayoutPanel.h"
#include "platform/printing/PrintOperation.h"
#include "platform/services/CalendarStore.h"
#include "platform/ui/Alert.h"
#include "platform/ui/SavePanel.h"
#include "tests/support/FakeMailProgram.h"
#include "tests/support/FakeOpener.h"

#include <QStringList>
#include <QTemporaryDir>

// While it lives nothing a press sets off reaches the machine: the opener
// and the mail program are stand-ins, the print panel, the page layout
// panel and the save and open panels are answered "Cancel", an alert its
// "Cancel" (else its default button), calendars are written into a folder
// of its own. It notes what was asked of it.
class MachineKeptAway {
public:
    MachineKeptAway()
    {
        platform::PrintOperation::setPrintPanelRunner([this](QPrinter &, QWidget *) {
            noted << QStringLiteral("print panel");
            return false;
        });
        platform::PageLayoutPanel::setResponderForTesting([this](platform::PageLayoutPanel &) {
            noted << QStringLiteral("page layout panel");
            return int(platform::PageLayoutPanel::Cancel);
        });
        platform::SavePanel::setResponderForTesting([this](const platform::SavePanel &panel) {
            noted << QStringLiteral("%1 panel \"%2\"")
                         .arg(panel.isOpenPanel() ? QStringLiteral("open") : QStringLiteral("save"), panel.title());
            return QList<QUrl>();
        });
        platform::Alert::setResponderForTesting([this](const platform::Alert &alert) {
            noted << QStringLiteral("alert \"%1\"").arg(alert.messageText());
            const qsizetype cancel = alert.buttonTitles().indexOf(QStringLiteral("Cancel"));
            return int(platform::Alert::FirstButtonReturn + (cancel < 0 ? 0 : cancel));
        });
        platform::CalendarStore &calendars = platform::CalendarStore::defaultCalendarStore();
        m_calendarFolder = calendars.folder();
        calendars.setFolder(m_calendars.path());
    }
    ~MachineKeptAway()
    {
        platform::CalendarStore::defaultCalendarStore().setFolder(m_calendarFolder);
        platform::Alert::setResponderForTesting({});
        platform::SavePanel::setResponderForTesting({});
        platform::PageLayoutPanel::setResponderForTesting({});
        platform::PrintOperation::setPrintPanelRunner({});
    }
    MachineKeptAway(const MachineKeptAway &) = delete;
    MachineKeptAway &operator=(const MachineKeptAway &) = delete;

    QStringList noted;
    testsupport::FakeOpener opener;
    testsupport::FakeMailProgram mail;

private:
    QTemporaryDir m_calendars;
    QString m_calendarFolder;
};
