#pragma once

#include <QImage>
#include <QPointer>
#include <QSet>
#include <QString>

#include "platform/foundation/Decimal.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Event.h"
#include "screens/clients/QVClientViewItem.h"
#include "screens/clients/QVClientsController.h"
#include "platform/ui/Window.h"

class QVClient;
class QVClientAddWindowAddressBackground;
class QVClientAddWindowAddressField;
class QVClientAddWindowScrollView;
class QVClientAddWindowSeparator;
class QVClientCurrencyPopUp;
class QVClientPhoto;
class QVClientViewItem;
class QVClientsController;
class QVCurrency;
class QVDocument;
class QVTextField;
class ZVButton;
class ZVLabel;
class ZVView;

// The pop-up window in which the user adds or edits one client beside its
// row: photo, names, the company check box, address, phone, e-mail, tax ID,
// currency and the client's balances. It looks like a speech bubble whose
// arrow points at the row. Editing is kept in the controls and written into
// the client when the window finishes (Done, Return in a one-line field or
// the photo well, Escape, a press or scroll outside it, the application
// losing activation, Ctrl+W, or the screen's paste and delete); there is no cancel.
// Tab walks every field and button, Done included. A new row's client
// is made at the first edit, and a new row never edited leaves no client.
class QVClientAddWindow : public platform::Window {
    Q_OBJECT
public:
    static constexpr double WindowWidth = 271;
    static constexpr double WindowHeight = 405;
    // The window sits this far right of the row's left edge.
    static constexpr double HorizontalOffset = 181;
    // The arrow's distance from the nearer edge where the window cannot be
    // centred on the row.
    static constexpr double EdgeArrowOffset = 50;

    // Where the window goes for a row point (screen coordinates, y
    // downwards) within a main window's frame: its origin, the arrow's
    // distance from its top edge, and which of the three cases it is.
    enum class PlacementCase { Centred, AboveBottom, BelowTop };
    struct Placement {
        QPointF origin;
        double arrowY = 0;
        PlacementCase placement = PlacementCase::Centred;
    };
    static Placement placementForPoint(const QPointF &point, const QSizeF &size, const QRectF &mainWindowFrame);

    explicit QVClientAddWindow(const QRectF &contentRect = QRectF(0, 0, WindowWidth, WindowHeight));
    ~QVClientAddWindow() override;

    bool canBecomeKeyWindow() const override { return true; }
    // What the window holds is written into the client, and the window
    // finishes as with Done; before the document's objects move to another
    // file (Save As), a window on a client stays up for the typing to go on
    // and takes the client again from the new context (see letGoOfClient).
    void commitEditing() override;
    // The document's objects go (Save As): the client, whose contents are
    // written, and its row are forgotten, and the window stays as it is,
    // the typing and its caret too. The client let go of, if any.
    QVClient *letGoOfClient();
    // The same client from the new context, and its new row.
    void takeClientAgain(QVClient *client, QVClientViewItem *row);
    // The window took another program's commit in place: what the user
    // left alone shows the client as it is now (so that what is typed over
    // it is typed over the other program's value, and a save tells of it).
    void takeFollowedValues();
    // A save takes what the window holds into the client, and the window
    // stays as it is for the user to go on.
    void commitEditingInPlace() override;
    bool hasEditingUnderWay() const override;
    // The client this window made at the first edit is nothing without what
    // is typed (a nameless row): every save takes the typing.
    bool typingCompletesNewObject() const override { return m_madeClient; }

    QVClientsController *clientsController() const { return m_controller.data(); }
    void setClientsController(QVClientsController *controller) { m_controller = controller; }
    // The row's document, else the document of the screen that owns the window.
    QVDocument *document() const;

    QVClientViewItem *clientViewItem() const { return m_clientViewItem.data(); }
    void setClientViewItem(QVClientViewItem *item) { m_clientViewItem = item; }
    // A client, or none for the new row whose client does not exist yet;
    // refills the controls.
    void setClient(QVClient *client);
    // Nothing to edit any more; refills the controls.
    void resetClient();
    QVClient *client() const { return m_client; }
    bool isEditingNewClient() const { return m_state == State::NewClient; }
    bool hasClient() const { return m_state != State::None; }

    void showAtPoint(const QPointF &point);
    void updateBackgroundWithY(double y);
    double arrowY() const { return m_arrowY; }
    QImage shapeImage() const { return m_shape; }
    // Finishes: saves, hides, tidies the list.
    void done(QObject *sender);
    void save(QObject *sender);
    void reload();
    void wasEdited(QObject *sender);
    void nameTextChanged(QObject *sender);
    void companyTextChanged(QObject *sender);
    void companyChanged(QObject *sender);
    void updateTotals(QObject *sender = nullptr);
    // The picture chooser opens and closes.
    void willShow(QObject *sender);
    void willHide(QObject *sender);
    // Cancels the picture chooser (not this window).
    void hide();

    // What the monitors do with an event of the application.
    const platform::Event &closeOnEvent(const platform::Event &event);
    // The list it edits a row of went: it finishes as a press elsewhere does.
    void ownerViewWentAway() override { done(nullptr); }
    // The document shows another state: the client edited may be one of
    // the state before, so nothing typed is saved; the window only goes.
    void closeForAnotherState() override;
    bool isMonitoring() const { return m_localMonitor != 0; }
    void removeMonitors();

    QVClientPhoto *photo() const { return m_photo; }
    QVTextField *nameField() const { return m_nameField; }
    QVTextField *companyField() const { return m_companyField; }
    ZVButton *isACompanyCheck() const { return m_isACompanyCheck; }
    QVTextField *phoneField() const { return m_phoneField; }
    QVTextField *emailField() const { return m_emailField; }
    QVTextField *taxField() const { return m_taxField; }
    QVClientAddWindowAddressField *addressField() const { return m_addressField; }
    QVClientAddWindowAddressBackground *addressBackground() const { return m_addressBackground; }
    QVClientCurrencyPopUp *currencyButton() const { return m_currencyButton; }
    ZVLabel *uninvoicedValue() const { return m_uninvoicedValue; }
    ZVLabel *overdueValue() const { return m_overdueValue; }
    ZVLabel *unpaidValue() const { return m_unpaidValue; }
    ZVLabel *paidValue() const { return m_paidValue; }
    ZVButton *doneButton() const { return m_doneButton; }
    bool nameEmpty() const { return m_nameEmpty; }
    bool companyEmpty() const { return m_companyEmpty; }
    QString addressText() const;
    void setAddressText(const QString &text);

    // Whether the desktop composites translucent windows; without it the
    // window cuts its shape with a mask.
    static bool hasCompositor();

private:
    enum class State { None, NewClient, Existing };
    // What the controls show of the client, as last filled from it or
    // written into it: a save writes a value only where its control now
    // shows another, so that a value the user left alone (one another
    // program changed meanwhile, a NULL shown as an empty field) is never
    // written back.
    struct Shown {
        platform::Image photo;
        QString name;
        QString company;
        bool isCompany = false;
        QString phone;
        QString email;
        QString taxID;
        QString address;
        QVCurrency *currency = nullptr;
    };
    Shown shownNow() const;
    void awakeFromNib();
    void placeholderStep();
    void applyShape();
    QString formatted(const platform::Decimal &amount, const QString &code) const;

    QPointer<QVClientsController> m_controller;
    QPointer<QVClientViewItem> m_clientViewItem;
    QVClient *m_client = nullptr;
    State m_state = State::None;
    Shown m_shown;
    ZVView *m_content = nullptr;
    QVClientPhoto *m_photo = nullptr;
    QVTextField *m_nameField = nullptr;
    QVTextField *m_companyField = nullptr;
    ZVButton *m_isACompanyCheck = nullptr;
    QVTextField *m_phoneField = nullptr;
    QVTextField *m_emailField = nullptr;
    QVTextField *m_taxField = nullptr;
    QVClientAddWindowAddressField *m_addressField = nullptr;
    QVClientAddWindowAddressBackground *m_addressBackground = nullptr;
    QVClientAddWindowScrollView *m_addressScroll = nullptr;
    QVClientCurrencyPopUp *m_currencyButton = nullptr;
    QVClientAddWindowSeparator *m_separator = nullptr;
    ZVLabel *m_uninvoicedValue = nullptr;
    ZVLabel *m_overdueValue = nullptr;
    ZVLabel *m_unpaidValue = nullptr;
    ZVLabel *m_paidValue = nullptr;
    ZVButton *m_doneButton = nullptr;
    int m_localMonitor = 0;
    quint64 m_resignObserver = 0;
    // Edited since the client last took what the window holds.
    bool m_edited = false;
    // The client was made here, at the first edit of a new row.
    bool m_madeClient = false;
    // The client made here is still to take the kind and currency shown.
    bool m_choicesToWrite = false;
    // The controls typed into since the client last took what the window
    // holds.
    QSet<QObject *> m_typedInto;
    bool m_nameEmpty = false;
    bool m_companyEmpty = false;
    double m_arrowY = 0;
    QImage m_shape;
    // The address box holds every line of the address: it grows with the
    // text area in it, and what stands below it, and the window, move down
    // by as much. Each view below with its place under a box of the first
    // height; the room the box keeps under the text area.
    void fitAddressBox();
    QList<QPair<QPointer<platform::View>, double>> m_belowAddress;
    double m_addressRoomBelow = 0;
    double m_addressBoxHeight = 0;
    // Whether the keyboard was in the clients list (a row, the add row) as
    // the window opened: the list has it back when the window finishes.
    bool m_keyboardWasInList = false;
};
