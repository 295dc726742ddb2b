// Prepared models in the Modeler window opened from the frame: a kind
// started from the window's menu, a code dragged from the code tree with the
// mouse, the options dialog confirmed and the model built.

#include "common/eventwait.h"
#include "framefixture.h"

#include "common/dropdelivery.h"

#include "foundation/dragobject.h"
#include "panes/objtreectrl.h"
#include "store/storedmodel.h"
#include "store/storeids.h"
#include "ui/commandtoolbar.h"
#include "visual/modelerdlg.h"
#include "visual/modelkinds.h"
#include "app/treecontroller.h"

#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>

namespace {

using namespace frametest;

// Drives the Modeler by simulated mouse and key input on a new project that holds the code Themes
// with Work below it. SetUp leaves the modeler window open, ClickNewModelOfKind starts a kind from
// its menu, DragCode records what the code tree offers without running a real drag, and
// DeliverDrop hands that payload to the canvas. The tests keep to this order: the kind waits for a
// drop, and the drop needs both the payload and the identity that the tree gave out.
class ModelKindsWindowTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        ShowFrame();
        OpenThroughMenu(MakeProject(QStringLiteral("kinds.k10")));
        ASSERT_NE(frame->GetDocument(), nullptr);
        CodeRecord record;
        record.name = QStringLiteral("Themes");
        // Themes has to be stored first, because its new key becomes the parent in the reused
        // record that makes Work.
        themes = document.NewCode(record);
        record.name = QStringLiteral("Work");
        record.parent = themes;
        work = document.NewCode(record);
        ClickMenuCommand(*frame, kWindowMenu, FrameModelerCommand::Open);
        window = frame->Trees().ModelEditor();
        ASSERT_TRUE(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data(), testutil::kEventWaitMs));
    }
    void TearDown() override
    {
        // The window is a QPointer, so one that was already destroyed reads as null and is not
        // closed again.
        if (window)
            window->close();
        // Events posted by the closing are handled here, before the base class takes the frame
        // down.
        QCoreApplication::processEvents();
        FrameTest::TearDown();
    }
    /// Opens the window's first menu and its sub-menu of new models, and
    /// clicks the command there, as a user does.
    void ClickNewModelOfKind(int command)
    {
        // The ASSERTs below leave only this helper, not the test that called it. Both tests
        // therefore check the kind right afterwards, which catches a model that was never started.
        QMenuBar* bar = window->MenuBar();
        // On an empty menu bar value(0) gives null instead of reading out of range, and the next
        // line reports it.
        QAction* title = bar->actions().value(0);
        ASSERT_TRUE(title);
        // A menu title is no widget of its own, so the click goes to the bar, at the middle of the
        // title's rectangle.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
        QMenu* menu = title->menu();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu, testutil::kEventWaitMs));
        // The loop has no break: with several sub-menus the last one would be taken, with none the
        // pointer stays null.
        QAction* kinds = nullptr;
        for (QAction* action : menu->actions())
            if (action->menu())
                kinds = action;
        ASSERT_TRUE(kinds);
        // Pointing at the sub-menu's item and pressing Right opens it.
        QTest::mouseMove(menu, menu->actionGeometry(kinds).center());
        menu->setActiveAction(kinds);
        QTest::keyClick(menu, Qt::Key_Right);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(kinds->menu(), testutil::kEventWaitMs));
        ClickCommandIn(kinds->menu(), command);
    }
    /// Presses on a code's label in the code tree and moves past the drag
    /// distance: the payload the tree offers.
    std::unique_ptr<CDragObject> DragCode(qint32 code, QString& identity)
    {
        CObjTreeCtrl* tree = frame->CodeTree();
        std::unique_ptr<CDragObject> offered;
        // The runner stands in for the drag itself, which would otherwise block in an event loop
        // of its own. The payload arrives as a reference, so it is copied to outlast the call, and
        // CopyAction reports the drag as ended by a copying drop.
        tree->SetDragRunner([&](const CDragObject& payload, const QString& from) {
            offered = std::make_unique<CDragObject>(payload);
            identity = from;
            return Qt::CopyAction;
        });
        TreeNode* node = tree->FindNode(ObjectKind::Codes, code);
        EXPECT_TRUE(node);
        // ASSERT cannot be used in a function that returns a value, so the failure is recorded by
        // EXPECT and null is returned by hand.
        if (!node)
            return nullptr;
        QWidget* viewport = tree->TreeView()->viewport();
        const QRect text = tree->NodeTextRect(node);
        const QPoint from(text.left() + 10, text.center().y());
        // Must exceed the platform's drag distance or no drag starts. With a distance of 10 the
        // mouse goes 18 pixels right and 3 down.
        const QPoint to = from + QPoint(QApplication::startDragDistance() + 8, 3);
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        QTest::mouseMove(viewport, to);
        // Ends the press, so that the tree is not left with a button held down. If the move
        // started no drag, the returned payload is null and the test stops at its own check.
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
        tree->SetDragRunner({});
        return offered;
    }
    // The point is in viewport coordinates, because the drop is delivered to the canvas's viewport
    // and not to the canvas itself. The tests read true as a drop that was taken.
    bool DeliverDrop(const CDragObject& payload, const QString& identity, QPoint at)
    {
        return testutil::DeliverDrag(window->Canvas()->viewport(), payload, identity, at);
    }

    QPointer<CModelerDlg> window;
    qint32 themes = 0;
    qint32 work = 0;
};

}  // namespace

// Dropping Themes on a subcode model must bring in Themes and its subcode Work, joined by a link,
// and then return the window to ordinary drawing.
TEST_F(ModelKindsWindowTest, ASubcodeModelFromTheMenuAndACodeDraggedFromTheTree)
{
    ClickNewModelOfKind(ModelerCommand::NewModelKind6);
    // A reference on purpose: the same variable shows the chosen kind now and 0 after the drop has
    // built the model. A copy would keep the old kind.
    ModelKindSettings& kind = window->Canvas()->KindSettings();
    EXPECT_EQ(kind.Kind, ModelKind::SubcodeModel);
    // Title and placeholder; the drawing tools rest until the drop.
    EXPECT_EQ(window->Canvas()->Core().Objects().size(), 2u);
    // Brings the enabled states in line with the waiting kind before they are read. The same call
    // is needed again after the drop.
    window->UpdateCommands();
    EXPECT_FALSE(window->ToolBar()->CommandAction(ModelerCommand::ModeSelect)->isEnabled());
    EXPECT_FALSE(window->ToolBar()->CommandAction(ModelerCommand::InsertText)->isEnabled());

    QString identity;
    std::unique_ptr<CDragObject> payload = DragCode(themes, identity);
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->m_kind, ObjectKind::Codes);
    int shown = 0;
    // Has to be set up before the drop, since the modal dialog opens inside DeliverDrop and holds
    // it until someone answers. Control 1 is the button that confirms. Another modal window is
    // left alone, and then shown stays 0.
    WhenModalShows([&shown](QWidget* modal) {
        auto* dialog = qobject_cast<CModelKindDlg*>(modal);
        if (!dialog)
            return;
        shown = dialog->TemplateId();
        QTest::mouseClick(qobject_cast<QPushButton*>(dialog->Control(1)), Qt::LeftButton);
    });
    EXPECT_TRUE(DeliverDrop(*payload, identity, QPoint(60, 60)));
    // Checks two things at once: that the options dialog appeared at all, as shown would otherwise
    // still be 0, and that it used the expected template.
    EXPECT_EQ(shown, 3133);
    EXPECT_EQ(kind.Kind, 0);
    const ModelerCanvasCore& core = window->Canvas()->Core();
    const qint32 top = core.FindObjectByRef(ObjectKind::Codes, themes);
    const qint32 sub = core.FindObjectByRef(ObjectKind::Codes, work);
    EXPECT_NE(top, 0);
    EXPECT_NE(sub, 0);
    EXPECT_TRUE(core.LinkExists(sub, top));
    window->UpdateCommands();
    EXPECT_TRUE(window->ToolBar()->CommandAction(ModelerCommand::ModeSelect)->isEnabled());
    // Building the model leaves no step behind that the user could undo.
    EXPECT_FALSE(window->MenuAction(ModelerCommand::Undo)->isEnabled());

    // A drag from another project's window is not taken.
    EXPECT_FALSE(DeliverDrop(*payload, QStringLiteral("another project"), QPoint(60, 60)));
}

TEST_F(ModelKindsWindowTest, ACooccurrenceModelOfABusyCodeKeepsItsTitleTheCodeAndEveryCodeFound)
{
    // "Busy" coded 971 times over 40 documents; each of 240 other codes
    // overlaps one of its codings.
    constexpr int kDocuments = 40;
    // 971 codings over 40 documents make 24 in each, and a 25th in the first 11. The highest start
    // is 24 * 10 = 240, so the last coding ends at 248, well inside the 400 characters of each
    // text.
    constexpr int kCodings = 971;
    constexpr int kOthers = 240;
    CodeRecord busyRecord;
    busyRecord.name = QStringLiteral("Busy");
    const qint32 busy = document.NewCode(busyRecord);
    const qint32 group = document.NewDocumentGroupNamed(QStringLiteral("Interviews"));
    QList<qint32> documents;
    for (int i = 0; i < kDocuments; ++i)
        documents.append(document.NewDocument(group, QStringLiteral("D%1").arg(i),
                                              doctest::RtfOf({QString(400, u'x')}), QString()));
    // Writes the coding row straight into the store and returns its key, which is 0 on failure.
    // Each coding is 8 characters long and lies in paragraph 1, the single paragraph of each
    // document.
    const auto code = [this](qint32 id, qint32 doc, int start) {
        return doctest::AddRow(db(), ObjectKind::Codings,
                               {{CodingField::Document, doc}, {CodingField::Code, id}, {CodingField::StartChar, start},
                                {CodingField::FinishChar, start + 8}, {CodingField::StartPara, 1},
                                {CodingField::FinishPara, 1}, {CodingField::Weight, 0}, {CodingField::Page, 1}});
    };
    // Goes round the documents and moves on by 10 characters after each full round, so no two
    // codings of Busy overlap. For example, coding 970 falls in document 10 at 240 to 248.
    for (int i = 0; i < kCodings; ++i)
        ASSERT_NE(code(busy, documents[i % kDocuments], (i / kDocuments) * 10), 0);
    QList<qint32> others;
    for (int i = 0; i < kOthers; ++i) {
        CodeRecord record;
        record.name = QStringLiteral("Theme %1").arg(i);
        others.append(document.NewCode(record));
        // Starts at 2 and so overlaps the Busy coding at 0 to 8 in the same document. With 240
        // codes over 40 documents, six of them share each such place.
        ASSERT_NE(code(others.last(), documents[i % kDocuments], 2), 0);
    }

    ClickNewModelOfKind(ModelerCommand::NewModelKind5);
    ModelKindSettings& kind = window->Canvas()->KindSettings();
    ASSERT_EQ(kind.Kind, ModelKind::CooccurrenceModel);
    // Read before the drop, because kind refers to live settings that the drop changes.
    const qint32 title = kind.TitleObjectId;
    QString identity;
    std::unique_ptr<CDragObject> payload = DragCode(busy, identity);
    ASSERT_TRUE(payload);
    // Queued ahead, like the dialog handler below, because a question raised during the drop must
    // be answered before DeliverDrop can return.
    messages.AddAnswers({MessageAnswer::No});
    WhenModalShows([](QWidget* modal) {
        if (auto* dialog = qobject_cast<CModelKindDlg*>(modal))
            QTest::mouseClick(qobject_cast<QPushButton*>(dialog->Control(1)), Qt::LeftButton);
    });
    EXPECT_TRUE(DeliverDrop(*payload, identity, QPoint(60, 60)));
    EXPECT_EQ(kind.Kind, 0);

    ModelerCanvasCore& core = window->Canvas()->Core();
    const qint32 dropped = core.FindObjectByRef(ObjectKind::Codes, busy);
    EXPECT_GE(core.FindObjectIndex(title), 0);
    ASSERT_NE(dropped, 0);
    for (const qint32 other : others) {
        const qint32 object = core.FindObjectByRef(ObjectKind::Codes, other);
        // Stops at the first missing code and names it, instead of reporting up to 240 failures.
        ASSERT_NE(object, 0) << other;
        EXPECT_TRUE(core.LinkExists(object, dropped)) << other;
    }
    // The title, the dropped code and the 240 others make 242 objects, so neither the placeholder
    // nor a duplicate may be left over.
    EXPECT_EQ(core.Objects().size(), size_t(kOthers + 2));
    // The title stands where the view can see it.
    const ModelObject& shown = core.Objects()[size_t(core.FindObjectIndex(title))];
    // Only the upper left corner is tested, converted from model to viewport coordinates so that
    // scrolling counts.
    const QPointF corner = core.ModelToClient(shown.Rect.x, shown.Rect.y);
    EXPECT_TRUE(window->Canvas()->viewport()->rect().contains(corner.toPoint()))
        << corner.x() << "," << corner.y();
}
