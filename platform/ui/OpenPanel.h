#pragma once

#include "platform/ui/SavePanel.h"

namespace platform {

// The panel that asks which files to open.
class OpenPanel : public SavePanel {
    Q_OBJECT
public:
    explicit OpenPanel(QObject *parent = nullptr);

    bool isOpenPanel() const override { return true; }
    bool allowsMultipleSelection() const { return m_multiple; }
    void setAllowsMultipleSelection(bool on) { m_multiple = on; }
    QList<QUrl> urls() const { return m_urls; }
    // Whether a folder may be chosen as well as a file (files only by default).
    bool canChooseDirectories() const { return m_directories; }
    void setCanChooseDirectories(bool on) { m_directories = on; }

protected:
    QFileDialog *makeDialog(QWidget *parent, const QString &title) const override;
    void configure(QFileDialog &dialog) const override;
    QList<QUrl> chosenUrls(const QFileDialog &dialog) const override;

private:
    bool m_multiple = false;
    bool m_directories = false;
};

} // namespace platform
