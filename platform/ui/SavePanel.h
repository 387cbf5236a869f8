#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class QFileDialog;
class QWidget;

namespace platform {

class Window;

// The panel that asks where to save: a file dialog limited to the allowed
// file types (extensions without the dot), which adds the first allowed
// extension to a name typed without one.
class SavePanel : public QObject {
    Q_OBJECT
public:
    // What every panel's dialog gets before it lists a folder.
    static void prepare(QFileDialog &dialog);
    enum Response { Cancel = 0, OK = 1 };
    using Completion = std::function<void(int response)>;
    // Tests answer panels without showing them: the handler gets the panel
    // and returns the chosen files (none: cancelled).
    using Responder = std::function<QList<QUrl>(const SavePanel &)>;
    // Checks a chosen place before the panel accepts it; a refusal's text is
    // shown and the panel asks again.
    using Validator = std::function<bool(const QUrl &url, QString *message)>;

    explicit SavePanel(QObject *parent = nullptr);
    ~SavePanel() override;

    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    QString message() const { return m_message; }
    void setMessage(const QString &message) { m_message = message; }
    QStringList allowedFileTypes() const { return m_types; }
    void setAllowedFileTypes(const QStringList &types) { m_types = types; }
    // The folder the panel opens in: the one set, else the user's documents
    // folder (XDG_DOCUMENTS_DIR), else the home folder; never the process's
    // working folder, which means nothing to the user.
    QUrl directoryUrl() const;
    void setDirectoryUrl(const QUrl &url) { m_directory = url; }
    QString nameFieldStringValue() const { return m_name; }
    void setNameFieldStringValue(const QString &name) { m_name = name; }
    virtual bool isOpenPanel() const { return false; }
    void setValidator(Validator validator) { m_validator = std::move(validator); }

    int runModal();
    // Without a window the panel runs modally and then calls the completion.
    void beginSheetModalForWindow(Window *window, Completion completion);

    // The chosen file (the first one for an open panel).
    QUrl url() const { return m_urls.isEmpty() ? QUrl() : m_urls.constFirst(); }

    static void setResponderForTesting(Responder responder);

protected:
    // The dialog that asks (owned by the caller).
    virtual QFileDialog *makeDialog(QWidget *parent, const QString &title) const;
    virtual void configure(QFileDialog &dialog) const;
    // Reads the choice out of a finished dialog.
    virtual QList<QUrl> chosenUrls(const QFileDialog &dialog) const;
    QString nameFilter() const;
    QList<QUrl> m_urls;

private:
    int finish(const QList<QUrl> &urls);
    int runOnce();
    // True when the choice may stand; otherwise shows why and prepares the
    // panel to ask again at the refused place.
    bool acceptChoice();

    QString m_title;
    QString m_message;
    QStringList m_types;
    QUrl m_directory;
    QString m_name;
    Validator m_validator;
};

} // namespace platform
