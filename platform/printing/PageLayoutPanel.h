#pragma once

#include <QList>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <functional>

#include "platform/printing/PrintInfo.h"

class QDialog;

namespace platform {

class Window;

// The page-layout panel: a small dialog in which the user picks the paper
// size and the orientation of a set of print settings. It runs
// application-modal or as a sheet on a window; the answer is OK or Cancel,
// and after OK printInfo() holds the chosen paper (everything else of the
// settings it was given is kept).
class PageLayoutPanel : public QObject {
    Q_OBJECT
public:
    enum Response { Cancel = 0, OK = 1 };
    using Completion = std::function<void(int response)>;
    // Tests answer the panel without showing it: the handler may change the
    // panel's settings and returns the response.
    using Responder = std::function<int(PageLayoutPanel &)>;

    struct Paper {
        QString name;      // the localized title shown
        QSizeF portraitSize; // in points
    };

    explicit PageLayoutPanel(QObject *parent = nullptr);
    ~PageLayoutPanel() override;

    PrintInfo printInfo() const { return m_info; }
    void setPrintInfo(const PrintInfo &info) { m_info = info; }

    int runModalWithPrintInfo(const PrintInfo &info);
    // Without a window the panel runs modally and then calls the completion.
    void beginSheetWithPrintInfo(const PrintInfo &info, Window *window, Completion completion);

    // The papers offered, in menu order.
    static QList<Paper> papers();

    static void setResponderForTesting(Responder responder);

private:
    QDialog *makeDialog(QWidget *parent);
    void takeChoices(QDialog *dialog);

    PrintInfo m_info;
};

} // namespace platform
