/*
 * Keeps the controls of a project header and the project object in step, in both directions.
 * reload copies the project into the controls and remembers the name, notes and picker date it put
 * there; dataChanged later compares the controls with those remembered values, so that an
 * untouched control does not overwrite a newer value. Client changes take their own path through
 * the shared chooser and setClient. Calls that reach the sidebar or the screen may destroy this
 * view, so the handlers hold guarded pointers across them. Layout runs on resize: widths first,
 * then positions, then the notes field.
 */
#include "screens/projects/QVProjectInfoTopView.h"

#include "app/QVDocument.h"
#include "app/QVGroupsController.h"
#include "app/QVStatusBarController.h"
#include "controls/QVBlueDatePicker.h"
#include "controls/QVBlueTextAreaWithScroll.h"
#include "controls/QVBlueTextField.h"
#include "controls/QVBlueTimeField.h"
#include "controls/QVClientsPopUp.h"
#include "controls/QVHistoryPopUp.h"
#include "controls/QVTextView.h"
#include "controls/QVTimeTextField.h"
#include "kit/QVGrayLabel.h"
#include "kit/ZVButton.h"
#include "kit/ZVFunctions.h"
#include "kit/ZVTextField.h"
#include "model/QVClient.h"
#include "model/QVCurrency.h"
#include "model/QVDatabase.h"
#include "model/QVHistory.h"
#include "model/QVProject.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/StringTable.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/store/TypedValues.h"
#include "platform/ui/Event.h"
#include "platform/ui/Window.h"
#include "screens/projects/QVProjectArtwork.h"
#include "screens/projects/QVProjectInfoViewContainer.h"
#include "screens/projects/QVProjectStatusButton.h"
#include "screens/projects/QVProjectsController.h"

#include <cmath>

namespace {

// The text is the lookup key for the string table, given in Latin-1. The label has no parent until
// the constructor adds it as a subview.
QVGrayLabel *caption(const char *text, const QRectF &frame)
{
    auto *label = new QVGrayLabel(frame);
    label->setText(platform::localized(QString::fromLatin1(text)));
    label->setAutoresizingMask(platform::View::MaxXMargin | platform::View::MaxYMargin);
    return label;
}

// The x just past the view's right edge: a label at 27 that is 110 wide gives 137.
double right(const platform::View *view)
{
    return view->frame().x() + view->frame().width();
}

// Moves a view sideways only; the rows keep the y the constructor gave them.
void setX(platform::View *view, double x)
{
    view->setFrameOrigin(QPointF(x, view->frame().y()));
}

} // namespace

// The x values here are starting positions, which adjustPositions recomputes on a resize. The y
// values and the heights are not touched by that layout code, so a row is moved vertically here.
QVProjectInfoTopView::QVProjectInfoTopView(const QRectF &frame) : QVInfoTopView(frame)
{
    setSpacing(10);
    setSmallSpacing(5);
    setMaxFieldWidth(250);
    const unsigned keepTopLeft = MaxXMargin | MaxYMargin;

    m_projectNameLabel = caption("Project name", QRectF(27, 22, 110, 20));
    m_payeeLabel = caption("Client", QRectF(258, 22, 110, 20));
    m_priceLabel = caption("Price (excl. tax)", QRectF(459, 22, 110, 20));
    m_statusLabel = caption("Status", QRectF(27, 65, 110, 20));
    m_dueDateLabel = caption("Due date", QRectF(258, 65, 110, 20));
    m_timeSpentLabel = caption("Time spent", QRectF(459, 65, 110, 20));
    m_notesLabel = caption("Notes", QRectF(27, 108, 110, 20));

    m_projectNameField = new QVBlueTextField(QRectF(140, 16, 142, 29));
    // A rename has a handler of its own because the sidebar must be refreshed after the write; the
    // status, date and notes controls go straight to dataChanged.
    m_projectNameField->field()->endEditingActions()->addTarget(this, &QVProjectInfoTopView::nameChanged);

    m_clientField = new QVBlueTextField(QRectF(340, 16, 142, 29));
    m_clientField->field()->endEditingActions()->addTarget(this, &QVProjectInfoTopView::endClientEditing);
    // Both typing and taking focus lead to showPopUp: the first call sets the chooser up, the
    // later ones narrow its list to the text typed so far.
    m_clientField->field()->textChangedActions()->addTarget(this, &QVProjectInfoTopView::showPopUp);
    m_clientField->field()->becomeActiveActions()->addTarget(this, &QVProjectInfoTopView::showPopUp);

    m_priceField = new QVBlueTextField(QRectF(542, 16, 142, 29));
    // The price is worked out by the project and filled in by updateTotals, so the field can be
    // neither edited nor selected.
    m_priceField->setEditable(false);
    m_priceField->setSelectable(false);
    m_priceField->setDrawsBackground(false);
    m_priceField->setShowFieldPlaceHolder(true);
    m_priceField->field()->setTextAlignment(1);

    m_statusField = new QVProjectStatusButton(QRectF(143, 65, 135, 21));
    m_statusField->valueChangedActions()->addTarget(this, &QVProjectInfoTopView::dataChanged);

    m_dueDateField = new QVBlueDatePicker(QRectF(344, 65, 133, 21));
    m_dueDateField->dateChangedActions()->addTarget(this, &QVProjectInfoTopView::dataChanged);

    m_timeSpentField = new QVBlueTimeField(QRectF(542, 65, 133, 29));
    m_timeSpentField->setShowFieldPlaceholder(true);
    if (QVTimeTextField *inner = m_timeSpentField->timeField())
        inner->setEditable(false);

    m_notesField = new QVBlueTextAreaWithScroll(QRectF(144, 108, 510, 21));
    // The notes take the keyboard only when clicked: an editor elsewhere in
    // the window that closes must not hand its focus to them.
    m_notesField->field()->setFocusPolicy(Qt::ClickFocus);
    m_notesField->setMinHeight(44);
    m_notesField->setMaxHeight(80);
    m_notesField->field()->endEditingActions()->addTarget(this, &QVProjectInfoTopView::dataChanged);
    // When the notes grow or shrink between the two limits, the controller has to recompute the
    // height of the whole header.
    m_notesField->textAreaHeightChanged()->addTarget(this, &QVProjectInfoTopView::updateTopViewHeight);

    // The parameter named frame hides the method, hence the qualified call. The button sits 45
    // points from the right edge, so a header 720 wide puts it at x 675, and its flexible left
    // margin keeps that distance on a resize.
    m_historyButton = new ZVButton(QRectF(QVInfoTopView::frame().width() - 45, 23, 15, 16));
    m_historyButton->setImage(QVProjectArtwork::imageNamed(QStringLiteral("invoiceLogClock.png")));
    m_historyButton->setDownImage(QVProjectArtwork::imageNamed(QStringLiteral("invoiceLogPressed.png")));
    m_historyButton->setAutoresizingMask(MinXMargin | MaxYMargin);
    m_historyButton->clickActions()->addTarget(this, &QVProjectInfoTopView::showHistoryPopUp);

    // The history button is left out of this loop, since the mask set here would pin it to the
    // left edge instead of the right one.
    for (platform::View *view : std::initializer_list<platform::View *>{
             m_projectNameLabel, m_projectNameField, m_payeeLabel, m_clientField, m_priceLabel, m_priceField,
             m_timeSpentLabel, m_timeSpentField, m_dueDateLabel, m_notesLabel, m_dueDateField, m_notesField,
             m_statusLabel, m_statusField}) {
        view->setAutoresizingMask(keepTopLeft);
        addSubview(view);
    }
    addSubview(m_historyButton);
}

QVProjectInfoTopView::~QVProjectInfoTopView() = default;

// A project that has lost its context or is marked deleted counts as gone although the pointer is
// still set. Handlers that read or write the project ask this first and do nothing when it is
// false.
bool QVProjectInfoTopView::hasLiveProject() const
{
    return m_project && m_project->managedObjectContext() && !m_project->isDeleted();
}

// With a null or deleted project reload returns at once, so the controls and the remembered values
// stay as they were.
void QVProjectInfoTopView::setProject(QVProject *project)
{
    m_project = project;
    reload();
}

void QVProjectInfoTopView::reload()
{
    if (!hasLiveProject())
        return;
    // A project without a name shows an empty field: the text of the project
    // shown before must never be written into this one by the next edit.
    m_shownName = m_project->name();
    m_projectNameField->field()->setText(m_shownName);
    // Status needs no remembered value: dataChanged writes what the button shows and marks it as
    // merely shown when another control was the sender.
    m_statusField->setStatus(m_project->projectStatus());
    m_shownNotes = m_project->notes();
    m_notesField->field()->setText(m_shownNotes);
    const std::optional<platform::Date> due = m_project->dueDate();
    m_projectHadDueDate = due.has_value();
    // The picker has to show some date, so a project without one gets the current time. That date
    // is for display and must not reach the project by itself.
    m_dueDateField->setDate(due.value_or(platform::now()));
    // Read back from the picker instead of taken from the project, so that pickedDueDate compares
    // two values that came from the same control.
    m_pickerDate = m_dueDateField->date();
    if (QVClient *client = m_project->client()) {
        m_clientField->field()->setText(client->displayName());
        m_clientField->field()->setPlaceholderText(QString());
    } else {
        m_clientField->field()->setText(QString());
        m_clientField->field()->setPlaceholderText(platform::localized(QStringLiteral("No Client")));
    }
    updateTotals();
    reloadStatus();
}

// The first row and the history button are not in the list, so they stay usable while the header
// is collapsed.
void QVProjectInfoTopView::setLowerRowsHidden(bool hidden)
{
    for (platform::View *view : std::initializer_list<platform::View *>{
             m_statusLabel, m_statusField, m_dueDateLabel, m_dueDateField, m_timeSpentLabel, m_timeSpentField,
             m_notesLabel, m_notesField})
        view->setHidden(hidden);
}

void QVProjectInfoTopView::updateTotals()
{
    if (!hasLiveProject())
        return;
    QVCurrency *currency = m_project->currency();
    // A project without a currency hands the formatter an empty code.
    m_priceField->field()->setText(
        ZVFunctions::currencyFormatter(m_project->projectPrice(), currency ? currency->code() : QString()));
    m_timeSpentField->setSeconds(m_project->projectTime());
}

void QVProjectInfoTopView::reloadStatus()
{
    if (!hasLiveProject())
        return;
    QVProjectsController *projects = controller();
    QVProjectInfoViewContainer *container = projects ? projects->infoViewContainer() : nullptr;
    if (!container)
        return;
    // A closed project gets no stamp, even if its due date has passed. A missing status is read as
    // 0.
    const bool closed = m_project->status().value_or(0) == QVProjectStatusClosed;
    container->setOverdue(!closed && m_project->overdue());
}

std::optional<platform::Date> QVProjectInfoTopView::pickedDueDate() const
{
    const platform::Date picked = m_dueDateField->date();
    // Say the project has no due date and the user edits the notes: the picker still holds the
    // date from reload, the two are equal, and the project's empty date is returned instead of the
    // one on display.
    if (picked == m_pickerDate)
        return m_project->dueDate();
    return picked;
}

// The common handler for the name, status, due date and notes. It notes the old values, writes all
// four, records real changes in the history, and then updates the stamp and the sidebar. Because
// one edit writes all the fields, each write must first decide whether its control holds a new
// value or an old display.
void QVProjectInfoTopView::dataChanged(QObject *sender)
{
    if (!hasLiveProject())
        return;
    // A local copy, because the calls below can give this header another project or destroy it
    // while the work goes on with the one that was edited.
    QVProject *project = m_project;
    QPointer<QVProjectInfoTopView> self(this);
    // The old values must be read before the first setter runs; the history records and the
    // sidebar update depend on the difference.
    const bool wasOverdue = project->overdue();
    const qint64 oldStatus = project->status().value_or(0);
    const std::optional<platform::Date> oldDueDate = project->dueDate();

    // A field the user left as reload filled it stands for the project's
    // value now: a rename elsewhere (the sidebar) is not undone by a stale
    // field.
    // The field whose typing ends here is the user's even as it was shown:
    // the save meets another program's change of it.
    const QString typedName = m_projectNameField->field()->text();
    const QString typedNotes = m_notesField->field()->text();
    auto typedIn = [sender](ZVTextField *field) { return sender == field && field->endedWithTyping(); };
    const bool nameTyped = typedIn(m_projectNameField->field());
    // The notes tell the end of their typing on their own (no sender).
    const bool notesTyped = m_notesField->field()->endsTyping();
    {
        // The braces limit the mark to this one setter, so the notes and the later writes are not
        // taken for typed names.
        platform::TypedValues typed(project, nameTyped);
        // Suppose reload showed "A", the sidebar then renamed the project to "B", and the user
        // edits the notes. The field still reads "A", equal to the remembered name and not typed,
        // so "B" is written back.
        project->setName(typedName != m_shownName || nameTyped ? typedName : project->name());
    }
    {
        platform::TypedValues typed(project, notesTyped);
        project->setNotes(typedNotes != m_shownNotes || notesTyped ? typedNotes : project->notes());
    }
    // The text of the field is remembered, not the name of the project. In the case above it stays
    // "A", so the next edit still recognises the field as stale.
    m_shownName = typedName;
    m_shownNotes = typedNotes;
    // A pick writes its own value alone: the other picker only shows its
    // own, which another program may have changed since it was filled. A
    // save told by no control (the notes) writes them as they are.
    auto shownOnly = [sender](QObject *control) { return sender && sender != control; };
    {
        // After a pick in the status button this mark is true for the due date and false for the
        // status below. After an edit of the notes there is no sender, and it is false for both.
        platform::ShownValues shown(shownOnly(m_dueDateField));
        project->setDueDate(pickedDueDate());
    }
    // Compared after the write with the value held before it, so an edit of another field leaves
    // no record.
    if (project->dueDate() != oldDueDate)
        QVHistory::addProjectDueDateCahngedRecord(project);

    {
        platform::ShownValues shown(shownOnly(m_statusField));
        project->setProjectStatus(m_statusField->status());
    }
    if (project->status().value_or(0) != oldStatus)
        QVHistory::addProjectStatusChangedRecord(project);

    // An emptied name becomes the default one in the project, while the field stays empty until
    // the next reload. The remembered name is then empty too, so a later edit elsewhere keeps the
    // default.
    if (project->name().isEmpty())
        project->setName(platform::localized(QStringLiteral("New Project")));
    // Both the status and the due date decide about the stamp, so this has to follow their
    // setters.
    reloadStatus();

    QVProjectsController *projects = controller();
    QVDocument *document = projects ? projects->document() : nullptr;
    QVGroupsController *groups = document ? document->groupsController() : nullptr;
    if (!groups)
        return;
    // Reloading the sidebar or changing its selection can tear down the screen, so each step below
    // tests its target again.
    QPointer<QVGroupsController> sidebar(groups);
    QPointer<QVProjectsController> screen(projects);
    const qint64 status = project->status().value_or(0);
    if (oldStatus != QVProjectStatusClosed && status == QVProjectStatusClosed) {
        // The sidebar lists open projects only: the row goes, the screen
        // keeps showing the project under "Projects".
        if (groups->selectedProject() == project) {
            // The order matters: the list is rebuilt without the row, the selection moves to
            // "Projects", and only then is the screen given the project again, as a change of
            // selection may alter what it shows.
            groups->reloadGroups();
            if (sidebar)
                sidebar->selectProjects();
            if (screen) {
                screen->setProject(project);
                screen->reload();
            }
        }
    } else if (oldStatus == QVProjectStatusClosed && status != QVProjectStatusClosed) {
        // A reopened project has to be back in the list before its row can be selected.
        groups->reloadGroups();
        if (sidebar)
            sidebar->selectProject(project);
    }
    // The overdue test below reads the project, which may have lost its context during the calls
    // above.
    if (!self || !sidebar || !project->managedObjectContext())
        return;
    // The sidebar is refreshed only when the overdue state flipped and its project rows are
    // unfolded.
    if (project->overdue() != wasOverdue && sidebar->projectsExpanded())
        sidebar->refresh();
}

// Saves first, so that the sidebar reads the new name, including the default one dataChanged puts
// in place of an empty name. The save can destroy this view, hence the check before the controller
// is used.
void QVProjectInfoTopView::nameChanged(QObject *sender)
{
    QPointer<QVProjectInfoTopView> self(this);
    dataChanged(sender);
    if (!self)
        return;
    QVProjectsController *projects = controller();
    QVDocument *document = projects ? projects->document() : nullptr;
    if (QVGroupsController *groups = document ? document->groupsController() : nullptr)
        groups->refresh();
}

// The chooser is one shared object. It is set up afresh when it is hidden or serves another
// document; while it is open for this one, a keystroke changes only its filter.
void QVProjectInfoTopView::showPopUp(QObject *)
{
    QVProjectsController *projects = controller();
    QVDocument *document = projects ? projects->document() : nullptr;
    if (!document)
        return;
    QVClientsPopUp *chooser = QVClientsPopUp::sharedInstance();
    if (!chooser->isVisible() || chooser->document() != static_cast<QVDocumentService *>(document)) {
        chooser->setDocument(document);
        chooser->setFrame(QRectF(0, 0, 200, 200));
        chooser->setCurrentClient(m_project ? m_project->client() : nullptr);
        // A null target view stands for window coordinates, which go together with the base window
        // set below.
        QRectF base = m_clientField->convertRectToView(m_clientField->bounds(), nullptr);
        base.translate(0, 5);
        chooser->setBaseRect(base);
        chooser->setBaseWindow(window());
        // Earlier users of the shared chooser may still be registered; without clearing them a
        // choice made here would reach them as well.
        chooser->selectionActions()->clearActions();
        chooser->selectionActions()->addTarget(this, &QVProjectInfoTopView::clientChosen);
    }
    chooser->setFilterByString(m_clientField->field()->text());
    chooser->show();
}

// A sender that is not a chooser is treated like a choice without a client, which setClient
// resolves from the text in the field.
void QVProjectInfoTopView::clientChosen(QObject *sender)
{
    auto *chooser = qobject_cast<QVClientsPopUp *>(sender);
    setClient(chooser ? chooser->selectedClient() : nullptr);
}

// Three cases: a given client is assigned; no client but some text creates a client of that name;
// no client and no text takes the client off the project. In each the screen is reloaded last,
// after the history record is added.
void QVProjectInfoTopView::setClient(QVClient *client)
{
    if (!hasLiveProject())
        return;
    QVProject *project = m_project;
    QPointer<QVProjectInfoTopView> self(this);
    QPointer<QVProjectsController> projects(controller());
    QVDocument *document = projects ? projects->document() : nullptr;
    if (client) {
        m_clientField->field()->setText(client->displayName());
        // Read before the assignment, so that choosing the client the project already has adds no
        // record.
        QVClient *previous = project->client();
        project->setClient(client);
        if (previous != client)
            QVHistory::addProjectClientChangedRecord(project);
        if (projects)
            projects->reload();
        return;
    }
    const QString typed = m_clientField->field()->text();
    if (!typed.isEmpty()) {
        QVDatabase *database = document ? document->database() : nullptr;
        if (!database)
            return;
        QVClient *created = database->createClient();
        created->setFullNameValue(typed);
        project->setClient(created);
        QVHistory::addProjectClientChangedRecord(project);
        // Reloads the sidebar after the new client has been created and assigned.
        if (QVGroupsController *groups = document->groupsController())
            groups->reloadGroups();
        if (projects)
            projects->reload();
        // Reloading may have destroyed the header. If it is still there, the new name is left
        // selected, so typing replaces it.
        if (self)
            m_clientField->field()->selectText();
        return;
    }
    project->setClient(nullptr);
    QVHistory::addProjectClientDeletedRecord(project);
    if (projects)
        projects->reload();
}

// Leaving the field does not create a client. The chooser decides from the current client and the
// text which one stays, and the project is written only if that differs.
void QVProjectInfoTopView::endClientEditing(QObject *)
{
    if (!hasLiveProject())
        return;
    const QString text = m_clientField->field()->text();
    QVClientsPopUp *chooser = QVClientsPopUp::sharedInstance();
    QVClient *current = m_project->client();
    QVClient *kept = chooser->clientAfterTyping(current, text);
    if (kept != current)
        m_project->setClient(kept);
    // Puts the full display name back over a partly typed one.
    if (QVClient *client = m_project->client())
        m_clientField->field()->setText(client->displayName());
    m_clientField->field()->setPlaceholderText(
        m_project->client() ? QString() : platform::localized(QStringLiteral("No Client")));
    chooser->hide();
}

void QVProjectInfoTopView::showHistoryPopUp(QObject *)
{
    QVHistoryPopUp *history = QVHistoryPopUp::sharedInstance();
    // Tested before the project, so that an open pop-up can still be closed when its project is
    // gone.
    if (history->isVisible()) {
        history->hide();
        m_historyButton->setButtonDown(false);
        return;
    }
    if (!hasLiveProject())
        return;
    // The button stays pressed while the pop-up is open; historyClosed releases it when the pop-up
    // closes in another way than by this button.
    m_historyButton->setButtonDown(true);
    history->setHeaderTitle(platform::localized(QStringLiteral("Project History")));
    history->setHistoryRecords(m_project->history());
    QRectF base = m_historyButton->convertRectToView(m_historyButton->bounds(), nullptr);
    base.translate(0, 1);
    // The anchor is one point narrower than the button: 14 for the 15 points set in the
    // constructor.
    base.setWidth(base.width() - 1);
    history->setBaseRect(base);
    history->setBaseWindow(window());
    // The pop-up is shared, so targets left by an earlier user must go before this header
    // registers.
    history->closeActions()->clearActions();
    history->closeActions()->addTarget(this, &QVProjectInfoTopView::historyClosed);
    // A click on the button toggles instead of closing and opening again.
    history->removeAllIgnoreClickInViews();
    history->addIgnoreClickInView(m_historyButton);
    history->show();
}

void QVProjectInfoTopView::historyClosed(QObject *)
{
    m_historyButton->setButtonDown(false);
}

void QVProjectInfoTopView::updateTopViewHeight(QObject *)
{
    if (QVProjectsController *projects = controller())
        projects->updateTopViewFrame();
}

void QVProjectInfoTopView::mouseDown(const platform::Event &event)
{
    // A double click acts like the info button of the status bar, which is passed along as the
    // sender. The controller may destroy the header in response, so the base class sees the event
    // only if the header survived.
    if (event.clickCount() == 2) {
        QPointer<QVProjectInfoTopView> self(this);
        QVProjectsController *projects = controller();
        QVDocument *document = projects ? projects->document() : nullptr;
        QVStatusBarController *bar = document ? document->statusBarController() : nullptr;
        if (projects)
            projects->infoClicked(bar ? bar->infoButton() : nullptr);
        if (!self)
            return;
    }
    QVInfoTopView::mouseDown(event);
}

// The order is fixed: widths are scaled first, positions are summed from the widths, and the notes
// field spans the positions. Fields are scaled only when the old width was above 700, which also
// keeps a zero width out of the division.
void QVProjectInfoTopView::resizeSubviewsWithOldSize(const QSizeF &oldSize)
{
    QVInfoTopView::resizeSubviewsWithOldSize(oldSize);
    if (oldSize.width() > 700)
        doResize(frame().width() / oldSize.width());
    adjustPositions();
    updateNotesFieldFrame();
}

// The pad evens out the columns: 135 + 7 and 133 + 9 both make the 142 of the first row. The
// fields thus scale and clamp alike and stay aligned. A ratio of 1.2 turns 142 into 170, leaving
// the status button 163; a ratio of 0.8 gives 114, which is raised to 117.
void QVProjectInfoTopView::doResize(double ratio)
{
    const struct {
        platform::View *field;
        double pad;
    } fields[] = {{m_projectNameField, 0}, {m_statusField, 7}, {m_clientField, 0},
                  {m_dueDateField, 9},     {m_priceField, 0},  {m_timeSpentField, 9}};
    for (const auto &entry : fields) {
        double w = entry.field->frame().width() + entry.pad;
        w = std::round(w * ratio);
        if (w > maxFieldWidth())
            w = maxFieldWidth();
        else if (w < 117)
            w = 117;
        entry.field->setFrameSize(QSizeF(w - entry.pad, entry.field->frame().height()));
    }
}

// Centres the three columns and then shifts them 30 points left. With the constructor's widths the
// total is 257 + 267 + 267 = 791; in a header 1000 wide, 104.5 rounds to 105 and the first column
// starts at 75.
void QVProjectInfoTopView::adjustPositions()
{
    const double total = (m_projectNameLabel->frame().width() + smallSpacing() + m_projectNameField->frame().width())
                         + (spacing() + m_payeeLabel->frame().width() + smallSpacing() + m_clientField->frame().width())
                         + (spacing() + m_priceLabel->frame().width() + smallSpacing() + m_priceField->frame().width());
    const double x0 = std::round((frame().width() - total) / 2) - 30;
    setX(m_projectNameLabel, x0);
    setX(m_statusLabel, x0);
    setX(m_notesLabel, x0);
    // From here on each x builds on one set just before, so the columns must be placed from left
    // to right.
    setX(m_projectNameField, right(m_projectNameLabel) + smallSpacing());
    // The same inset as in the starting frames, 143 against 140; the due date below keeps its 4 in
    // the same way.
    setX(m_statusField, m_projectNameField->frame().x() + 3);
    setX(m_payeeLabel, right(m_projectNameField) + spacing());
    setX(m_dueDateLabel, m_payeeLabel->frame().x());
    setX(m_clientField, right(m_payeeLabel) + smallSpacing());
    setX(m_dueDateField, m_clientField->frame().x() + 4);
    setX(m_priceLabel, right(m_clientField) + spacing());
    setX(m_timeSpentLabel, m_priceLabel->frame().x());
    setX(m_priceField, right(m_priceLabel) + smallSpacing());
    setX(m_timeSpentField, m_priceField->frame().x());
}

// Stretches the notes from the left edge of the name field to the right edge of the price field,
// 190 to 866 in the example of adjustPositions. The height is kept, because the text area sets it
// from its content.
void QVProjectInfoTopView::updateNotesFieldFrame()
{
    const double x = m_projectNameField->frame().x();
    const QRectF notes = m_notesField->frame();
    m_notesField->setFrame(QRectF(x, notes.y(), right(m_priceField) - x, notes.height()));
}

// Fills the whole bounds with one opaque colour whatever part is dirty; Copy replaces the pixels
// instead of blending with them.
void QVProjectInfoTopView::drawRect(const QRectF &)
{
    if (platform::GraphicsContext *context = platform::GraphicsContext::current())
        context->fillRect(bounds(), platform::Color::deviceRGB(115 / 255.0, 132 / 255.0, 146 / 255.0, 1),
                          platform::CompositingOperation::Copy);
}
