// The Modeler window opened from the frame's menu: models kept in the
// project, drawing through the toolbar, layers, panes, settings, the
// commands' states and printing.

#include "document/memosandlinks.h"
#include "common/eventwait.h"
#include "framefixture.h"
#include "store/storeids.h"

#include "app/appids.h"
#include "app/listwindows.h"
#include "panes/objectlistctrl.h"
#include "panes/objectlistwindow.h"
#include "panes/objtreectrl.h"

#include "common/printcapture.h"
#include "common/screenshots.h"
#include "platform/profile/privateprofile.h"
#include "store/rowbuffer.h"
#include "store/storedmodel.h"
#include "ui/commandtoolbar.h"
#include "ui/propertiesdlg.h"
#include "ui/propertygrid.h"
#include "visual/modelerdlg.h"
#include "app/treecontroller.h"
#include "app/memocontroller.h"
#include "app/contextcommands.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPdfDocument>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>

namespace {

using namespace frametest;

// Works the Modeler window as a user would: opened from the frame's menu, driven by toolbar, menu
// bar and mouse, and closed again. The helpers act on the window field, so Open has to come before
// them and a test must swap that field to drive a second window. Results are read from the canvas
// core, the lists, the project store, the profile and the files written. Where a popup or a dialog
// may run its own event loop, the reaction to it is set up before the click that opens it.
class ModelerTest : public FrameTest {
protected:
    // A new project without models, so the first Open in a test meets an empty list.
    void SetUp() override
    {
        FrameTest::SetUp();
        ShowFrame();
        OpenThroughMenu(MakeProject(QStringLiteral("maps.k10")));
        ASSERT_FALSE(OpenPath().isEmpty());
    }
    void TearDown() override
    {
        // The pointer is null when the window has already been closed and deleted.
        if (window)
            window->close();
        // Lets the closing finish while the frame is still there.
        QCoreApplication::processEvents();
        FrameTest::TearDown();
    }
    /// Opens the window through the frame's Window menu.
    CModelerDlg* Open()
    {
        ClickMenuCommand(*frame, kWindowMenu, FrameModelerCommand::Open);
        window = frame->Trees().ModelEditor();
        // An expectation, not an assertion, because an assertion cannot be used in a function that
        // returns a value. Callers assert on the returned pointer.
        EXPECT_TRUE(window);
        if (window) {
            // Clicks sent to a window that is not yet on screen may be lost.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window.data(), testutil::kEventWaitMs));
        }
        // Null tells the caller that no window came up.
        return window;
    }
    // Closes through the window's own menu and then waits until the frame no longer knows the
    // window, so that a following Open makes a new one.
    void CloseWindow()
    {
        ClickModelerMenu(0, SharedCommand::Close);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !frame->Trees().ModelEditor(); }, testutil::kEventWaitMs));
    }
    // States are brought up to date first. A hidden or disabled button stops here with its command
    // number, instead of swallowing the click without effect.
    void ClickButton(int command)
    {
        window->UpdateCommands();
        QAction* action = window->ToolBar()->CommandAction(command);
        ASSERT_TRUE(action) << command;
        ASSERT_TRUE(action->isVisible() && action->isEnabled()) << command;
        // Gives null when the toolbar has no widget for the action.
        QWidget* button = window->ToolBar()->widgetForAction(action);
        ASSERT_TRUE(button) << command;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    /// Clicks an item of the window's menu bar, as a user does.
    void ClickModelerMenu(int menuIndex, int command)
    {
        QMenuBar* bar = window->MenuBar();
        // The value call returns null for an index past the end, where plain indexing would not be
        // allowed.
        QAction* title = bar->actions().value(menuIndex);
        ASSERT_TRUE(title);
        // Menu titles are painted by the bar and are no widgets of their own, so the click goes to
        // the place of the title.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
        QMenu* menu = title->menu();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu, testutil::kEventWaitMs));
        QAction* item = window->MenuAction(command);
        // A greyed item would take the click and do nothing, so it is caught here.
        ASSERT_TRUE(item && item->isEnabled()) << command;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    }
    /// Picks the item of the next popup menu that carries the command.
    void WhenPopupShows(int command)
    {
        // To be called before the click that opens the popup: the popup may hold up the caller in
        // its own event loop, and a timer still runs there.
        auto* timer = new QTimer(qApp);
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, command] {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // Not open yet, so the next tick tries again in 10 milliseconds.
            if (!popup || !popup->isVisible())
                return;
            // Stopped before the click, so a second popup opened by that click is left alone. The
            // timer is deleted later because its own signal is still being handled.
            timer->stop();
            timer->deleteLater();
            for (QAction* action : popup->actions())
                if (action->data().toInt() == command)
                    QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(action).center());
        });
        timer->start();
    }
    // Reads the names from the project store, not from the list on screen, so a test can compare
    // the two.
    QStringList ModelNames()
    {
        QList<qint32> ids;
        QStringList names;
        EXPECT_TRUE(db().ListModels(ids, names));
        return names;
    }
    // Finds the list row by the model's id. Null means that the list has no such model, which the
    // deletion test relies on.
    QListWidgetItem* ModelItem(qint32 id)
    {
        for (int row = 0; row < window->ModelsList()->count(); ++row)
            if (window->ModelsList()->item(row)->data(Qt::UserRole).toInt() == id)
                return window->ModelsList()->item(row);
        return nullptr;
    }
    /// The ids of the items marked current.
    QList<qint32> CurrentMarks()
    {
        // Gathers the marked rows instead of stopping at the first, so a test notices two marks as
        // well as none.
        QList<qint32> marked;
        for (int row = 0; row < window->ModelsList()->count(); ++row)
            if (window->ModelsList()->item(row)->data(Qt::UserRole + 1).toInt() == 1)
                marked.append(window->ModelsList()->item(row)->data(Qt::UserRole).toInt());
        return marked;
    }
    /// Types a new name into the item's in-place editor.
    void RenameInPlace(QListWidget* list, QListWidgetItem* item, const QString& text)
    {
        list->setCurrentItem(item);
        list->editItem(item);
        QCoreApplication::processEvents();
        QLineEdit* editor = nullptr;
        // An editor from an earlier rename may still be a child of the list while it waits for
        // deletion, so only a visible one is taken.
        for (QLineEdit* open : list->findChildren<QLineEdit*>())
            if (open->isVisible())
                editor = open;
        ASSERT_TRUE(editor);
        // Selects the present name so that the typed text replaces it instead of being added to
        // it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
        // Return commits the edit; the events that follow let the window take the new name over.
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    /// The canvas point in the middle of the object, laid out first.
    QPoint ObjectPoint(qint32 id)
    {
        ModelerCanvas* canvas = window->Canvas();
        // The bounds are read below, so the drawing is brought up to date first.
        canvas->RenderNow();
        const qint32 index = canvas->FindObjectIndex(id);
        EXPECT_GE(index, 0) << id;
        // The expectation above has reported the missing object. A null point is returned so that
        // no element outside the list is read.
        if (index < 0)
            return {};
        // Refers into the object list, so it must not be kept beyond a change to that list.
        const ModelRect& b = canvas->Core().Model().Objects[size_t(index)].Bounds;
        // Bounds are in model units and the mouse needs canvas pixels. With x 100 and width 40 the
        // model point is 120, which is then converted.
        return canvas->Core().ModelToClient(b.x + b.width / 2, b.y + b.height / 2).toPoint();
    }
    struct ObjectMenu {
        QList<int> commands;   ///< {-1}: no menu opened
        bool enabled = true;   ///< every command was enabled
    };
    /// Right-clicks the object on the canvas and picks the command from
    /// the menu that opens (0: closes it).
    ObjectMenu ChooseOnObject(qint32 id, int command)
    {
        // The -1 is replaced only when a menu really opens, so an empty menu and no menu stay
        // apart.
        ObjectMenu menu{{-1}, true};
        // Queued before the right click. It runs in the menu's own loop or at the latest in the
        // processEvents call below, while the local result it refers to still exists.
        QTimer::singleShot(0, [&menu, command] {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!popup)
                return;
            // From here on the list holds what the menu shows, in its order.
            menu.commands.clear();
            QAction* chosen = nullptr;
            for (QAction* action : popup->actions()) {
                menu.commands.append(action->data().toInt());
                // One greyed action is enough to make this false for the whole menu.
                menu.enabled = menu.enabled && action->isEnabled();
                if (action->data().toInt() == command)
                    chosen = action;
            }
            if (chosen)
                QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(chosen).center());
            else
                popup->close();
        });
        QWidget* view = window->Canvas()->viewport();
        // Worked out before the press, since it redraws the canvas.
        const QPoint at = ObjectPoint(id);
        QTest::mousePress(view, Qt::RightButton, {}, at);
        QTest::mouseRelease(view, Qt::RightButton, {}, at);
        QCoreApplication::processEvents();
        return menu;
    }
    /// Switches the grid option in the map settings and presses OK.
    void SetGridOption(bool on)
    {
        // Set by the callback, so a settings dialog that never appeared is noticed at the end.
        bool shown = false;
        // Arranged before the menu click, because the modal dialog keeps that click from returning
        // until it is closed.
        WhenModalShows([&](QWidget* modal) {
            auto* dialog = qobject_cast<CPropertiesDlg*>(modal);
            ASSERT_NE(dialog, nullptr);
            shown = true;
            CPropertyGridWnd* grid = dialog->Grid()->Grid();
            // The row is found by its label, loaded from the text resource, and not by its
            // position in the grid.
            PropertyCell* cell = grid->CellOf(grid->FindItem(QString(), LoadString(101062)));
            ASSERT_NE(cell, nullptr);
            // The value is set in the cell and the grid is then told to refresh. OK comes last, so
            // the dialog closes with the new value.
            cell->check = on;
            grid->RefreshValues();
            QTest::mouseClick(qobject_cast<QPushButton*>(FindControl(dialog, 1)), Qt::LeftButton);
        });
        ClickModelerMenu(0, ModelerCommand::MapSettings);
        QCoreApplication::processEvents();
        EXPECT_TRUE(shown);
        // The option is global and outlasts the dialog and the window, so tests can reopen the
        // window under it.
        EXPECT_EQ(g_mapsOptions.GetBool(MapsOption::SnapToGrid), on);
    }
    /// Clicks the command in a submenu of the window's first menu.
    void ClickModelerSubmenu(int command)
    {
        QMenuBar* bar = window->MenuBar();
        QAction* title = bar->actions().value(0);
        ASSERT_TRUE(title);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
        QMenu* menu = title->menu();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu, testutil::kEventWaitMs));
        QAction* entry = nullptr;
        // The entry is recognised by its submenu containing the command's action, so neither its
        // title nor its position matters.
        for (QAction* action : menu->actions())
            if (action->menu() && action->menu()->actions().contains(window->MenuAction(command)))
                entry = action;
        ASSERT_TRUE(entry) << command;
        menu->setActiveAction(entry);
        QMenu* sub = entry->menu();
        // Opened directly beside its entry, which spares the test the delay of a submenu opened by
        // hovering.
        sub->popup(menu->mapToGlobal(menu->actionGeometry(entry).topRight()));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sub, testutil::kEventWaitMs));
        ClickCommandIn(sub, command);
        QCoreApplication::processEvents();
        // The first menu was opened by a click on the bar and is closed here, so that it does not
        // catch later clicks.
        menu->close();
    }

    // Turns null by itself when the window is deleted. TearDown and the test of closing the
    // project depend on this.
    QPointer<CModelerDlg> window;
};

// Follows one model from its creation through drawing and closing to the next opening.
TEST_F(ModelerTest, OpensWithANewModelDrawsAndKeepsItInTheProject)
{
    ASSERT_TRUE(Open());
    // A project without models gets one, listed and marked current.
    ASSERT_EQ(ModelNames().size(), 1);
    // Taken from the store and then compared with the title, which ties the window to the model
    // that was kept.
    const QString name = ModelNames().first();
    EXPECT_EQ(window->ModelsList()->count(), 1);
    EXPECT_EQ(CurrentMarks(), QList<qint32>{window->CurrentModel()});
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Modeler - %1").arg(name));
    // The command again brings the same window to the front.
    ClickMenuCommand(*frame, kWindowMenu, FrameModelerCommand::Open);
    // The same pointer as before, so no second window was made.
    EXPECT_EQ(frame->Trees().ModelEditor(), window.data());

    // An ellipse from the shape popup, then a text object.
    WhenPopupShows(ModelerCommand::ShapeEllipse);
    // The click opens the popup, and the timer armed above picks the ellipse in it.
    ClickButton(ModelerCommand::InsertShape);
    ClickButton(ModelerCommand::InsertText);
    // A reference to the live list, so it shows each insertion. It belongs to this window and is
    // not used once the window has closed.
    const auto& objects = window->Canvas()->Core().Model().Objects;
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0].Shape, ModelShape::Ellipse);
    // The symbol is what tells the two apart: the shape shows one, the text object does not.
    EXPECT_TRUE(objects[0].ShowSymbol);
    EXPECT_FALSE(objects[1].ShowSymbol);

    CloseWindow();
    // The library file is written at closing even though nothing was put into the library.
    EXPECT_TRUE(QFileInfo::exists(g_program.SettingsFolder + QStringLiteral("Pinwall.klb")));
    ASSERT_TRUE(Open());
    // Both objects come back from the project, and no extra model was made for the new window.
    EXPECT_EQ(window->Canvas()->Core().Model().Objects.size(), 2u);
    EXPECT_EQ(ModelNames().size(), 1);
}

// The map library fills by dragging: an object of the model let go over
// the library is kept there (the model keeps its own where it was), the
// library is written when the window closes and read when it opens, and an
// object of the library let go over the model joins it where it was let go.
TEST_F(ModelerTest, ObjectsDraggedOntoTheLibraryAreKeptAndComeBackIntoTheModel)
{
    ASSERT_TRUE(Open());
    // Enough room for the canvas and the library together, so both ends of the drag are on screen.
    window->resize(900, 700);
    ClickButton(ModelerCommand::ShowLibrary);
    ClickButton(ModelerCommand::InsertText);
    const auto& model = window->Canvas()->Core().Model().Objects;
    ASSERT_EQ(model.size(), 1u);
    // The object is named by its id from here on, since positions in the list may change.
    const qint32 id = model[0].Id;
    window->RenameObject(id, QStringLiteral("Keep me"));
    // A copy, because the object itself is what the drag might move.
    const ModelRect before = model[0].Rect;

    // Pressed on the object, moved and let go over the library.
    QWidget* view = window->Canvas()->viewport();
    QWidget* shelf = window->LibraryCanvas()->viewport();
    const QPoint from = ObjectPoint(id);
    // The widget that was pressed gets the mouse events until the release, so the library's centre
    // is given in canvas coordinates, which lie outside the canvas.
    const QPoint over = view->mapFromGlobal(shelf->mapToGlobal(shelf->rect().center()));
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    // A first move near the object, then one out of the canvas, as a dragging hand would pass.
    QTest::mouseMove(view, from + QPoint(20, 20));
    QTest::mouseMove(view, over);
    QTest::mouseRelease(view, Qt::LeftButton, {}, over);
    const auto& library = window->LibraryCanvas()->Core().Model().Objects;
    ASSERT_EQ(library.size(), 1u);
    // The label went along with the object, so the library did not get a blank one.
    EXPECT_EQ(library[0].Label, QStringLiteral("Keep me"));
    // Still one object at its old place: the library received a copy.
    ASSERT_EQ(model.size(), 1u);
    EXPECT_EQ(model[0].Rect.x, before.x);
    EXPECT_EQ(model[0].Rect.y, before.y);

    CloseWindow();
    EXPECT_TRUE(QFileInfo::exists(g_program.SettingsFolder + QStringLiteral("Pinwall.klb")));
    ASSERT_TRUE(Open());
    window->resize(900, 700);
    QCoreApplication::processEvents();
    // Closing has ended the old canvases with their window, so canvas, viewport and object list
    // are all fetched again.
    ModelerCanvas* shelfCanvas = window->LibraryCanvas();
    ASSERT_TRUE(shelfCanvas->isVisible());
    ASSERT_EQ(shelfCanvas->Core().Model().Objects.size(), 1u);
    EXPECT_EQ(shelfCanvas->Core().Model().Objects[0].Label, QStringLiteral("Keep me"));

    // From the library into the model, centred where it is let go.
    shelfCanvas->RenderNow();
    const ModelRect& kept = shelfCanvas->Core().Model().Objects[0].Bounds;
    // The middle of the library's object in pixels. ObjectPoint cannot be used here, as it works
    // on the main canvas.
    const QPoint pick = shelfCanvas->Core().ModelToClient(kept.x + kept.width / 2, kept.y + kept.height / 2).toPoint();
    shelf = shelfCanvas->viewport();
    view = window->Canvas()->viewport();
    // Far from the first object's own geometry checks: the middle of the canvas is simply a point
    // known to be visible.
    const QPoint drop(view->width() / 2, view->height() / 2);
    // The same conversion the other way round: the press is in the library, so the drop point is
    // given in its coordinates.
    const QPoint dropOnShelf = shelf->mapFromGlobal(view->mapToGlobal(drop));
    QTest::mousePress(shelf, Qt::LeftButton, {}, pick);
    QTest::mouseMove(shelf, dropOnShelf);
    QTest::mouseRelease(shelf, Qt::LeftButton, {}, dropOnShelf);
    const auto& reopened = window->Canvas()->Core().Model().Objects;
    ASSERT_EQ(reopened.size(), 2u);
    // The object let go is added behind the one that the model already had.
    EXPECT_EQ(reopened[1].Label, QStringLiteral("Keep me"));
    const QPointF centre = window->Canvas()->ClientToModel(drop.x(), drop.y());
    // The tolerance allows for rounding between pixels and model units.
    EXPECT_NEAR(reopened[1].Rect.CentreX(), centre.x(), 0.01);
    EXPECT_NEAR(reopened[1].Rect.CentreY(), centre.y(), 0.01);
    // Taking an object out of the library leaves it there as well.
    EXPECT_EQ(shelfCanvas->Core().Model().Objects.size(), 1u);
}

TEST_F(ModelerTest, ModelsAreMadeRenamedDuplicatedDeletedAndReopened)
{
    ASSERT_TRUE(Open());
    const qint32 first = window->CurrentModel();
    // One object in the first model and none in the second lets later checks tell which model the
    // canvas shows.
    ClickButton(ModelerCommand::InsertText);

    ClickModelerMenu(0, ModelerCommand::NewModel);
    // The one made at opening and the new one.
    ASSERT_EQ(ModelNames().size(), 2);
    EXPECT_TRUE(window->Canvas()->Core().Model().Objects.empty());
    const qint32 second = window->CurrentModel();
    EXPECT_NE(second, first);
    // Exactly one mark, which has moved from the first model to the new one.
    EXPECT_EQ(CurrentMarks(), QList<qint32>{second});

    // Renamed in place; an empty name is refused.
    RenameInPlace(window->ModelsList(), ModelItem(second), QStringLiteral("Pathways"));
    EXPECT_TRUE(ModelNames().contains(QStringLiteral("Pathways")));
    // The title follows at once, without the model being opened again.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Modeler - Pathways"));
    RenameInPlace(window->ModelsList(), ModelItem(second), QString());
    EXPECT_EQ(ModelItem(second)->text(), QStringLiteral("Pathways"));
    EXPECT_TRUE(ModelNames().contains(QStringLiteral("Pathways")));

    // The first model, opened by a double click, shows its object again.
    QListWidgetItem* item = ModelItem(first);
    ASSERT_TRUE(item);
    window->ModelsList()->setCurrentItem(item);
    // The row's place in the list's viewport, where both mouse events are sent.
    const QRect place = window->ModelsList()->visualItemRect(item);
    // A double click arrives after a press on the item.
    QTest::mousePress(window->ModelsList()->viewport(), Qt::LeftButton, {}, place.center());
    QTest::mouseDClick(window->ModelsList()->viewport(), Qt::LeftButton, {}, place.center());
    QCoreApplication::processEvents();
    EXPECT_EQ(window->CurrentModel(), first);
    // The object inserted at the start is back, so switching models had kept it.
    EXPECT_EQ(window->Canvas()->Core().Model().Objects.size(), 1u);
    EXPECT_EQ(CurrentMarks(), QList<qint32>{first});

    // The command is aimed at the row selected in the list, so the row is set before the menu is
    // used.
    window->ModelsList()->setCurrentItem(ModelItem(first));
    ClickModelerMenu(0, ModelerCommand::DuplicateModel);
    EXPECT_EQ(ModelNames().size(), 3);
    EXPECT_EQ(window->ModelsList()->count(), 3);
    // The copy is added to the list but not opened; the first model stays current.
    EXPECT_EQ(CurrentMarks(), QList<qint32>{first});

    // Deleting the current model asks first, then shows another.
    messages.AddAnswers({MessageAnswer::No});
    window->ModelsList()->setCurrentItem(ModelItem(first));
    ClickModelerMenu(0, ModelerCommand::DeleteModel);
    // The answer No leaves all three models.
    EXPECT_EQ(ModelNames().size(), 3);
    // Answers are queued ahead, because the question is put and answered while the menu click is
    // still running.
    messages.AddAnswers({MessageAnswer::Yes});
    window->ModelsList()->setCurrentItem(ModelItem(first));
    ClickModelerMenu(0, ModelerCommand::DeleteModel);
    // Three models less the deleted one.
    EXPECT_EQ(ModelNames().size(), 2);
    EXPECT_FALSE(ModelItem(first));
    EXPECT_EQ(window->ModelsList()->count(), 2);
    EXPECT_NE(window->CurrentModel(), first);
    // The mark agrees with the model that the window has turned to.
    EXPECT_EQ(CurrentMarks(), QList<qint32>{window->CurrentModel()});
    EXPECT_EQ(window->windowTitle(),
              QStringLiteral("Modeler - %1").arg(window->Canvas()->Core().Record().Name));
}

TEST_F(ModelerTest, DeletingTheLastModelLeavesANewOne)
{
    ASSERT_TRUE(Open());
    // Deleting asks first, so the Yes has to be waiting before the menu is used.
    messages.AddAnswers({MessageAnswer::Yes});
    window->ModelsList()->setCurrentRow(0);
    ClickModelerMenu(0, ModelerCommand::DeleteModel);
    // The only model goes and a new one takes its place, so the count stays at one and the window
    // is never without a model.
    EXPECT_EQ(ModelNames().size(), 1);
    EXPECT_NE(window->CurrentModel(), 0);
    EXPECT_EQ(window->ModelsList()->count(), 1);
    EXPECT_EQ(CurrentMarks().size(), 1);
}

TEST_F(ModelerTest, LinksGroupsAndOrder)
{
    ASSERT_TRUE(Open());
    // Belongs to the open window, so it is good only until that window closes.
    ModelerCanvasCore& core = window->Canvas()->Core();
    for (int i = 0; i < 3; ++i)
        ClickButton(ModelerCommand::InsertText);
    ASSERT_EQ(core.Model().Objects.size(), 3u);
    // Each arrow mode gives its links the arrows chosen.
    const qint32 ids[3] = {core.Model().Objects[0].Id, core.Model().Objects[1].Id, core.Model().Objects[2].Id};
    // The position in this table is also the arrow value expected in the core: 0 for none, 1 at
    // the target, 2 at both ends.
    const int modes[3] = {ModelerCommand::LinkNoArrows, ModelerCommand::LinkArrowAtTarget,
                          ModelerCommand::LinkArrowsBoth};
    // Link i runs from object i to the next one round: 0 to 1, 1 to 2, 2 to 0. No pair is joined
    // twice, so each pass must add one link.
    for (int i = 0; i < 3; ++i) {
        // The arrow buttons show only in link mode, so this click has to come first.
        ClickButton(ModelerCommand::ModeLink);
        ClickButton(modes[i]);
        EXPECT_EQ(core.Mode(), CanvasMode::Connect);
        EXPECT_EQ(core.GetLinkArrows(), i);
        // The drag is played on the core itself: start at one object, name the other as target,
        // then end it.
        core.BeginDrag(core.FindObjectIndex(ids[i]), false, false);
        core.SetLinkTarget(core.FindObjectIndex(ids[(i + 1) % 3]));
        // True means that the drag made a link.
        EXPECT_TRUE(core.EndDrag());
        ASSERT_EQ(core.Model().Links.size(), size_t(i + 1));
        EXPECT_EQ(core.Model().Links.back().Arrows, i);
    }
    // Link mode hides editing buttons, so the select mode is restored before grouping.
    ClickButton(ModelerCommand::ModeSelect);
    core.SelectObject(0, false);
    // Adds to the selection instead of replacing it, so that two objects are there to be grouped.
    core.SelectObject(1, false);
    ClickButton(ModelerCommand::Group);
    EXPECT_TRUE(core.SelectionHasGroup());
    core.ClearSelection(true);
    // Only one member is selected by hand before the order is changed.
    core.SelectObject(0, false);
    ClickButton(ModelerCommand::BringToFront);
    // The front is the end of the object list. The third object stood there and now has given way.
    EXPECT_NE(core.Model().Objects.back().Id, ids[2]);
}

TEST_F(ModelerTest, LayersAreAddedHiddenRenamedAndDeleted)
{
    ASSERT_TRUE(Open());
    ClickModelerMenu(0, ModelerCommand::ShowLayers);
    QListWidget* layers = window->LayersList();
    ASSERT_TRUE(layers->isVisible());
    // A new model has one layer from the start.
    ASSERT_EQ(layers->count(), 1);
    // Layer 0 keeps its name and cannot be deleted.
    EXPECT_FALSE(layers->item(0)->flags() & Qt::ItemIsEditable);
    layers->setCurrentRow(0);
    // The button's state is read directly, without ClickButton, so the refresh is asked for here.
    window->UpdateCommands();
    EXPECT_FALSE(window->ToolBar()->CommandAction(ModelerCommand::DeleteLayer)->isEnabled());

    ClickButton(ModelerCommand::NewLayer);
    QCoreApplication::processEvents();
    // The new layer's name may be open for editing at this point; Escape then ends that edit, so
    // the rename below begins from a closed editor.
    ASSERT_EQ(layers->count(), 2);
    if (QWidget* editor = QApplication::focusWidget())
        QTest::keyClick(editor, Qt::Key_Escape);
    ModelerCanvasCore& core = window->Canvas()->Core();
    // Rows carry the layer's id, which need not equal the row number.
    const qint32 layerId = layers->item(1)->data(Qt::UserRole).toInt();
    // The new layer becomes the current one, which decides where the next object goes.
    EXPECT_EQ(core.Model().CurrentLayer, layerId);
    RenameInPlace(layers, layers->item(1), QStringLiteral("Outcomes"));
    EXPECT_EQ(core.Model().Layers.back().Name, QStringLiteral("Outcomes"));

    ClickButton(ModelerCommand::InsertText);
    // The object has to lie on the new layer, or hiding and deleting that layer below would show
    // nothing.
    ASSERT_EQ(core.Model().Objects.back().LayerId, layerId);
    layers->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(core.Model().Layers.back().Visible);
    // The object is hidden through its layer.
    EXPECT_TRUE(core.IsHidden(core.Model().Objects.back()));

    // Deleting works on the selected layer, and row 1 is the one that may go.
    layers->setCurrentRow(1);
    ClickButton(ModelerCommand::DeleteLayer);
    EXPECT_EQ(layers->count(), 1);
    EXPECT_EQ(core.Model().Layers.size(), 1u);
    // The object outlives its layer and falls back to layer 0.
    EXPECT_EQ(core.Model().Objects.back().LayerId, 0);
}

TEST_F(ModelerTest, PanesLayoutSplittersAndSettings)
{
    ASSERT_TRUE(Open());
    // A fixed size, so that the distances below can be compared pixel by pixel.
    window->resize(800, 600);
    QCoreApplication::processEvents();
    // Read back from the window, so the checks hold for the width it really took.
    const int W = window->width();
    const QRect canvas = window->Canvas()->geometry();
    EXPECT_EQ(canvas.left(), window->SplitterW() + 12);
    // At 800 by 600 the canvas ends at x 793 and runs from y 53 to 593, which leaves 7 pixels at
    // the right and at the bottom.
    EXPECT_EQ(canvas.left() + canvas.width(), W - 7);
    EXPECT_EQ(canvas.top(), 53);
    EXPECT_EQ(canvas.height(), window->height() - 60);

    ClickButton(ModelerCommand::ShowLayers);
    const QRect narrower = window->Canvas()->geometry();
    // With the layers shown, the right edge moves in by their width plus 12 pixels.
    EXPECT_EQ(narrower.left() + narrower.width(), W - window->LayersW() - 12);
    ClickButton(ModelerCommand::ShowLibrary);
    EXPECT_TRUE(window->LibraryCanvas()->isVisible());
    EXPECT_LT(window->Canvas()->height(), canvas.height());
    // The bottom of a QRect is its last row, so the 1 leads to the first row below the canvas; the
    // library begins 25 pixels further down.
    EXPECT_EQ(window->LibraryCanvas()->geometry().top(), window->Canvas()->geometry().bottom() + 1 + 25);

    // A drag that would leave the models pane 10 pixels wide is refused.
    const int before = window->SplitterW();
    // The canvas starts 12 pixels right of the pane's width, so 8 pixels right of it hits the
    // strip between the two.
    const QPoint strip(before + 8, 200);
    QTest::mouseMove(window, strip);
    QTest::mousePress(window, Qt::LeftButton, {}, strip);
    // The same 8 pixels are kept at the end of the drag, so the pointer at 18 asks for a width of
    // 10.
    QTest::mouseMove(window, QPoint(10 + 8, 200));
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(10 + 8, 200));
    // The width is unchanged, not cut to the smallest one allowed.
    EXPECT_EQ(window->SplitterW(), before);
    // One within the limits is taken.
    QTest::mouseMove(window, strip);
    QTest::mousePress(window, Qt::LeftButton, {}, strip);
    QTest::mouseMove(window, strip + QPoint(40, 0));
    QTest::mouseRelease(window, Qt::LeftButton, {}, strip + QPoint(40, 0));
    EXPECT_EQ(window->SplitterW(), before + 40);

    // Link mode and arrows at both ends differ from a new window's defaults, so finding them again
    // proves that they were kept.
    ClickButton(ModelerCommand::ModeLink);
    ClickButton(ModelerCommand::LinkArrowsBoth);
    // The settings are looked for in the profile only after the window has closed.
    CloseWindow();
    const PrivateProfile profile(g_program.ProfilePath);
    // The default of 0 is no value expected here, so a missing entry shows up as a difference.
    EXPECT_EQ(profile.GetInt(QStringLiteral("dlgModeler"), QStringLiteral("SplitterW"), 0), before + 40);
    EXPECT_EQ(profile.GetInt(QStringLiteral("dlgModeler"), QStringLiteral("Layers"), 0), 1);
    EXPECT_EQ(profile.GetInt(QStringLiteral("dlgModeler"), QStringLiteral("Lib"), 0), 1);

    // A new window reads them back.
    ASSERT_TRUE(Open());
    EXPECT_EQ(window->SplitterW(), before + 40);
    EXPECT_TRUE(window->LayersShown());
    EXPECT_TRUE(window->LibraryShown());
    EXPECT_EQ(window->Canvas()->Core().Mode(), CanvasMode::Connect);
    // The value 2 stands for arrows at both ends.
    EXPECT_EQ(window->Canvas()->Core().GetLinkArrows(), 2);
}

TEST_F(ModelerTest, ToolbarStatesFollowTheModeAndSelection)
{
    ASSERT_TRUE(Open());
    // Rows of the table that need a selection select this one object.
    ClickButton(ModelerCommand::InsertText);
    ModelerCanvasCore& core = window->Canvas()->Core();
    core.ClearSelection(true);
    struct Case {
        int mode;
        bool selected;
        int command;
        bool shown;
        bool enabled;  ///< a hidden button counts as disabled
        bool checked;
    };
    // Each row sets its own mode and selection, so rows can be added or moved freely. Mode 0
    // selects and edits, mode 1 draws links.
    const Case cases[] = {
        {0, false, ModelerCommand::ModeSelect, true, true, true},
        {0, false, ModelerCommand::InsertShape, true, true, false},
        {0, false, ModelerCommand::DeleteSelection, true, false, false},
        {0, true, ModelerCommand::DeleteSelection, true, true, false},
        {0, true, ModelerCommand::Properties, true, true, false},
        {0, false, ModelerCommand::PasteObject, true, false, false},
        {0, false, ModelerCommand::LinkArrowAtTarget, false, false, false},
        {0, false, ModelerCommand::Undo, false, false, false},
        {1, false, ModelerCommand::ModeSelect, true, true, false},
        {1, false, ModelerCommand::ModeLink, true, true, true},
        {1, false, ModelerCommand::InsertText, false, false, false},
        {1, false, ModelerCommand::DeleteSelection, false, false, false},
        {1, false, ModelerCommand::LinkNoArrows, true, true, true},
        {1, false, ModelerCommand::LinkArrowsBoth, true, true, false},
        {1, false, ModelerCommand::DeleteLayer, true, false, false},
    };
    for (const Case& c : cases) {
        core.SetModeAndRedraw(c.mode, 0);
        // The selection of the row before would otherwise carry over.
        core.ClearSelection(false);
        if (c.selected)
            core.SelectObject(0, false);
        // States change only on request, so they are refreshed after mode and selection are set.
        window->UpdateCommands();
        QAction* action = window->ToolBar()->CommandAction(c.command);
        ASSERT_TRUE(action) << c.command;
        EXPECT_EQ(action->isVisible(), c.shown) << c.mode << " " << c.command;
        // A row that expects a button hidden also expects it disabled.
        EXPECT_EQ(action->isEnabled(), c.enabled) << c.mode << " " << c.command;
        EXPECT_EQ(action->isChecked(), c.checked) << c.mode << " " << c.command;
    }
    // The menu grays the editing items outside mode 0 and never offers
    // undo; the model kinds stay offered.
    core.SetModeAndRedraw(1, 0);
    // The toolbar hides what a mode does not allow, while the menu keeps such items in view and
    // greys them, so the two are checked apart.
    window->UpdateCommands();
    EXPECT_FALSE(window->MenuAction(ModelerCommand::InsertText)->isEnabled());
    EXPECT_TRUE(window->MenuAction(ModelerCommand::InsertText)->isVisible());
    EXPECT_FALSE(window->MenuAction(ModelerCommand::Undo)->isEnabled());
    EXPECT_TRUE(window->MenuAction(6001)->isEnabled());
}

TEST_F(ModelerTest, PrintsTheModelOnOnePageWithinTheMargins)
{
    // A twentieth comes off each side: 4800 / 20 is 240 and 6600 / 20 is 330. The last pixel
    // belongs to a QRect, so the far corner is 4800 - 240 - 1 = 4559 and 6600 - 330 - 1 = 6269.
    EXPECT_EQ(CModelerDlg::PrintTarget(QRect(0, 0, 4800, 6600)), QRect(QPoint(240, 330), QPoint(4559, 6269)));
    ASSERT_TRUE(Open());
    // Stands in for the print dialog and collects the files that are printed.
    testutil::PrintCapture capture(dir.path());
    // An empty model prints nothing and says so.
    ClickButton(ModelerCommand::PrintModel);
    // The window stops before the print dialog when there is nothing to draw.
    EXPECT_EQ(capture.dialogs, 0);
    EXPECT_EQ(messages.texts.size(), 1);

    ClickButton(ModelerCommand::InsertText);
    capture.cancel = true;
    ClickButton(ModelerCommand::PrintModel);
    // The dialog did come up this time, and cancelling it left no file.
    EXPECT_EQ(capture.dialogs, 1);
    EXPECT_TRUE(capture.files.isEmpty());

    capture.cancel = false;
    ClickButton(ModelerCommand::PrintModel);
    // Only the confirmed run printed, so there is a single file.
    ASSERT_EQ(capture.files.size(), 1);
    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(capture.LastFile()), QPdfDocument::Error::None);
    EXPECT_EQ(pdf.pageCount(), 1);
    // The drawing stays inside the printable area less a twentieth on each
    // side (in points, one pixel a point).
    QPrinter same(QPrinter::HighResolution);
    // An A4 page at high resolution, set up here to learn the printable area.
    same.setOutputFormat(QPrinter::PdfFormat);
    same.setPageSize(QPageSize(QPageSize::A4));
    const QRectF printable = same.pageLayout().paintRect(QPageLayout::Point);
    // The 1 taken back on each side is a tolerance of one point: of a width of 560 points 28 would
    // be the margin, and 27 are required.
    const QRectF inner = printable.adjusted(printable.width() / 20 - 1, printable.height() / 20 - 1,
                                            -printable.width() / 20 + 1, -printable.height() / 20 + 1);
    const QSizeF points = pdf.pagePointSize(0);
    // The page is drawn at one pixel a point, so pixel positions compare directly with the
    // rectangle above.
    const QImage page = pdf.render(0, QSize(int(points.width()), int(points.height())));
    // Starts empty and grows with each dark pixel until it just encloses the drawing. Pixels that
    // are mostly transparent or lighter than grey 200 do not count.
    QRect ink;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qAlpha(page.pixel(x, y)) > 128 && qGray(page.pixel(x, y)) <= 200)
                ink |= QRect(x, y, 1, 1);
    // A blank page has no ink and is caught here.
    EXPECT_FALSE(ink.isEmpty());
    EXPECT_TRUE(inner.contains(QRectF(ink))) << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
}

TEST_F(ModelerTest, LooksAsItShould)
{
    ASSERT_TRUE(Open());
    // The comparison is with stored pictures, so the size must be the same on each run.
    window->resize(900, 560);
    WhenPopupShows(ModelerCommand::ShapeRectangle);
    ClickButton(ModelerCommand::InsertShape);
    ClickButton(ModelerCommand::InsertText);
    // The object inserted last would otherwise be pictured in its selected state.
    window->Canvas()->Core().ClearSelection(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(testutil::MatchesReferenceImage(window.data(), testutil::DataPath(QStringLiteral("app/modeler.png"))));
    ClickButton(ModelerCommand::ShowLayers);
    ClickButton(ModelerCommand::ShowLibrary);
    // The layout with both panes has to be settled before the second picture is taken.
    QCoreApplication::processEvents();
    EXPECT_TRUE(testutil::MatchesReferenceImage(window.data(),
                                                testutil::DataPath(QStringLiteral("app/modeler-panes.png"))));
}

}  // namespace

// Sends two codes to the canvas by two ways, one from the context menu and one from a double click
// in the tree.
TEST_F(ModelerTest, CodesComeOnTheCanvasFromTheContextMenuAndByAltDoubleClick)
{
    CodeRecord record;
    record.name = QStringLiteral("Hope");
    // Both codes exist before the window opens, so the tree can show them and nothing has to be
    // refreshed later.
    const qint32 hope = document.NewCode(record);
    record.name = QStringLiteral("Fear");
    const qint32 fear = document.NewCode(record);
    ASSERT_TRUE(Open());
    // Refers to the list itself and not to an element, so it stays good while objects are added.
    const auto& objects = window->Canvas()->Core().Model().Objects;
    const size_t before = objects.size();

    QMenu* menu = RightClick(ObjectKind::Codes, hope, PaneControlId::CodeTree);
    ASSERT_TRUE(menu);
    QAction* add = nullptr;
    for (QAction* action : menu->actions())
        if (action->data().toInt() == 20133)
            add = action;
    // A missing item and a greyed one both stop the test here, before the click.
    ASSERT_TRUE(add && add->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(add).center());
    QCoreApplication::processEvents();
    ASSERT_EQ(objects.size(), before + 1);
    EXPECT_EQ(objects.back().Label, QStringLiteral("Hope"));
    // The object remembers which project item it stands for, by kind and key, and does not just
    // copy the name.
    EXPECT_EQ(objects.back().RefTopic, ObjectKind::Codes);
    EXPECT_EQ(objects.back().RefId, hope);

    // Alt with a double click sends the code to the open window; without
    // Alt nothing comes.
    auto* tree = frame->CodeTree();
    // The code must have a visible row before its rectangle can be asked for.
    tree->ExpandAll();
    QCoreApplication::processEvents();
    const TreeNode* node = tree->FindNode(ObjectKind::Codes, fear);
    ASSERT_TRUE(node);
    const QRect row = tree->NodeRect(node);
    // Both double clicks use this same point, so the Alt key is the only difference between them.
    const QPoint at(row.left() + 60, row.center().y());
    QTest::mouseDClick(tree->TreeView()->viewport(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
    // Unchanged since Hope was added.
    EXPECT_EQ(objects.size(), before + 1);
    QTest::mouseDClick(tree->TreeView()->viewport(), Qt::LeftButton, Qt::AltModifier, at);
    QCoreApplication::processEvents();
    ASSERT_EQ(objects.size(), before + 2);
    EXPECT_EQ(objects.back().Label, QStringLiteral("Fear"));
    EXPECT_EQ(objects.back().RefId, fear);
}

TEST_F(ModelerTest, AMemoDoubleClickedWithAltWhileTheWindowIsOpenDoesNothing)
{
    const qint32 memo = document.GetMemosAndLinks().NewMemo(QStringLiteral("Idea"), QStringLiteral("me"), QDateTime::currentDateTime(),
                                         doctest::RtfOf({QStringLiteral("note")}));
    ASSERT_GT(memo, 0);
    ASSERT_TRUE(Open());
    // Counted beforehand, so the test does not depend on a new model being empty.
    const size_t before = window->Canvas()->Core().Model().Objects.size();
    ClickMenuCommand(*frame, kWindowMenu, ListWindowCommand::MemosList);
    ObjectListWindow* list = frame->ListWindows().Window(CListWindows::Memos);
    ASSERT_NE(list, nullptr);
    ObjectListCtrl* rows = list->List1();
    // The memo made above is the only row, so row 0 can be clicked without a search.
    ASSERT_EQ(rows->RowCount(), 1);
    // A column that opens rather than edits.
    int column = -1;
    // Takes the first displayed column that cannot be edited, since a double click on an editable
    // one would start an edit.
    for (const int each : rows->DisplayedColumns())
        if (column < 0 && !rows->Columns().at(each).IsEditable())
            column = each;
    ASSERT_GE(column, 0);
    const QPoint at = rows->visualRect(rows->model()->index(0, column)).center();
    QTest::mouseDClick(rows->viewport(), Qt::LeftButton, Qt::AltModifier, at);
    QCoreApplication::processEvents();
    // Checked together with the object count below: Alt keeps the memo from opening, and the memo
    // does not go on the canvas either.
    EXPECT_EQ(frame->Memos().MemoWindow(), nullptr) << "not opened";
    EXPECT_EQ(window->Canvas()->Core().Model().Objects.size(), before) << "no model object";
    // Without Alt it opens.
    QTest::mouseDClick(rows->viewport(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
    // The plain double click at the same point works, which shows that Alt, and not a missed row,
    // held the first one back.
    EXPECT_NE(frame->Memos().MemoWindow(), nullptr);
    // The list window was opened by this test and would otherwise still be there at TearDown.
    frame->ListWindows().CloseAll();
}

TEST_F(ModelerTest, ClosingTheProjectClosesTheWindowAndKeepsItsModel)
{
    // Kept for opening this project again at the end.
    const QString first = OpenPath();
    ASSERT_TRUE(Open());
    ClickButton(ModelerCommand::InsertText);
    ASSERT_EQ(window->Canvas()->Core().Model().Objects.size(), 1u);

    // Opening another project closes the present one, and with it the Modeler window.
    OpenThroughMenu(MakeProject(QStringLiteral("other.k10")));
    ASSERT_NE(OpenPath(), first);
    // The frame gives the window up at once, before the object itself is deleted.
    EXPECT_FALSE(frame->Trees().ModelEditor());
    // Deletions put off with deleteLater are not reliably carried out by a plain processEvents
    // call inside a test, so they are asked for by name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The guarded pointer is null, so the window has really been deleted and not just hidden.
    EXPECT_FALSE(window);
    EXPECT_TRUE(QFileInfo::exists(g_program.SettingsFolder + QStringLiteral("Pinwall.klb")));

    // The other project's window shows a new model, the first one's its own.
    ASSERT_TRUE(Open());
    // Nothing of the first project's model has carried over.
    EXPECT_TRUE(window->Canvas()->Core().Model().Objects.empty());
    OpenThroughMenu(first);
    ASSERT_EQ(OpenPath(), first);
    ASSERT_TRUE(Open());
    // The object was kept although the user never closed the window himself.
    EXPECT_EQ(window->Canvas()->Core().Model().Objects.size(), 1u);
}

TEST_F(ModelerTest, TheObjectMenuRunsTheFrameCommandsOnTheProjectItemOfTheObject)
{
    const qint32 group = document.NewDocumentGroupNamed(QStringLiteral("Interviews"));
    const qint32 anna = document.NewDocument(group, QStringLiteral("Anna"), doctest::RtfOf({QStringLiteral("Work")}), {});
    const qint32 ben = document.NewDocument(group, QStringLiteral("Ben"), doctest::RtfOf({QStringLiteral("Home")}), {});
    ASSERT_TRUE(document.NewDocumentSet(QStringLiteral("Pair")));
    // The new set's key, read before another set could be made.
    const qint32 set = db().GetLastKey(ObjectKind::DocumentSets);
    // No document was activated when the set was made, so Anna is entered as its member by hand.
    doctest::AddRow(db(), ObjectKind::DocumentSetMembers,
                    {{SetMemberField::SetID, set}, {SetMemberField::ObjectID, anna}});
    CodeRecord record;
    record.name = QStringLiteral("Work");
    const qint32 code = document.NewCode(record);
    // One coding in each document: the code and the group then list two, a single document one.
    for (const qint32 doc : {anna, ben})
        doctest::AddRow(db(), ObjectKind::Codings,
                        {{CodingField::Document, doc}, {CodingField::Code, code}, {CodingField::StartChar, 0},
                         {CodingField::FinishChar, 4}});
    ASSERT_TRUE(document.RecountCodings());
    ASSERT_TRUE(Open());

    struct Case {
        qint32 topic;
        qint32 item;
        // The exact commands of the menu, in order.
        QList<int> offered;
        int command;
        CListWindows::Kind list;
        // How many rows the list opened by the command has to show.
        int rows;
        const char* title;
    };
    // Choosing different documents and lists tells the filters apart: Ben alone has one coding,
    // his group has two, and the set counts only Anna.
    const Case cases[] = {
        {ObjectKind::Codes, code, {20062, 20063}, 20062, CListWindows::Codings, 2, "Code: Work"},
        {ObjectKind::Documents, ben, {20021, 20022, 20023}, 20021, CListWindows::Codings, 1, "Document: Ben"},
        {ObjectKind::Documents, anna, {20021, 20022, 20023}, 20023, CListWindows::Variables, 1, "Document: Anna"},
        {ObjectKind::DocumentGroups, group, {20010, 20013, 20014}, 20010, CListWindows::Codings, 2,
         "Document group: Interviews"},
        {ObjectKind::DocumentSets, set, {20041, 20042, 20043}, 20043, CListWindows::Variables, 1, "Document set: Pair"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The object is tied to its project item by kind and key; the title passed along is only
        // its label.
        const qint32 id = window->AddObject(false, c.topic, c.item, QString::fromUtf8(c.title));
        ASSERT_NE(id, 0);
        const ObjectMenu menu = ChooseOnObject(id, c.command);
        EXPECT_EQ(menu.commands, c.offered);
        // Each command offered can be used, not just the one that is picked.
        EXPECT_TRUE(menu.enabled);
        ObjectListWindow* list = frame->ListWindows().Window(c.list);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->List1()->RowCount(), c.rows);
        EXPECT_EQ(list->Title(), QString::fromUtf8(c.title));
        // The clicked object serves one command.
        EXPECT_EQ(frame->Context().Target().kind, 0);
    }
    frame->ListWindows().CloseAll();
    // The closed list windows are deleted now, so the check further down cannot meet an old one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The second window's menu reaches the frame as well.
    ModelerCanvas* canvas = window->Canvas();
    // Gives the object's id on the canvas, not the code's key; 0 means that the code is not there.
    const qint32 codeObject = canvas->FindObjectByRef(ObjectKind::Codes, code);
    ASSERT_NE(codeObject, 0);
    ClickButton(ModelerCommand::InsertText);
    ClickModelerMenu(0, ModelerCommand::NewModel);
    ASSERT_EQ(window->ModelsList()->count(), 2);
    // Row 0 is taken for the second window, and the lookup of the code's object there depends on
    // that model holding it.
    window->ModelsList()->setCurrentRow(0);
    ClickModelerMenu(0, ModelerCommand::OpenInSecond);
    QPointer<CModelerDlg> second = window->SecondWindow();
    ASSERT_TRUE(second);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(second.data(), testutil::kEventWaitMs));
    // The helpers work on the window field, so it points to the second window for one call and is
    // put back at once. TearDown closes the window it finds there.
    QPointer<CModelerDlg> first = window;
    window = second;
    const ObjectMenu fromSecond = ChooseOnObject(codeObject, 20062);
    window = first;
    EXPECT_TRUE(fromSecond.enabled);
    ObjectListWindow* list = frame->ListWindows().Window(CListWindows::Codings);
    ASSERT_NE(list, nullptr);
    // The title names the code, so the second window passed on its own object and not a target
    // left from before.
    EXPECT_EQ(list->Title(), QStringLiteral("Code: Work"));
    frame->ListWindows().CloseAll();
    second->close();
}

TEST_F(ModelerTest, ADocumentAddedAgainGainsTheLinksOfItsProjectLinks)
{
    const qint32 group = document.NewDocumentGroupNamed(QStringLiteral("Interviews"));
    const qint32 anna = document.NewDocument(group, QStringLiteral("Anna"), doctest::RtfOf({QStringLiteral("Work")}), {});
    const qint32 ben = document.NewDocument(group, QStringLiteral("Ben"), doctest::RtfOf({QStringLiteral("Home")}), {});
    ASSERT_TRUE(Open());
    // Adds a document the way a user does, from its context menu in the tree. It is used for the
    // first adding and for the repeats.
    const auto addFromTree = [this](qint32 doc) {
        QMenu* menu = RightClick(ObjectKind::Documents, doc, PaneControlId::DocumentTree);
        ClickCommandIn(menu, 20137);
        QCoreApplication::processEvents();
    };
    addFromTree(anna);
    addFromTree(ben);
    ModelerCanvas* canvas = window->Canvas();
    const qint32 annaObject = canvas->FindObjectByRef(ObjectKind::Documents, anna);
    const qint32 benObject = canvas->FindObjectByRef(ObjectKind::Documents, ben);
    ASSERT_NE(annaObject, 0);
    ASSERT_NE(benObject, 0);
    // No link yet, so one found later comes from the project's link and not from the first adding.
    ASSERT_FALSE(canvas->LinkExists(annaObject, benObject));

    // The documents are joined in the project after they came on the canvas.
    const qint32 from = doctest::AddRow(db(), ObjectKind::Links, {{LinkField::Document, anna}, {LinkField::LinkID, 0}});
    // Each of the two rows names the other. The first was written with 0 because its partner had
    // no key yet; with keys 1 and 2 they end as 1 to 2 and 2 to 1.
    const qint32 to = doctest::AddRow(db(), ObjectKind::Links, {{LinkField::Document, ben}, {LinkField::LinkID, from}});
    RowBuffer row;
    ASSERT_TRUE(db().ReadRow(ObjectKind::Links, from, row, false));
    FieldValue value;
    ASSERT_TRUE(row.GetFieldValue(LinkField::LinkID, value));
    // Completes the first row, which is then written back to the store.
    value.SetInt(to);
    ASSERT_TRUE(row.WriteBack());

    // The object count has to stay at this value while the links change.
    const size_t objects = canvas->Core().Model().Objects.size();
    // Off comes first. The other way round, the link made with the option on would still be there
    // for the second check.
    for (const bool linkOption : {false, true}) {
        SCOPED_TRACE(linkOption);
        // The option is global, so it takes effect on the open window without the settings dialog.
        g_mapsOptions.SetBool(MapsOption::LinkDocuments, linkOption);
        addFromTree(anna);
        EXPECT_EQ(canvas->Core().Model().Objects.size(), objects) << "not added twice";
        // With the option off, the repeated adding changes nothing; with it on, the link appears
        // between the objects already there.
        EXPECT_EQ(canvas->LinkExists(annaObject, benObject), linkOption);
    }
    ASSERT_EQ(canvas->Core().Model().Links.size(), 1u);
    // Once more adds no second link.
    addFromTree(ben);
    // Added from the other end this time, and the link between the two is recognised as the same
    // one.
    EXPECT_EQ(canvas->Core().Model().Links.size(), 1u);
}

// A name completed with the extension the window adds names another file
// than the one typed: the window asks before it replaces the file it
// writes.
TEST_F(ModelerTest, ANameCompletedWithItsExtensionAsksBeforeReplacingThatFile)
{
    ASSERT_TRUE(Open());
    // Gives the window something to write.
    ClickButton(ModelerCommand::InsertText);
    // Content that no export would produce, so a file left alone can be told from a replaced one.
    const QByteArray mine("the user's own file");
    // The typed name is never the name written. The third case ends in PNG, which is not taken as
    // one of the window's picture extensions, so the filter's own is added behind it.
    const struct {
        int command;
        const char* typed;
        int filter;
        const char* written;
        MessageAnswer answer;
    } cases[] = {
        {ModelerCommand::ExportPicture, "photo", 1, "photo.jpg", MessageAnswer::No},
        {ModelerCommand::ExportPicture, "photo", 1, "photo.jpg", MessageAnswer::Yes},
        {ModelerCommand::ExportPicture, "plain.PNG", 2, "plain.PNG.bmp", MessageAnswer::No},
        {ModelerCommand::SaveModelFile, "model", 0, "model.mod", MessageAnswer::No},
        {ModelerCommand::SaveModelFile, "model", 0, "model.mod", MessageAnswer::Yes},
    };
    for (const auto& c : cases) {
        const QString written = dir.file(QString::fromLatin1(c.written));
        SCOPED_TRACE(written.toStdString() + (c.answer == MessageAnswer::Yes ? " replaced" : " kept"));
        // The file exists under the completed name and not under the typed one, so asking about
        // the typed name would miss it.
        ASSERT_TRUE(testutil::WriteFile(written, mine));
        // Texts pile up from case to case, and the count below is meant for this case alone.
        messages.texts.clear();
        // File name, filter and answer are queued in advance, because the dialog and the question
        // both come up during the menu click.
        messages.files.append({dir.file(QString::fromLatin1(c.typed))});
        messages.filters.append(c.filter);
        messages.AddAnswers({c.answer});
        ClickModelerMenu(0, c.command);
        QCoreApplication::processEvents();
        // Asked once, not by the dialog and again by the window.
        ASSERT_EQ(messages.texts.size(), 1);
        EXPECT_EQ(messages.texts[0], LoadString(FoundationText::ReplaceExistingFile).arg(QString::fromLatin1(c.written)));
        // The old content survives exactly when the answer was No.
        EXPECT_EQ(testutil::ReadFile(written) == mine, c.answer == MessageAnswer::No);
        EXPECT_FALSE(QFileInfo::exists(dir.file(QString::fromLatin1(c.typed))));
    }
    // A picture's name kept as typed is asked about once, by the window: the
    // dialog asks nothing of the pictures.
    const QString kept = dir.file(QStringLiteral("kept.svg"));
    // This time the typed name is already complete: svg is accepted although filter 1 is the one
    // for jpg.
    ASSERT_TRUE(testutil::WriteFile(kept, mine));
    messages.texts.clear();
    messages.prompts.clear();
    messages.files.append({kept});
    messages.filters.append(1);
    messages.AddAnswers({MessageAnswer::Yes});
    ClickModelerMenu(0, ModelerCommand::ExportPicture);
    QCoreApplication::processEvents();
    // One file dialog was shown, and its request is looked at next.
    ASSERT_EQ(messages.prompts.size(), 1);
    EXPECT_FALSE(messages.prompts[0].askBeforeReplacing);
    EXPECT_EQ(messages.texts, QStringList{LoadString(FoundationText::ReplaceExistingFile).arg(QStringLiteral("kept.svg"))});
    // The start of an SVG file, so the Yes did replace the old content.
    EXPECT_TRUE(testutil::ReadFile(kept).startsWith("<?xml"));
}

TEST_F(ModelerTest, APictureNamedWithoutExtensionTakesTheFormatOfTheChosenFilter)
{
    ASSERT_TRUE(Open());
    ClickButton(ModelerCommand::InsertText);
    struct Case {
        const char* typed;
        int filter;
        const char* written;
        QByteArray magic;
    };
    // Filter 1 gives jpg, 2 bmp and 3 svg, but only for a name without one of the extensions the
    // window accepts. So "kept.bmp" stays a bitmap under filter 1, "upper.SVG" counts despite its
    // capitals, and "other.PNG" becomes "other.PNG.bmp".
    const Case cases[] = {
        {"plain", 2, "plain.bmp", "BM"},
        {"drawing", 3, "drawing.svg", "<?xml"},
        {"photo", 1, "photo.jpg", "\xFF\xD8"},
        {"other.PNG", 2, "other.PNG.bmp", "BM"},
        {"kept.bmp", 1, "kept.bmp", "BM"},
        {"upper.SVG", 1, "upper.SVG", "<?xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Only the request of this case is to be counted below.
        messages.prompts.clear();
        messages.files.append({dir.file(QString::fromLatin1(c.typed))});
        messages.filters.append(c.filter);
        ClickModelerMenu(0, ModelerCommand::ExportPicture);
        QCoreApplication::processEvents();
        ASSERT_EQ(messages.prompts.size(), 1);
        EXPECT_TRUE(messages.prompts[0].defaultSuffix.isEmpty()) << "the dialog adds no suffix of its own";
        // The first bytes show the format really written, so a file with the right name and the
        // wrong content does not pass.
        EXPECT_TRUE(testutil::ReadFile(dir.file(QString::fromLatin1(c.written))).startsWith(c.magic));
        // Where the typed name was kept there is just one file, and it must exist.
        if (QString::fromLatin1(c.typed) != QString::fromLatin1(c.written)) {
            EXPECT_FALSE(QFileInfo::exists(dir.file(QString::fromLatin1(c.typed))));
        }
    }
    // None of these files existed before, so there was nothing to ask about and no error to
    // report.
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(u'\n').toStdString();
}

TEST_F(ModelerTest, WhileAModelKindWaitsEveryModelItemOfTheMenuIsGreyed)
{
    ASSERT_TRUE(Open());
    // Chooses a model kind from its submenu, which leaves the window waiting with that kind.
    ClickModelerSubmenu(6001);
    // Makes sure that a kind is waiting; otherwise the greyed items would prove nothing.
    ASSERT_NE(window->Canvas()->KindSettings().Kind, 0);
    window->UpdateCommands();
    // Counts the items looked at, since numbers without a menu action are passed over.
    int checked = 0;
    // Walks the numbers from one command to the other, so a command numbered between them is
    // covered without being listed.
    for (int id = ModelerCommand::ExportPicture; id <= ModelerCommand::ShowLibrary; ++id) {
        QAction* action = window->MenuAction(id);
        // Renaming the selected model follows the models list.
        if (!action || id == ModelerCommand::RenameModel)
            continue;
        ++checked;
        EXPECT_FALSE(action->isEnabled()) << id;
    }
    // Guards against a loop that found hardly any actions and so had nothing to object to.
    EXPECT_GT(checked, 20);
    // A new plain model ends the kind: the items come back.
    ClickModelerMenu(0, ModelerCommand::NewModel);
    EXPECT_EQ(window->Canvas()->KindSettings().Kind, 0);
    window->UpdateCommands();
    // A sample from different groups of the menu, as not each command is enabled in an empty
    // model.
    for (const int id : {ModelerCommand::ExportPicture, ModelerCommand::PrintModel, ModelerCommand::MapSettings,
                         ModelerCommand::InsertText, ModelerCommand::ZoomIn, ModelerCommand::ShowLayers})
        EXPECT_TRUE(window->MenuAction(id)->isEnabled()) << id;
}

TEST_F(ModelerTest, TheGridShowsAndDragsSnapToItWhileTheMapSettingsSaySo)
{
    ASSERT_TRUE(Open());
    ClickButton(ModelerCommand::InsertText);
    ModelerCanvas* canvas = window->Canvas();
    ModelerCanvasCore& core = canvas->Core();
    ASSERT_EQ(core.Model().Objects.size(), 1u);
    // The spacing is asked of the core, so the test holds whatever the spacing is.
    const float grid = core.GridSize();
    // Grey dots in a part of the canvas where no object lies.
    const auto gridDots = [this] {
        // Asks for the window's present canvas on each call, so it still works after the window
        // has been closed and opened again.
        const QImage scene = window->Canvas()->RenderedScene();
        int dots = 0;
        // Scans the lower right quarter, short of the 10 pixels at the edges, and counts what is
        // not white.
        for (int y = scene.height() / 2; y < scene.height() - 10; ++y)
            for (int x = scene.width() / 2; x < scene.width() - 10; ++x)
                dots += scene.pixelColor(x, y) != QColor(Qt::white) ? 1 : 0;
        return dots;
    };
    // Drags sideways in four moves and calls midway between the last move and the release, so the
    // place during the drag can be checked apart from the final one.
    const auto dragBy = [this, canvas](qint32 id, int dx, const std::function<void()>& midway) {
        QWidget* view = canvas->viewport();
        const QPoint from = ObjectPoint(id);
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        // Whole number division gives the moves 5, 11, 16 and 22 for a drag of 22, so the last one
        // reaches the full distance.
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(view, from + QPoint(dx * step / 4, 0));
        midway();
        QTest::mouseRelease(view, Qt::LeftButton, {}, from + QPoint(dx, 0));
        QCoreApplication::processEvents();
    };
    const qint32 id = core.Model().Objects[0].Id;
    // The grid is off at first, and the empty quarter is plain white.
    EXPECT_EQ(gridDots(), 0);

    SetGridOption(true);
    EXPECT_TRUE(canvas->Grid());
    // More than a few stray pixels, so a grid is really drawn there.
    EXPECT_GT(gridDots(), 20);
    const float startX = core.Model().Objects[0].Rect.x;
    dragBy(id, 22, [&] {
        const float x = core.Model().Objects[0].Rect.x;
        // A place on the grid divided by the spacing is a whole number: with a spacing of 10, 30
        // gives 3, while 32 gives 3.2 and fails.
        EXPECT_FLOAT_EQ(x / grid, std::round(x / grid)) << "on the grid while dragging: " << x;
        // An object that had not moved at all could lie on the grid as well, so movement is
        // checked too.
        EXPECT_GT(x, startX);
    });
    const float snapped = core.Model().Objects[0].Rect.x;
    // The release must not take the object off the grid again.
    EXPECT_FLOAT_EQ(snapped / grid, std::round(snapped / grid));

    SetGridOption(false);
    EXPECT_FALSE(canvas->Grid());
    EXPECT_EQ(gridDots(), 0);
    // Without the grid the object follows the mouse exactly, one model unit for each pixel here.
    dragBy(id, 22, [&] { EXPECT_FLOAT_EQ(core.Model().Objects[0].Rect.x, snapped + 22); });
    EXPECT_FLOAT_EQ(core.Model().Objects[0].Rect.x, snapped + 22);

    // A window opened while the option is on shows the grid at once.
    SetGridOption(true);
    // After this the canvas and core taken at the start belong to a closed window, so the last
    // checks go through the window field.
    CloseWindow();
    ASSERT_TRUE(Open());
    EXPECT_TRUE(window->Canvas()->Grid());
    EXPECT_GT(gridDots(), 20);
}
