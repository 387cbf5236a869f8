/*
 * Builds one fixed-size modal panel and drives it from show() to closeWindow(): show() fills the
 * pop-up through reload() and fillProjects(), then blocks in a modal run that closeWindow()
 * aborts. The pop-up's items hold the current choice, and createTimer(), setDefaultProject() and
 * the context handlers read it back through selectedProject(). When a context is replaced,
 * contextWillChange() has to run before contextDidChange(), because the first stores the pick's
 * URI in m_keptProject and the second consumes it.
 */
#include "screens/projects/QVNewTimerWindow.h"

#include "app/QVDocument.h"
#include "app/QVGlobal.h"
#include "app/QVGroupsController.h"
#include "controls/QVPopUpButton.h"
#include "controls/QVPopUpWindow.h"
#include "controls/QVPopUpWindowButton.h"
#include "controls/QVPopUpWindowLine.h"
#include "controls/QVTextField.h"
#include "kit/ZVActionList.h"
#include "kit/ZVFonts.h"
#include "kit/ZVGUI.h"
#include "kit/ZVLabel.h"
#include "kit/ZVTextField.h"
#include "kit/ZVView.h"
#include "model/QVContextDatabase.h"
#include "model/QVPreferences.h"
#include "model/QVProject.h"
#include "model/QVTimer.h"
#include "platform/foundation/StringTable.h"
#include "platform/graphics/Color.h"
#include "platform/store/Context.h"
#include "platform/ui/Application.h"
#include "platform/ui/MenuItem.h"
#include "screens/projects/QVStatusMenuController.h"

#include <QPointer>
#include <QSet>
#include <algorithm>
#include <optional>
#include <utility>

namespace {

constexpr double PanelWidth = 254;
constexpr double PanelHeight = 177;

// The panel's frames are laid out from its bottom edge up; its document view
// counts from the top.
QRectF fromBottom(double x, double y, double width, double height)
{
    // Turns a distance from the bottom edge into one from the top. The title's y of 140 with
    // height 20 becomes 177 - 140 - 20 = 17, and the buttons at 20 with height 21 land at 136.
    return QRectF(x, PanelHeight - y - height, width, height);
}

ZVLabel *makeLabel(const QRectF &frame, const QString &text, int size, unsigned long alignment)
{
    auto *label = new ZVLabel(frame);
    label->setText(text);
    label->setFont(ZVFonts::myriadProRegularWithSize(size));
    label->setHorizontalAlignment(alignment);
    label->setColor(platform::Color::fromBytes(59, 59, 59));
    label->setShadowColor(platform::Color::deviceWhite(1, 1));
    return label;
}

QVProject *projectOf(const platform::MenuItem *item)
{
    if (!item)
        return nullptr;
    // Reads the same pointer type that fillProjects() stores. An empty variant gives null, and the
    // cast turns an object of another class into null as well, so callers need a single test.
    return dynamic_cast<QVProject *>(item->representedObject().value<platform::ManagedObject *>());
}

} // namespace

namespace {
QVNewTimerWindow *g_newTimerWindow = nullptr;
}

QVNewTimerWindow *QVNewTimerWindow::sharedInstance()
{
    // Kept for the process; its panel must not outlive the application
    // object in a static's destructor.
    if (!g_newTimerWindow)
        g_newTimerWindow = new QVNewTimerWindow();
    return g_newTimerWindow;
}

QVNewTimerWindow *QVNewTimerWindow::existingInstance()
{
    // Does not build the panel, unlike sharedInstance(), so the caller has to test for null.
    return g_newTimerWindow;
}

QVNewTimerWindow::QVNewTimerWindow()
{
    m_popUpWindow = std::make_unique<QVPopUpWindow>(QSizeF(PanelWidth, PanelHeight));
    m_popUpWindow->setMovableByWindowBackground(true);
    ZVView *content = m_popUpWindow->documentView();

    m_titleLabel = makeLabel(fromBottom(0, 140, PanelWidth, 20), platform::localized(QStringLiteral("New Timer")), 18, 2);
    content->addSubview(m_titleLabel);
    content->addSubview(new QVPopUpWindowLine(fromBottom(8, 131, PanelWidth - 16, 2)));
    content->addSubview(new QVPopUpWindowLine(fromBottom(8, 47, PanelWidth - 16, 2)));
    content->addSubview(
        makeLabel(fromBottom(0, 100, 100, 20), platform::localized(QStringLiteral("Description")), 12, 1));
    content->addSubview(makeLabel(fromBottom(0, 60, 100, 20), platform::localized(QStringLiteral("Project")), 12, 1));

    m_nameField = new QVTextField(fromBottom(110, 100, 120, 21));
    m_nameField->setShowBorder(true);
    // Escape and Return act from inside the text field here; the two buttons carry the same keys
    // as their key equivalents further down.
    if (ZVTextField *field = m_nameField->field()) {
        field->escPressedActions()->addTarget(this, &QVNewTimerWindow::closeWindow);
        field->enterPressedActions()->addTarget(this, &QVNewTimerWindow::createTimer);
    }
    content->addSubview(m_nameField);

    m_projectNameField = new QVPopUpButton(fromBottom(110, 60, 120, 20), true);
    ZVGUI::setLeftBorder(13, m_projectNameField->label());
    // The pick is stored as soon as it changes, so it stays remembered even when the panel is then
    // cancelled.
    m_projectNameField->valueChangedActions()->addTarget(this, &QVNewTimerWindow::setDefaultProject);
    content->addSubview(m_projectNameField);

    m_cancelButton = new QVPopUpWindowButton(fromBottom(90, 20, 64, 21));
    m_cancelButton->setAutoresizingMask(platform::View::MaxXMargin);
    m_cancelButton->label()->setText(platform::localized(QStringLiteral("Cancel")));
    m_cancelButton->clickActions()->addTarget(this, &QVNewTimerWindow::closeWindow);
    content->addSubview(m_cancelButton);

    m_saveButton = new QVPopUpWindowButton(fromBottom(165, 20, 64, 21));
    m_saveButton->setAutoresizingMask(platform::View::MaxXMargin);
    m_saveButton->label()->setText(platform::localized(QStringLiteral("Create")));
    m_saveButton->clickActions()->addTarget(this, &QVNewTimerWindow::createTimer);
    m_saveButton->setKeyEquivalent(QStringLiteral("\r"));
    m_cancelButton->setKeyEquivalent(QStringLiteral("\x1b"));
    content->addSubview(m_saveButton);
}

QVNewTimerWindow::~QVNewTimerWindow() = default;

// ---- Showing and closing --------------------------------------------------------------------

void QVNewTimerWindow::show()
{
    // With no project to offer, the modal run is skipped too, so show() returns at once.
    if (!reload())
        return;
    platform::Application *app = platform::Application::shared();
    app->activate();
    m_popUpWindow->moveToCenter();
    m_popUpWindow->makeKeyAndOrderFront();
    if (ZVTextField *field = m_nameField->field())
        m_popUpWindow->makeFirstResponder(field);
    // Blocks until the run is aborted, so placement and keyboard focus have to be settled before
    // this call.
    app->runModalForWindow(m_popUpWindow.get());
}

void QVNewTimerWindow::closeWindow(QObject *)
{
    // Hidden first, so the visibility tests in the two context handlers already pass the panel
    // over. Emptying the pop-up then drops its project pointers, which those handlers would no
    // longer replace in a hidden panel.
    m_popUpWindow->orderOut();
    m_projectNameField->setItems({});
    if (platform::Application *app = platform::Application::existing())
        app->abortModal();
}

bool QVNewTimerWindow::reload()
{
    if (ZVTextField *field = m_nameField->field())
        field->setStringValue(QString());
    // No pick is passed, so each opening starts from the remembered project and not from the
    // choice of the previous run.
    return fillProjects(nullptr);
}

bool QVNewTimerWindow::fillProjects(QVProject *pick)
{
    const QList<QVProject *> projects = projectsInDocuments();
    if (projects.isEmpty()) {
        // Also reached from contextDidChange() while the panel is open; closing then ends the
        // modal run that show() is waiting in.
        closeWindow();
        return false;
    }
    QVariantList items;
    for (QVProject *project : projects)
        items.append(QVariant::fromValue<platform::ManagedObject *>(project));
    m_projectNameField->setItems(items);
    // Tries the given pick, then the remembered project, then index 0. With no pick and the
    // remembered project third in the list, index 2 is selected; if that project is closed it is
    // not in the list, indexOf gives -1 and the first entry is taken.
    qsizetype at = pick ? projects.indexOf(pick) : -1;
    if (at < 0) {
        QVProject *last = lastProject();
        at = last ? projects.indexOf(last) : -1;
    }
    m_projectNameField->selectItemAtIndex(at >= 0 ? int(at) : 0);
    return true;
}

void QVNewTimerWindow::contextWillChange(platform::Context *context)
{
    if (!context || !m_popUpWindow->isVisible())
        return;
    // Read before the items are replaced, since the selection is the only place the pick can be
    // found.
    QVProject *picked = selectedProject();
    // The URI is kept instead of the pointer, because the object belongs to the context that is
    // being given up.
    if (picked && picked->owningContext() == context)
        m_keptProject = picked->objectID().URIRepresentation();
    // The other documents' projects stay offered; the pick among them too.
    QVariantList items;
    qsizetype at = -1;
    for (const QVariant &item : m_projectNameField->items()) {
        auto *project = dynamic_cast<QVProject *>(item.value<platform::ManagedObject *>());
        if (!project || project->owningContext() == context)
            continue;
        // The index counts in the filtered list. If A belongs to the leaving context and B and C
        // do not, a pick of C gives 1, not its former 2.
        if (project == picked)
            at = items.size();
        items.append(item);
    }
    m_projectNameField->setItems(items);
    // A pick from the leaving context has no index here and is restored in contextDidChange().
    if (at >= 0)
        m_projectNameField->selectItemAtIndex(int(at));
}

void QVNewTimerWindow::contextDidChange(platform::Context *context)
{
    if (!m_popUpWindow->isVisible())
        return;
    QVProject *pick = selectedProject();
    // Taken and cleared in one step, so a later change cannot bring back an old pick. If nothing
    // was kept, the pop-up's present selection is used as it is.
    const QUrl kept = std::exchange(m_keptProject, QUrl());
    if (context && kept.isValid()) {
        // Only the same store, or a copy of it, knows the project.
        const std::optional<platform::ObjectID> id = context->managedObjectIDForURIRepresentation(kept);
        // A project the new context cannot find becomes null, and fillProjects() falls back to the
        // remembered one.
        pick = id ? dynamic_cast<QVProject *>(context->existingObjectWithID(*id)) : nullptr;
    }
    fillProjects(pick);
}

QList<QVProject *> QVNewTimerWindow::projectsInDocuments() const
{
    QList<QVProject *> projects;
    for (platform::Context *context : QVStatusMenuController::sharedInstance()->openContexts()) {
        // Status 3 selects the closed projects. They go into a set so that the test for each
        // project of the context below is a hash lookup, not a search through a list.
        const QList<QVProject *> closed = QVContextDatabase::getProjectsWithStatus(3, context);
        const QSet<QVProject *> closedSet(closed.cbegin(), closed.cend());
        for (QVProject *project : QVContextDatabase::getProjectsSortedByNameInContext(context)) {
            if (!closedSet.contains(project))
                projects.append(project);
        }
    }
    // Each context's list comes sorted, but joining them breaks the order across documents. Equal
    // names keep the order of the open contexts. The comparison is case-sensitive, so "Zeta" comes
    // before "alpha".
    std::stable_sort(projects.begin(), projects.end(),
                     [](QVProject *a, QVProject *b) { return a->name().compare(b->name()) < 0; });
    return projects;
}

QVProject *QVNewTimerWindow::lastProject() const
{
    platform::Context *context = nullptr;
    if (QVDocument *document = QVGlobal::currentDocument())
        context = document->managedObjectContext();
    // Without a current document, or when it has no context, the first open context stands in for
    // it.
    if (!context) {
        const QList<platform::Context *> contexts = QVStatusMenuController::sharedInstance()->openContexts();
        context = contexts.isEmpty() ? nullptr : contexts.constFirst();
    }
    return context ? QVContextDatabase::getLastProjectInContext(context) : nullptr;
}

QVProject *QVNewTimerWindow::selectedProject() const
{
    return projectOf(m_projectNameField->selectedItem());
}

// ---- Creating -------------------------------------------------------------------------------

void QVNewTimerWindow::beep()
{
    // Counted even when no application object exists to make the sound.
    ++m_beeps;
    if (platform::Application *app = platform::Application::existing())
        app->beep();
}

void QVNewTimerWindow::createTimer(QObject *)
{
    ZVTextField *field = m_nameField->field();
    const QString description = field ? field->stringValue() : QString();
    // Only an empty text is refused; a description of blanks passes. This test comes first, so an
    // empty field without a project beeps once.
    if (description.isEmpty()) {
        beep();
        return;
    }
    QVProject *project = selectedProject();
    platform::Context *context = project ? project->managedObjectContext() : nullptr;
    if (!context) {
        beep();
        return;
    }
    // Both refusals return above this line, so a group opened here is also closed at the end. The
    // refreshes below run inside it, and changes they register in this context belong to the same
    // undo step.
    QVContextDatabase::beginUndoGroupingWithName(platform::localized(QStringLiteral("Create Timer")), context);
    QVTimer *timer = QVContextDatabase::createTimerInContext(context);
    if (timer) {
        timer->setName(description);
        timer->setProject(project);
    }
    context->processPendingChanges();
    // Closing empties the pop-up, so the project and its context had to be read from it
    // beforehand.
    closeWindow();
    if (QVDocument *document = QVGlobal::documentByContext(context)) {
        if (QVGroupsController *groups = document->groupsController())
            groups->reload();
    }
    QVStatusMenuController *menu = QVStatusMenuController::sharedInstance();
    menu->reload();
    menu->setMainTimer(timer);
    QVContextDatabase::endUndoGroupingInContext(context);
}

void QVNewTimerWindow::setDefaultProject(QObject *)
{
    QVProject *project = selectedProject();
    platform::Context *context = project ? project->managedObjectContext() : nullptr;
    if (!context)
        return;
    // Remembering a pick should not become a step the user can undo. The early return lies above
    // this call, so disabling and enabling stay paired.
    QVContextDatabase::disableUndoRegistrationInContext(context);
    if (QVPreferences *preferences = QVContextDatabase::getPreferencesInContext(context))
        preferences->setLastProjectID(project->objectID().URIText());
    QVContextDatabase::enableUndoRegistrationInContext(context);
}
