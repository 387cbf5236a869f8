#pragma once

#include "platform/ui/Panel.h"

class QLabel;

// The About panel: the application's name, its version text and where it
// comes from.
class QVAboutPanel : public platform::Panel {
    Q_OBJECT
public:
    QVAboutPanel();
    ~QVAboutPanel() override;

    QString versionText() const;

private:
    QLabel *m_version = nullptr;
};
