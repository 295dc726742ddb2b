// Commands that fill the trees afresh while the project stays open (an
// import of codes, of an exchange file, adding a project) keep what the
// user activated: the rows, the tree ticks, the status bar and the
// retrieved segments agree afterwards.

#include "app/appids.h"
#include "app/framestatusbar.h"
#include "browser/browserids.h"
#include "browser/textcoderwindow.h"
#include "document/activation.h"
#include "document/codings.h"
#include "document/docfixture.h"
#include "document/textcoding.h"
#include "exchange/exchangechoicedlg.h"
#include "exchange/importcolumnsdlg.h"
#include "exchange/importtexts.h"
#include "exchange/projectmerge.h"
#include "exchange/teamexchange.h"
#include "foundation/commandids.h"
#include "framefixture.h"
#include "panes/idtreemodel.h"
#include "panes/objtreectrl.h"
#include "panes/treepanebase.h"
#include "panes/treepanewindow.h"
#include "retrieval/retrievalengine.h"
#include "retrieval/segmentsctrl.h"
#include "store/compressedblob.h"
#include "store/projectfixture.h"
#include "store/storeids.h"
#include "ui/dlgbase.h"
#include "ui/sidecolumng.h"
#include "visual/modelreferences.h"

#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <tuple>

using namespace frametest;

namespace {

// Replaces an existing file, and counts a short write as a failure too. The file is closed when
// the local object goes out of scope, so the caller can hand the path on at once.
bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

/// Swallows the protocol the exchange import opens.
class UrlSink : public QObject {
    Q_OBJECT
public slots:
    // Qt finds this slot by its name, so it has to match the string given to setUrlHandler in
    // SetUp, and the class needs its meta-object.
    void Open(const QUrl&) {}
};

// Writes a small project with its own document object, closes it and opens the file through the
// frame's menu, so the tests begin with a project loaded the way a user loads it. Two documents
// and two codes are crossed by four codings, which lets a partly switched off activation change
// the number of retrieved segments.
class ActivationKeptTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // The services are attached before the project is opened below. They are members of the
        // fixture because document holds on to their addresses for the length of the test.
        document.SetRetrievalService(&engine);
        merge.SetModelReferenceMapper(&RemapModelReferences);
        document.SetMergeService(&merge);
        exchange.SetProtocolFolder(dir.path());
        document.SetExchangeService(&exchange);
        // From here on file URLs opened through QDesktopServices reach the sink, so the import's
        // protocol starts no outside program during the test.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &sink, "Open");

        path = dir.file(QStringLiteral("Study.kv4"));
        // A separate object from the frame's document; it closes its database at the end, before
        // the frame opens the same file.
        CKorDoc maker;
        ASSERT_TRUE(maker.OpenProject(maker.CreateProjectFile(path, QStringLiteral("MAIN")), false));
        group = maker.NewDocumentGroupNamed(QStringLiteral("Interviews"));
        anna = maker.NewDocument(group, QStringLiteral("Anna"), doctest::RtfOf({QStringLiteral("Work is hard at home")}), {});
        ben = maker.NewDocument(group, QStringLiteral("Ben"), doctest::RtfOf({QStringLiteral("Home is where work is")}), {});
        work = maker.NewCode({0, QStringLiteral("Work"), 0, {}, {}});
        home = maker.NewCode({0, QStringLiteral("Home"), 0, {}, {}});
        ASSERT_TRUE(anna && ben && work && home);
        // Start counts from 0 and finish is exclusive: in "Work is hard at home", 0 to 4 is "Work"
        // and 16 to 20 is "home"; in "Home is where work is", 14 to 18 is "work". Each document
        // thus carries both codes once.
        for (const auto& [documentId, code, start, finish] :
             {std::tuple{anna, work, 0, 4}, std::tuple{anna, home, 16, 20}, std::tuple{ben, home, 0, 4},
              std::tuple{ben, work, 14, 18}}) {
            CodingRecord record = doctest::TextCoding(documentId, code, start, finish);
            record.IsText = 1;
            qint32 action = 0;
            bool written = false;
            maker.GetCodings().AddCoding(record, action, OverlapMode::Replace, &written, false);
            ASSERT_TRUE(written);
        }
        maker.CloseDatabase();

        ShowFrame();
        OpenThroughMenu(path);
        ASSERT_EQ(OpenPath(), path) << messages.texts.join(u'\n').toStdString();
        // Messages from opening are dropped, so that a test sees only those of its own commands.
        messages.texts.clear();
    }
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        FrameTest::TearDown();
        // The exchange and merge objects are destroyed with this fixture, before anything its base
        // class holds, so document has to let go of them here.
        document.SetExchangeService(nullptr);
        document.SetMergeService(nullptr);
    }
    // Picks a command from the context menu of a tree row and handles pending events before
    // returning, so the caller can compare results at once. A missing menu ends only this helper:
    // the test records a failure but goes on.
    void Choose(qint32 kind, qint32 item, int command, qint32 sender)
    {
        QMenu* menu = RightClick(kind, item, sender);
        ASSERT_NE(menu, nullptr);
        ClickCommandIn(menu, command);
        QCoreApplication::processEvents();
    }
    /// Clicks OK of the exchange dialog once it shows.
    void AcceptExchangeDialog()
    {
        auto* dialog = qobject_cast<CExchangeChoiceDlg*>(QApplication::activeModalWidget());
        // The dialog may not be up yet, or another modal window may be in front. Trying again
        // every 5 ms avoids guessing a delay; with the frame as context, the retries stop when the
        // frame is destroyed.
        if (!dialog) {
            QTimer::singleShot(5, frame.get(), [this] { AcceptExchangeDialog(); });
            return;
        }
        QTest::mouseClick(qobject_cast<QPushButton*>(FindControl(dialog, 1)), Qt::LeftButton);
    }
    /// Every document and code ticked in the trees, as the user does.
    void ActivateEverything()
    {
        Choose(ObjectKind::DocumentsRoot, 0, ID_OBJ_TEXTGROUPS_ACTIVATE, PaneControlId::DocumentTree);
        Choose(ObjectKind::CodeSystemRoot, 0, ID_OBJ_CODESYS_ACTIVATE, PaneControlId::CodeTree);
    }
    /// The codings the retrieval of everything activated finds.
    qint32 CodingsOfActivated()
    {
        // Works out the expected number from the database rows and the activation, without asking
        // the retrieval engine, so that it can serve as a check on it. A coding counts only if
        // both its document and its code are activated: with Ben and Home off, only Anna's "Work"
        // coding of the initial four is left, giving 1.
        QList<qint32> codings;
        db().GetAllKeys(ObjectKind::Codings, codings);
        qint32 count = 0;
        for (const qint32 coding : std::as_const(codings))
            count += document.IsActivated(ObjectKind::Documents,
                                          db().GetIntValue(ObjectKind::Codings, coding, CodingField::Document)) &&
                             document.IsActivated(ObjectKind::Codes,
                                                  db().GetIntValue(ObjectKind::Codings, coding, CodingField::Code))
                         ? 1
                         : 0;
        return count;
    }
    /// The rows' activation, the ticks of both trees, the status bar and
    /// the retrieved segments tell the same.
    void ExpectAllAgree(const QList<qint32>& activatedDocuments, const QList<qint32>& activatedCodes)
    {
        using Side = std::tuple<qint32, QList<qint32>, const CTreePaneBase*>;
        // Both tables are walked in full rather than just the expected ids, so a row that a
        // command has added and wrongly ticked is found as well.
        for (const auto& [kind, ids, tree] : {Side{ObjectKind::Documents, activatedDocuments, frame->DocumentTree()},
                                              Side{ObjectKind::Codes, activatedCodes, frame->CodeTree()}}) {
            QList<qint32> keys;
            db().GetAllKeys(kind, keys);
            for (const qint32 key : std::as_const(keys)) {
                SCOPED_TRACE(testing::Message() << "kind " << kind << " row " << key);
                EXPECT_EQ(document.IsActivated(kind, key), ids.contains(key));
                const TreeNode* node = tree->FindNode(kind, key);
                // Ends the whole comparison, since the next line needs the node; the segments and
                // the status bar are then not compared.
                ASSERT_NE(node, nullptr);
                EXPECT_EQ(node->checked, ids.contains(key));
            }
            // Catches what the loop over existing rows cannot: an activation left behind for a key
            // that is no longer in the table.
            EXPECT_EQ(document.GetActivation().Count(kind), ids.size());
        }
        const qint32 segments = CodingsOfActivated();
        // The segment list and the activated codings must both match the count taken from the
        // database, so two views that are wrong in the same way do not pass.
        EXPECT_EQ(frame->Segments()->GetSegmentCount(), segments);
        EXPECT_EQ(document.GetActivation().Count(ObjectKind::Codings), segments);
        // The three panes show the numbers of activated documents, activated codes and retrieved
        // segments, in this order.
        EXPECT_EQ(frame->Status().Pane(30001)->text(), QString::number(activatedDocuments.size()));
        EXPECT_EQ(frame->Status().Pane(30002)->text(), QString::number(activatedCodes.size()));
        EXPECT_EQ(frame->Status().Pane(30003)->text(), QString::number(segments));
    }

    retrieval::RetrievalEngine engine;
    ProjectMerge merge;
    TeamExchange exchange;
    UrlSink sink;
    QString path;
    qint32 group = 0;
    qint32 anna = 0;
    qint32 ben = 0;
    qint32 work = 0;
    qint32 home = 0;
};

// Runs five commands one after another on the same project. Each meets what the earlier ones
// added, so the expected rows are read again in every round instead of being written down as fixed
// numbers.
TEST_F(ActivationKeptTest, CommandsThatFillTheTreesAfreshKeepTheActivation)
{
    // An exchange file of the group's codings, another project, and a
    // table of the codes the project has.
    const QString kex = dir.file(QStringLiteral("Interviews.kex"));
    // The file name is queued before the command that asks for it; the commands below do the same.
    messages.files.append({kex});
    Choose(ObjectKind::DocumentGroups, group, 20125, PaneControlId::DocumentTree);
    ASSERT_TRUE(QFile::exists(kex)) << messages.texts.join(u'\n').toStdString();
    const QString other = MakeProject(QStringLiteral("Other.kv4"));
    {
        // Fills the second project with a single document and closes it again before it is added;
        // the row count check at the end relies on there being just one.
        CKorDoc maker;
        ASSERT_TRUE(maker.OpenProject(maker.OpenProjectFile(other, QStringLiteral("MAIN")), false));
        const qint32 notes = maker.NewDocumentGroupNamed(QStringLiteral("Field notes"));
        ASSERT_TRUE(maker.NewDocument(notes, QStringLiteral("Note"), doctest::RtfOf({QStringLiteral("At work")}), {}));
        maker.CloseDatabase();
    }
    const QString table = dir.file(QStringLiteral("codes.txt"));
    // Both code names exist in the project already, and Home comes with an empty memo.
    ASSERT_TRUE(WriteBytes(table, "Code\tMemo\r\nWork\tpaid or not\r\nHome\t\r\n"));
    const QString variables = dir.file(QStringLiteral("variables.txt"));
    // Names an existing document, so the command brings a new column, Age, and no new row.
    ASSERT_TRUE(WriteBytes(variables, "Textgroup\tTextname\tAge\r\nInterviews\tAnna\t30\r\n"));
    const QString segments = dir.file(QStringLiteral("segments.txt"));
    // Neither the group Visits nor the document Cleo exists yet, so this import adds one document.
    ASSERT_TRUE(WriteBytes(segments, "Textgroup\tTextname\tPlace\r\nVisits\tCleo\tat the gate\r\n"));
    // Has to be called before the command that raises the hint, because the modal hint would hold
    // up the code after it.
    const auto closeHint = [] { WhenModalShows([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); }); };

    const struct {
        const char* name;
        std::function<void()> run;
    } commands[] = {
        {"import codes from a table",
         [&] {
             // The hint before the import is closed first.
             closeHint();
             messages.files.append({table});
             Choose(ObjectKind::CodeSystemRoot, 0, 20172, PaneControlId::CodeTree);
         }},
        {"import codings from an exchange file into a group",
         [&] {
             messages.files.append({kex});
             // Starts the polling before the command, which may not return until the dialog has
             // been answered.
             QTimer::singleShot(0, frame.get(), [this] { AcceptExchangeDialog(); });
             Choose(ObjectKind::DocumentGroups, group, 20126, PaneControlId::DocumentTree);
         }},
        {"import document variables that add a column",
         [&] {
             messages.files.append({variables});
             WhenModalShows([](QWidget* modal) {
                 auto* dialog = qobject_cast<CImportColumnsDlg*>(modal);
                 ASSERT_NE(dialog, nullptr);
                 QTest::mouseClick(qobject_cast<QPushButton*>(FindControl(dialog, 1)), Qt::LeftButton);
             });
             ClickSubmenuCommand(*frame, kFileMenu, ImportsText::ImportMenu, TableCommand::ImportDocumentVariables);
         }},
        {"import documents with coded segments from a table",
         [&] {
             closeHint();
             messages.files.append({segments});
             messages.AddAnswers({MessageAnswer::Yes});
             Choose(ObjectKind::DocumentsRoot, 0, 20146, PaneControlId::DocumentTree);
         }},
        {"add a project",
         [&] {
             messages.files.append({other});
             messages.AddAnswers({MessageAnswer::Yes});
             ClickMenuCommand(*frame, 0, CommandId::AddProject);
         }},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command.name);
        // Ticks everything again, since rows added in the previous round came without a tick and
        // would otherwise be missing from the starting state.
        ActivateEverything();
        // Ben and Home switched off again: what stays is the user's choice,
        // not everything.
        ASSERT_TRUE(document.GetActivation().SetItemActivation(ObjectKind::Documents, ben, false));
        ASSERT_TRUE(document.GetActivation().SetItemActivation(ObjectKind::Codes, home, false));
        // The two items were switched off in the activation itself, not through a tree command, so
        // the status bar is brought up to date before it is compared.
        frame->Status().Update();
        // Called before the command runs, so the lists hold only the rows present by then.
        // Whatever the command adds is not in them and is therefore expected to be unticked. In
        // the first round they are just Anna and just Work.
        const auto keysBut = [this](qint32 topic, qint32 off) {
            QList<qint32> keys;
            db().GetAllKeys(topic, keys);
            keys.removeAll(off);
            return keys;
        };
        const QList<qint32> documents = keysBut(ObjectKind::Documents, ben);
        const QList<qint32> codes = keysBut(ObjectKind::Codes, home);
        // Makes sure that all views agree before the command; a mismatch afterwards then comes
        // from the command.
        ExpectAllAgree(documents, codes);
        // Without a retrieved segment the later comparison could pass with 0 on both sides, even
        // if the command had emptied the list.
        ASSERT_GT(frame->Segments()->GetSegmentCount(), 0);

        const qint32 documentsBefore = db().GetRowCount(ObjectKind::Documents);
        command.run();
        QCoreApplication::processEvents();
        // What the command adds comes without a tick.
        ExpectAllAgree(documents, codes);
        const QLatin1String name(command.name);
        // Only these two commands are checked for a new document, Note or Cleo. The check shows
        // that the command did its work and was not just refused, which would also leave the
        // activation unchanged.
        if (name == QLatin1String("add a project") ||
            name == QLatin1String("import documents with coded segments from a table")) {
            EXPECT_EQ(db().GetRowCount(ObjectKind::Documents), documentsBefore + 1)
                << messages.texts.join(u'\n').toStdString();
        }
    }
}

// A text open for editing in the browser is stored before the trees fill
// afresh, which empties the browser; one the project refuses is told once
// and stays open as typed.
TEST_F(ActivationKeptTest, AnOpenEditIsStoredBeforeTheTreesFillAfresh)
{
    const QString table = dir.file(QStringLiteral("codes.txt"));
    ASSERT_TRUE(WriteBytes(table, "Code\tMemo\r\nWork\tpaid or not\r\n"));
    const auto importCodes = [&] {
        WhenModalShows([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
        messages.files.append({table});
        Choose(ObjectKind::CodeSystemRoot, 0, 20172, PaneControlId::CodeTree);
    };
    // Reads Anna's text from the project file itself, past the document object, so it shows what
    // was really stored. Both uses follow CloseDatabase.
    const auto storedText = [this] {
        QByteArray text;
        EXPECT_TRUE(DecompressBlob(
            projecttest::QueryValue(path, QStringLiteral("SELECT [Text] FROM [Texts] WHERE rowid = ?"), {anna})
                .toByteArray(),
            text));
        return text;
    };
    const auto edit = [this](const QString& typed) {
        ASSERT_TRUE(document.SetOpenDocument(anna, OpenMode::ActiveTab));
        TextCoderWindow* browser = frame->BrowserWindow();
        ASSERT_TRUE(browser->SetEditable(true));
        // Moves the caret to the start, so the typed words come before the text: "Stored " gives
        // "Stored Work is hard at home".
        QTest::keyClick(browser->TextControl(), Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClicks(browser->TextControl(), typed);
    };

    edit(QStringLiteral("Stored "));
    importCodes();
    // Asked for again after the import rather than kept from before it, as the import fills the
    // browser afresh.
    TextCoderWindow* browser = frame->BrowserWindow();
    EXPECT_EQ(document.GetShownDocument(), anna);
    EXPECT_TRUE(browser->TextControl()->TextMap().text().startsWith(QStringLiteral("Stored Work")));
    frame->CloseProjectUI();
    document.CloseDatabase();
    EXPECT_TRUE(storedText().contains("Stored Work")) << storedText().toStdString();

    // Makes every later update of a text fail inside SQLite. It is set up while the project is
    // closed and is part of the file, so the reopened project meets it.
    ASSERT_TRUE(projecttest::ExecOnFile(
        path, {QStringLiteral("CREATE TRIGGER [refuse] BEFORE UPDATE OF [Text] ON [Texts] "
                              "BEGIN SELECT RAISE(ABORT, 'refused'); END;")}));
    // Already holds "Stored Work" from the first half; it is compared byte for byte at the end.
    const QByteArray before = storedText();
    OpenThroughMenu(path);
    ASSERT_EQ(OpenPath(), path);
    edit(QStringLiteral("Kept "));
    messages.texts.clear();
    importCodes();
    // Exactly one: none would mean the failure was kept silent, two that storing was tried and
    // reported again.
    EXPECT_EQ(messages.texts.count(LoadString(BrowserText::CommitFailed)), 1) << messages.texts.join(u'\n').toStdString();
    browser = frame->BrowserWindow();
    EXPECT_TRUE(browser->IsEditMode());
    EXPECT_EQ(document.GetShownDocument(), anna);
    // Both edits show, the stored one and in front of it the refused one, so the typed text was
    // not replaced by the stored version.
    EXPECT_TRUE(browser->TextControl()->TextMap().text().startsWith(QStringLiteral("Kept Stored Work")))
        << browser->TextControl()->TextMap().text().toStdString();
    browser->SetEditable(false);   // left unstored, as the close would ask
    frame->CloseProjectUI();
    document.CloseDatabase();
    // Neither the refused import nor closing the project has changed the stored text.
    EXPECT_EQ(storedText(), before);
}

}  // namespace

#include "activationkept_test.moc"
