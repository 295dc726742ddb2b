// A walk over every popup and menu of the frame, clicking each enabled item
// as a user does, once with every dialog and prompt cancelled and once with
// them accepted and a file in a scratch folder given. The menu clicked must
// outlive its own click and the frame must still answer: a command that pumps
// events inside the menu's handler lets the menu be deleted under it, which
// the sanitizers do not see (the writes happen inside Qt).
//
// Menus walked                            test
//   document tree: documents, group,      DocumentTreeMenus
//     sets, set, member, document
//   code tree: code system, code sets,    CodeTreeMenus
//     code set, code set member, code
//   retrieved segments (empty, coding,    BrowserSegmentsAndListMenus
//     selected text), coding stripe,
//     paragraph margin,
//     media mark, memo (one, none, the
//     header), word list, geo link, and
//     a list's document, code and coding
//   undo a coding action, colour filters, TheFramesPopups
//     co-occurring codes (the frame's
//     popups)
//   the menu bar, each menu and submenu   MenuBar...
//   a model object on the canvas          TheModelCanvasObjectMenu
// Chart windows ask for the coding and memo menus walked here; the list
// headers and the rich-text windows act, like the canvas, on what their
// menu's exec() returned.
//
// Items skipped                           reason
//   File > Exit                           ends the program
//   Window > Language > each language     restarts the program
//   text margins 1 to 3                   their one item, "code with the last
//                                         code", is the paragraph margin's too
//   the canvas object's items             disabled where the canvas runs no
//                                         project commands: opened, not run
// An item an earlier one took away or disabled (a deletion, the last pane
// shown) is not clicked; a command that closed the project is followed by
// opening it again.

#include "common/eventwait.h"
#include "app/appids.h"
#include "app/contextmenus.h"
#include "app/framehelp.h"
#include "app/listwindows.h"
#include "app/toolcommands.h"
#include "document/documentids.h"
#include "browser/textcoderwindow.h"
#include "dictionary/wordfrequency.h"
#include "exchange/projectmerge.h"
#include "exchange/tableexports.h"
#include "exchange/teamexchange.h"
#include "foundation/commandids.h"
#include "framefixture.h"
#include "document/rowfields.h"
#include "document/memosandlinks.h"
#include "document/mediamarks.h"
#include "panes/listids.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"
#include "visual/modelercanvas.h"
#include "visual/modelercanvascore.h"
#include "visual/modelerdlg.h"
#include "retrieval/lexicalengine.h"
#include "retrieval/retrievalengine.h"
#include "app/treecontroller.h"
#include "app/toolcontroller.h"
#include "app/contextcommands.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QPointer>
#include <QRegularExpression>

using namespace frametest;
using doctest::AddRow;

namespace {

enum class Answer { Cancel, Ok };

void PrintTo(Answer answer, std::ostream* out)
{
    *out << (answer == Answer::Ok ? "Ok" : "Cancel");
}

/// Answers every question, confirmation and file prompt the one way: Cancel,
/// or OK with a file of the scratch folder (a new one to save, the latest
/// file of a fitting suffix to open, else a small text file).
class WalkMessages : public IMessageService {
public:
    WalkMessages(Answer answer, QString folder)
        : m_answer(answer), m_folder(std::move(folder)), m_previous(SetMessageService(this))
    {
        QFile text(m_folder + QStringLiteral("/input.txt"));
        if (text.open(QIODevice::WriteOnly))
            text.write("Work is hard\nHome is far\n");
    }
    ~WalkMessages() override { SetMessageService(m_previous); }
    WalkMessages(const WalkMessages&) = delete;
    WalkMessages& operator=(const WalkMessages&) = delete;

    MessageAnswer Ask(const QString&, MessageButtons buttons, MessageKind, MessageAnswer) override
    {
        ++said;
        const bool ok = m_answer == Answer::Ok;
        switch (buttons) {
        case MessageButtons::Ok: return MessageAnswer::Ok;
        case MessageButtons::OkCancel: return ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
        case MessageButtons::YesNo: return ok ? MessageAnswer::Yes : MessageAnswer::No;
        case MessageButtons::YesNoCancel: return ok ? MessageAnswer::Yes : MessageAnswer::Cancel;
        }
        return MessageAnswer::Cancel;
    }
    MessageAnswer AskQuestion(const QuestionPrompt&) override
    {
        ++said;
        return m_answer == Answer::Ok ? MessageAnswer::Yes : MessageAnswer::Cancel;
    }
    MessageAnswer Confirm(const ConfirmPrompt&) override
    {
        ++said;
        return m_answer == Answer::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
    }
    QStringList PromptFiles(const FilePrompt& prompt) override
    {
        ++said;
        if (m_answer == Answer::Cancel)
            return {};
        if (prompt.kind == FilePromptKind::Folder)
            return {m_folder};
        const QStringList suffixes = Suffixes(prompt);
        if (prompt.kind == FilePromptKind::SaveFile)
            return {QStringLiteral("%1/out%2.%3").arg(m_folder).arg(++m_saved).arg(suffixes.value(0, QStringLiteral("txt")))};
        // The newest file written with a suffix the prompt takes.
        const QFileInfoList files = QDir(m_folder).entryInfoList(QDir::Files, QDir::Time);
        for (const QFileInfo& file : files)
            if (suffixes.contains(file.suffix(), Qt::CaseInsensitive))
                return {file.filePath()};
        return {m_folder + QStringLiteral("/input.txt")};
    }

    int said = 0;

private:
    static QStringList Suffixes(const FilePrompt& prompt)
    {
        QStringList suffixes;
        if (!prompt.defaultSuffix.isEmpty())
            suffixes.append(prompt.defaultSuffix);
        static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
        for (auto match = pattern.globalMatch(prompt.filter); match.hasNext();)
            suffixes.append(match.next().captured(1));
        return suffixes;
    }

    Answer m_answer;
    QString m_folder;
    int m_saved = 0;
    IMessageService* m_previous;
};

/// The code's menu item that puts it on the open model.
constexpr int kCodeToModel = 20133;

/// The field of a coding that names its coding action.
constexpr int kCodingActionField = 1;

/// The item of a node is the fixture's own of its kind.
constexpr qint32 kOwnItem = -1000;

/// One context menu to walk: the node as its pane reports it.
struct Node {
    const char* name;
    qint32 kind;
    qint32 sender;
    qint32 item = kOwnItem;
};

class PopupWalkTest : public FrameTest, public ::testing::WithParamInterface<Answer> {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // The services the program gives its document.
        document.SetRetrievalService(&retrievalEngine);
        document.SetLexicalService(&lexicalEngine);
        document.SetWordCounter(&wordCounter);
        document.SetWordTally(&wordCounter);
        document.SetMergeService(&merge);
        document.SetExchangeService(&exchange);
        document.SetExportService(&exports);
        g_qdaOptions.SetBool(QdaOption::AskBeforeDeleting, true);
        // Renames open their editor in the trees, not in the recorder.
        pane.startsEdit = false;
        ShowFrame();
        path = MakeProject(QStringLiteral("Walk.kv4"));
        OpenThroughMenu(path);
        ASSERT_NE(frame->GetDocument(), nullptr);
        scratch = dir.path() + QStringLiteral("/scratch");
        ASSERT_TRUE(QDir().mkpath(scratch));
        // Whatever a command writes beside the program lands in the scratch folder.
        workingFolder = QDir::currentPath();
        QDir::setCurrent(scratch);
        walkMessages = std::make_unique<WalkMessages>(GetParam(), scratch);

        group = document.NewDocumentGroupNamed(QStringLiteral("Interviews"));
        anna = document.NewDocument(group, QStringLiteral("Anna"),
                                    doctest::RtfOf({QStringLiteral("Work is hard"), QStringLiteral("Home is far")}), {});
        ben = document.NewDocument(group, QStringLiteral("Ben"), doctest::RtfOf({QStringLiteral("Rest is good")}), {});
        ASSERT_TRUE(document.NewDocumentSet(QStringLiteral("Pair")));
        set = db().GetLastKey(ObjectKind::DocumentSets);
        member = AddRow(db(), ObjectKind::DocumentSetMembers,
                        {{SetMemberField::SetID, set}, {SetMemberField::ObjectID, anna}});
        CodeRecord record;
        record.name = QStringLiteral("Themes");
        code = document.NewCode(record);
        record.name = QStringLiteral("Work");
        record.parent = code;
        subcode = document.NewCode(record);
        record.name = QStringLiteral("Home");
        record.parent = 0;
        other = document.NewCode(record);
        // Each coding an action of its own (named by its first coding), so
        // the undo popup has entries; codes that overlap, so the
        // co-occurrence popup has one.
        for (const auto& [doc, codeKey, start, end] :
             {std::tuple{anna, subcode, 0, 4}, std::tuple{ben, subcode, 0, 4}, std::tuple{anna, other, 0, 12},
              std::tuple{anna, other, 13, 17}}) {
            const qint32 coding = AddRow(db(), ObjectKind::Codings,
                                         {{CodingField::Document, doc}, {CodingField::Code, codeKey},
                                          {CodingField::StartChar, start}, {CodingField::FinishChar, end},
                                          {CodingField::Page, 1}});
            RowBuffer row;
            ASSERT_TRUE(db().ReadRow(ObjectKind::Codings, coding, row, true));
            ASSERT_TRUE(rowfields::SetInt(row, kCodingActionField, coding));
            ASSERT_TRUE(row.Commit(RowBuffer::FieldsOnly));
            codings.append(coding);
        }
        ASSERT_TRUE(document.RecountCodings());
        codeSet = AddRow(db(), ObjectKind::CodeSets, {{GroupField::Name, QStringLiteral("Core")}});
        codeMember = AddRow(db(), ObjectKind::CodeSetMembers,
                            {{SetMemberField::SetID, codeSet}, {SetMemberField::ObjectID, subcode}});
        bool created = false;
        memo = document.GetMemosAndLinks().GetObjectMemo(ObjectKind::Documents, anna, created, true);
        ASSERT_TRUE(document.GetMediaMarks().Add(anna, {{anna, 0, 0, QStringLiteral("00:00:00.000"), QStringLiteral("00:00:05.000")}}));
        mark = db().GetLastKey(ObjectKind::MediaMarks);
        // A result in each list of results, so their commands are offered.
        AddRow(db(), ObjectKind::SearchHits,
               {{SearchHitField::Document, anna},
                {SearchHitField::Text, QStringLiteral("work")},
                {SearchHitField::Start, 0},
                {SearchHitField::End, 4},
                {SearchHitField::Page, 1},
                {SearchHitField::Paragraph, 1}});
        document.PrepareWordTable({}, ObjectKind::Codes);
        AddRow(db(), ObjectKind::WordFrequencies, {{WordTableField::Word, QStringLiteral("work")}});
        ASSERT_TRUE(document.BuildOverviewTable(0, {}, {}));
        AddRow(db(), ObjectKind::OverviewTable, {{OverviewField::Document, anna}, {OverviewField::Code, subcode}});
        ASSERT_TRUE(document.SetOpenDocument(anna, OpenMode::ActiveTab));
        // A selection in the browser, for the margins' commands.
        frame->BrowserWindow()->SelectSegment(0, 4, 1, 0, 0, 1);
        QCoreApplication::processEvents();
        AnswerDialogsAsTheyShow();
    }
    void TearDown() override
    {
        RecordProperty("items_clicked", clicked);
        if (frame) {
            if (CModelerDlg* modeler = frame->Trees().ModelEditor())
                modeler->close();
            if (QMenu* menu = frame->Context().ShownMenu())
                menu->close();
            if (QMenu* menu = frame->Tools().ShownToolPopup())
                menu->close();
            frame->ListWindows().CloseAll();
        }
        QCoreApplication::processEvents();
        FrameTest::TearDown();
        walkMessages.reset();
        if (!workingFolder.isEmpty())
            QDir::setCurrent(workingFolder);
        document.SetRetrievalService(nullptr);
        document.SetLexicalService(nullptr);
        document.SetWordCounter(nullptr);
        document.SetWordTally(nullptr);
        document.SetMergeService(nullptr);
        document.SetExchangeService(nullptr);
        document.SetExportService(nullptr);
    }

    /// Each modal dialog is cancelled or accepted as it shows.
    void AnswerDialogsAsTheyShow()
    {
        auto* timer = new QTimer(qApp);
        timer->setInterval(5);
        QObject::connect(frame.get(), &QObject::destroyed, timer, &QObject::deleteLater);
        QObject::connect(timer, &QTimer::timeout, timer, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            auto* dialog = qobject_cast<QDialog*>(modal);
            if (GetParam() == Answer::Ok && dialog && !accepted.contains(dialog)) {
                // Once; a dialog that stays open after OK refused it and is closed.
                accepted.append(dialog);
                dialog->accept();
            } else {
                modal->close();
            }
        });
        timer->start();
    }

    /// Clicks the item of the open menu and checks that the menu outlives
    /// its click and that the frame answers once the command ran.
    void ClickAndCheck(QMenu* menu, QAction* action, const QString& what)
    {
        ++clicked;
        QPointer<QMenu> alive(menu);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        EXPECT_FALSE(alive.isNull()) << "the menu was deleted under its own click: " << what.toStdString();
        QCoreApplication::processEvents();
        EXPECT_TRUE(FrameAnswers()) << what.toStdString();
        CloseWhatOpened();
        if (!frame->GetDocument())
            OpenThroughMenu(path);
        ASSERT_NE(frame->GetDocument(), nullptr) << what.toStdString();
    }
    bool FrameAnswers()
    {
        bool answered = false;
        QMetaObject::invokeMethod(frame.get(), [&answered] { answered = true; }, Qt::QueuedConnection);
        QCoreApplication::processEvents();
        return answered && frame->isVisible() && !frame->menuBar()->actions().isEmpty();
    }
    /// Windows a command opened: list windows and other top-level windows.
    void CloseWhatOpened()
    {
        frame->ListWindows().CloseAll();
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget != frame.get() && widget != frame->Trees().ModelEditor() && widget->isVisible()
                && !qobject_cast<QMenu*>(widget))
                widget->close();
        QCoreApplication::processEvents();
    }
    qint32 ItemOf(qint32 kind) const
    {
        switch (kind) {
        case ObjectKind::DocumentGroups: return group;
        case ObjectKind::DocumentSets: return set;
        case ObjectKind::Documents: return ben;
        case ObjectKind::DocumentSetMembers: return member;
        case ObjectKind::Codes: return subcode;
        case ObjectKind::Codings: return codings.value(0);
        case ObjectKind::Memos: return memo;
        case ObjectKind::CodeSets: return codeSet;
        case ObjectKind::CodeSetMembers: return codeMember;
        case ObjectKind::MediaMarks: return mark;
        default: return 0;
        }
    }
    static QList<int> EnabledCommands(QMenu* menu)
    {
        QList<int> enabled;
        QList<int> last;   // deletions go last: they take the node away
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() || !action->isVisible() || !action->isEnabled() || action->menu())
                continue;
            (action->text().startsWith(QStringLiteral("Delete")) ? last : enabled).append(action->data().toInt());
        }
        return enabled + last;
    }
    static bool EndsTheProgram(int command)
    {
        return command == CommandId::AppExit
               || CommandIndex(LanguageCommand::All, command) >= 0;
    }
    static QAction* ActionOf(QMenu* menu, int command)
    {
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && action->data().toInt() == command && action->isEnabled())
                return action;
        return nullptr;
    }
    /// Walks every enabled item of the menu the node opens.
    void WalkContextMenu(const Node& node, qint32 item)
    {
        QMenu* menu = RightClick(node.kind, item, node.sender);
        ASSERT_NE(menu, nullptr) << node.name;
        const QList<int> commands = EnabledCommands(menu);
        EXPECT_FALSE(commands.isEmpty()) << node.name << ": nothing to walk";
        for (const int command : commands) {
            menu = RightClick(node.kind, item, node.sender);
            ASSERT_NE(menu, nullptr) << node.name;
            QAction* action = ActionOf(menu, command);
            if (!action)
                continue;   // an earlier item took it away (a deletion)
            ClickAndCheck(menu, action, QStringLiteral("%1: %2 \"%3\"").arg(QLatin1String(node.name)).arg(command).arg(action->text()));
            if (HasFatalFailure())
                return;
        }
    }
    void WalkNodes(std::initializer_list<Node> nodes)
    {
        for (const Node& node : nodes) {
            WalkContextMenu(node, node.item == kOwnItem ? ItemOf(node.kind) : node.item);
            if (HasFatalFailure())
                return;
        }
        EXPECT_GT(clicked, 0);
    }
    /// Walks a menu of the menu bar, opened by a click on its title, and its submenus.
    void WalkMenuBar(int index)
    {
        QMenuBar* bar = frame->menuBar();
        QAction* title = bar->actions().value(index);
        ASSERT_NE(title, nullptr);
        QList<QPair<QString, int>> items;   // submenu title (empty: the menu itself), command
        const std::function<void(QMenu*, const QString&)> collect = [&](QMenu* menu, const QString& sub) {
            emit menu->aboutToShow();
            for (QAction* action : menu->actions()) {
                if (action->isSeparator() || !action->isVisible())
                    continue;
                if (action->menu())
                    collect(action->menu(), action->menu()->title());
                else if (action->isEnabled() && !EndsTheProgram(action->data().toInt()))
                    items.append({sub, action->data().toInt()});
            }
        };
        collect(title->menu(), QString());
        for (const auto& [sub, command] : items) {
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions().value(index)).center());
            QMenu* menu = bar->actions().value(index)->menu();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(menu, testutil::kEventWaitMs));
            QMenu* target = menu;
            if (!sub.isEmpty()) {
                target = nullptr;
                for (QAction* action : menu->actions())
                    if (action->menu() && action->menu()->title() == sub) {
                        menu->setActiveAction(action);
                        target = action->menu();
                        target->popup(menu->mapToGlobal(menu->actionGeometry(action).topRight()));
                    }
                if (!target || !QTest::qWaitForWindowExposed(target, testutil::kEventWaitMs)) {
                    menu->close();
                    continue;
                }
                emit target->aboutToShow();
            }
            QAction* action = ActionOf(target, command);
            if (!action) {   // an earlier command disabled it (the last pane shown)
                menu->close();
                continue;
            }
            ClickAndCheck(target, action, QStringLiteral("menu %1 %2: %3 \"%4\"").arg(index).arg(sub).arg(command).arg(action->text()));
            if (menu->isVisible())
                menu->close();
            if (HasFatalFailure())
                return;
        }
        EXPECT_GT(clicked, 0);
    }

    retrieval::RetrievalEngine retrievalEngine;
    retrieval::LexicalEngine lexicalEngine;
    dictionary::WordFrequencyCounter wordCounter{&document};
    ProjectMerge merge;
    TeamExchange exchange;
    TableExports exports;
    QString path;
    QString scratch;
    QString workingFolder;
    std::unique_ptr<WalkMessages> walkMessages;
    QList<QPointer<QDialog>> accepted;
    qint32 group = 0, anna = 0, ben = 0, set = 0, member = 0, code = 0, subcode = 0, other = 0;
    qint32 codeSet = 0, codeMember = 0, memo = 0, mark = 0;
    QList<qint32> codings;
    int clicked = 0;
};

TEST_P(PopupWalkTest, DocumentTreeMenus)
{
    WalkNodes({{"documents", ObjectKind::DocumentsRoot, PaneControlId::DocumentTree},
               {"group", ObjectKind::DocumentGroups, PaneControlId::DocumentTree},
               {"sets", ObjectKind::DocumentSetsRoot, PaneControlId::DocumentTree},
               {"set", ObjectKind::DocumentSets, PaneControlId::DocumentTree},
               {"member", ObjectKind::DocumentSetMembers, PaneControlId::DocumentTree},
               {"document", ObjectKind::Documents, PaneControlId::DocumentTree}});
}

TEST_P(PopupWalkTest, CodeTreeMenus)
{
    WalkNodes({{"code system", ObjectKind::CodeSystemRoot, PaneControlId::CodeTree},
               {"code sets", ObjectKind::CodeSetsRoot, PaneControlId::CodeTree},
               {"code set", ObjectKind::CodeSets, PaneControlId::CodeTree},
               {"code set member", ObjectKind::CodeSetMembers, PaneControlId::CodeTree},
               {"code", ObjectKind::Codes, PaneControlId::CodeTree}});
}

TEST_P(PopupWalkTest, BrowserSegmentsAndListMenus)
{
    // With a selection in the browser the paragraph margin codes it with the
    // latest coding's code: that item is walked too.
    QMenu* margin = RightClick(ObjectKind::DocumentText, 0, PaneControlId::DocumentBrowser);
    ASSERT_NE(margin, nullptr);
    EXPECT_TRUE(EnabledCommands(margin).contains(ID_CODE_WITH_LAST_CODE));
    margin->close();
    WalkNodes({{"segments", ObjectKind::SegmentsPane, PaneControlId::RetrievedSegments},
               {"coding in the segments", ObjectKind::Codings, PaneControlId::RetrievedSegments},
               {"selected segment text", ObjectKind::SegmentText, PaneControlId::RetrievedSegments, 0},
               {"coding stripe", ObjectKind::Codings, PaneControlId::CodingStripe, codings.value(2)},
               {"paragraph margin", ObjectKind::DocumentText, PaneControlId::DocumentBrowser, 0},
               {"media mark", ObjectKind::MediaMarks, 0},
               {"memo", ObjectKind::Memos, PaneControlId::DocumentTree},
               {"no memo", ObjectKind::Memos, PaneControlId::DocumentTree, 0},
               {"memo header", ObjectKind::Memos, PaneControlId::DocumentTree, -1},
               {"word list", ObjectKind::WordFrequencies, 0, 0},
               {"geo link", ObjectKind::MapLinks, 0, 0},
               {"document in a list", ObjectKind::Documents, ListControl::List1},
               {"code in a list", ObjectKind::Codes, ListControl::List1},
               {"coding in a list", ObjectKind::Codings, ListControl::List1, codings.value(3)}});
}

TEST_P(PopupWalkTest, TheFramesPopups)
{
    // Undo a coding action, through the Edit menu, each entry.
    for (int entry = 0; entry < 2; ++entry) {
        ClickMenuCommand(*frame, kEditMenu, ToolCommand::UncodePopup);
        QCoreApplication::processEvents();
        QMenu* popup = frame->Tools().ShownToolPopup();
        ASSERT_NE(popup, nullptr) << entry;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popup, testutil::kEventWaitMs));
        QAction* action = popup->actions().value(0);
        ASSERT_NE(action, nullptr);
        ClickAndCheck(popup, action, QStringLiteral("undo a coding action"));
    }
    // The colour filters, through the Window menu, each entry.
    for (int entry = 0; entry < 2; ++entry) {
        ClickMenuCommand(*frame, kWindowMenu, ToolCommand::EditIdListAtPointer);
        QCoreApplication::processEvents();
        QMenu* popup = frame->Tools().ShownToolPopup();
        ASSERT_NE(popup, nullptr) << entry;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popup, testutil::kEventWaitMs));
        QAction* action = popup->actions().value(entry);
        ASSERT_NE(action, nullptr);
        ClickAndCheck(popup, action, QStringLiteral("a colour filter"));
    }
    // The co-occurring codes of a code, from its menu, then an entry.
    QMenu* menu = RightClick(ObjectKind::Codes, other, PaneControlId::CodeTree);
    ASSERT_NE(menu, nullptr);
    QAction* cooccurring = ActionOf(menu, ToolCommand::CooccurringPopup);
    ASSERT_NE(cooccurring, nullptr);
    ClickAndCheck(menu, cooccurring, QStringLiteral("co-occurring codes"));
    QMenu* popup = frame->Tools().ShownToolPopup();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup, testutil::kEventWaitMs));
    ClickAndCheck(popup, popup->actions().value(0), QStringLiteral("a co-occurring code"));
}

TEST_P(PopupWalkTest, TheModelCanvasObjectMenu)
{
    ClickMenuCommand(*frame, kWindowMenu, FrameModelerCommand::Open);
    QPointer<CModelerDlg> window = frame->Trees().ModelEditor();
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data(), testutil::kEventWaitMs));
    // A code on the canvas, from the code's menu.
    QMenu* menu = RightClick(ObjectKind::Codes, subcode, PaneControlId::CodeTree);
    ASSERT_NE(menu, nullptr);
    QAction* add = ActionOf(menu, kCodeToModel);
    ASSERT_NE(add, nullptr);
    ClickAndCheck(menu, add, QStringLiteral("code to the model"));
    ASSERT_TRUE(window);
    ModelerCanvas* canvas = window->Canvas();
    const auto& objects = canvas->Core().Model().Objects;
    ASSERT_FALSE(objects.empty());
    const ModelObject& object = objects.back();
    const QPoint at = canvas->Core()
                          .ModelToClient(object.Bounds.x + object.Bounds.width / 2, object.Bounds.y + object.Bounds.height / 2)
                          .toPoint();

    // The canvas's menu runs modal: a timer clicks the item of the open menu.
    const auto rightClickAndChoose = [&](int index) {
        QString chosen;
        bool alive = false;
        bool offered = false;
        // Polls until the menu is up: the click itself may pump events.
        auto* poll = new QTimer(canvas);
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, &chosen, &alive, &offered, index] {
            auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!open || !open->isVisible())
                return;
            poll->stop();
            QAction* action = open->actions().value(index);
            offered = action != nullptr;
            if (!action || !action->isEnabled()) {
                open->close();
                return;
            }
            chosen = action->text();
            QPointer<QMenu> guard(open);
            QTest::mouseClick(open, Qt::LeftButton, {}, open->actionGeometry(action).center());
            alive = !guard.isNull();
        });
        poll->start();
        QTest::mouseClick(canvas->viewport(), Qt::RightButton, {}, at);
        delete poll;
        QCoreApplication::processEvents();
        if (!chosen.isEmpty()) {
            ++clicked;
            EXPECT_TRUE(alive) << "the canvas menu was deleted under its own click: " << chosen.toStdString();
            EXPECT_TRUE(FrameAnswers()) << chosen.toStdString();
            CloseWhatOpened();
        }
        return offered;
    };
    int index = 0;
    while (window && rightClickAndChoose(index))
        ++index;
    EXPECT_GT(index, 1) << "the object's menu";
    EXPECT_TRUE(window);
}

TEST_P(PopupWalkTest, MenuBarFileAndEdit)
{
    WalkMenuBar(kFileMenu);
    WalkMenuBar(kEditMenu);
}

TEST_P(PopupWalkTest, MenuBarWindowAndAnalysis)
{
    WalkMenuBar(kWindowMenu);
    WalkMenuBar(kAnalysisMenu);
}

TEST_P(PopupWalkTest, MenuBarTheOthers)
{
    for (int index = kAnalysisMenu + 1; index < frame->menuBar()->actions().size(); ++index)
        WalkMenuBar(index);
}

// Crashes met in the window, each after a command chosen from a popup that
// pumps events (a wait window, a file prompt), with the prompts accepted.
class PopupCrashTest : public PopupWalkTest {
protected:
    /// Right-clicks the node and clicks the command, which must be offered.
    void Choose(qint32 kind, qint32 item, qint32 sender, int command)
    {
        QMenu* menu = RightClick(kind, item, sender);
        ASSERT_NE(menu, nullptr) << command;
        QAction* action = ActionOf(menu, command);
        ASSERT_NE(action, nullptr) << command;
        ClickAndCheck(menu, action, QString::number(command));
    }
    int Rows(qint32 topic) { return db().GetTable(topic) ? db().GetTable(topic)->GetRowCount() : -1; }
};

TEST_P(PopupCrashTest, ExchangeFilesExportedAndTheSameOneImportedTwice)
{
    Choose(ObjectKind::DocumentsRoot, 0, PaneControlId::DocumentTree, ID_OBJ_TEXTGROUPS_EXPORT);
    const QStringList written = QDir(scratch).entryList({QStringLiteral("*.kex")}, QDir::Files);
    ASSERT_EQ(written.size(), 1);
    const int documents = Rows(ObjectKind::Documents);
    for (int round = 0; round < 2; ++round)
        Choose(ObjectKind::DocumentsRoot, 0, PaneControlId::DocumentTree, ID_OBJ_TEXTGROUPS_IMPORT);
    EXPECT_GE(Rows(ObjectKind::Documents), documents);

    Choose(ObjectKind::CodeSystemRoot, 0, PaneControlId::CodeTree, ID_OBJ_CODESYS_EXPORT);
    EXPECT_EQ(QDir(scratch).entryList({QStringLiteral("*.ktr")}, QDir::Files).size(), 1);
    for (int round = 0; round < 2; ++round)
        Choose(ObjectKind::CodeSystemRoot, 0, PaneControlId::CodeTree, ID_OBJ_CODESYS_IMPORT);
}

TEST_P(PopupCrashTest, AGroupsMenuAfterTheWordToolsOfTheAnalysisMenu)
{
    // Word lists, keyword-in-context autocoding and the dictionary's word
    // frequencies, then every item of a group's menu in the same run.
    WalkMenuBar(kAnalysisMenu);
    WalkNodes({{"group", ObjectKind::DocumentGroups, PaneControlId::DocumentTree}});
}

INSTANTIATE_TEST_SUITE_P(Accepted, PopupCrashTest, ::testing::Values(Answer::Ok),
                         [](const ::testing::TestParamInfo<Answer>&) { return std::string("Ok"); });

INSTANTIATE_TEST_SUITE_P(Answers, PopupWalkTest, ::testing::Values(Answer::Cancel, Answer::Ok),
                         [](const ::testing::TestParamInfo<Answer>& info) {
                             return info.param == Answer::Ok ? std::string("Ok") : std::string("Cancel");
                         });

}  // namespace
