// The teamwork exchange in the window: the exchange dialog driven by mouse
// and keys (preassignment, the in-place choice, moving on with Enter, the
// mode list), and the context commands that send codings out and back in.

#include "common/eventwait.h"
#include "app/appids.h"
#include "app/contextmenus.h"
#include "common/screenshots.h"
#include "document/codingrecord.h"
#include "document/documentids.h"
#include "document/docfixture.h"
#include "document/codings.h"
#include "exchange/exchangechoicedlg.h"
#include "exchange/exchangeids.h"
#include "exchange/teamexchange.h"
#include "foundation/commandids.h"
#include "foundation/stringstore.h"
#include "framefixture.h"
#include "platform/profile/privateprofile.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QHeaderView>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeWidget>

using namespace frametest;

namespace {

/// Catches what the frame asks the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this by the name given to setUrlHandler, so it has to stay a slot
    // with this exact name; a rename would still compile and break only when run.
    void Open(const QUrl& url) { urls.append(url); }
};

// Opens two projects side by side, apart from the frame's own document: one plays the incoming
// exchange file, the other the project that receives it. The tests name documents by their index
// in sent and candidates, so the order of creation in SetUp is part of what they expect.
class ExchangeDialogTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        exchangePath = MakeProject(QStringLiteral("Exchange.kv4"));
        projectPath = MakeProject(QStringLiteral("Project.kv4"));
        ASSERT_TRUE(exchangeDoc.OpenProject(exchangeDoc.OpenProjectFile(exchangePath, QStringLiteral("MAIN")), false));
        ASSERT_TRUE(projectDoc.OpenProject(projectDoc.OpenProjectFile(projectPath, QStringLiteral("MAIN")), false));
        // After this loop sent[0] is Anna, sent[1] is Ben and sent[2] is Cleo, which is also the
        // row order the dialog is expected to show.
        for (const QString& name : {QStringLiteral("Anna"), QStringLiteral("Ben"), QStringLiteral("Cleo")})
            sent.append(exchangeDoc.NewDocument(0, name, doctest::RtfOf({name}), {}));
        // Two candidates share Anna's name (case aside); Dora matches none.
        for (const QString& name :
             {QStringLiteral("anna"), QStringLiteral("Dora"), QStringLiteral("ANNA"), QStringLiteral("Ben")})
            candidates.append(projectDoc.NewDocument(0, name, doctest::RtfOf({name}), {}));
    }
    void TearDown() override
    {
        exchangeDoc.CloseDatabase();
        projectDoc.CloseDatabase();
        FrameTest::TearDown();
    }
    // Hands over the candidates before the dialog is shown. A test sets other starting values,
    // such as m_mode, before it calls this. The ASSERT leaves only this helper when it fails, not
    // the calling test.
    void Show(CExchangeChoiceDlg& dialog)
    {
        dialog.m_candidates = candidates;
        // The size is fixed because a test compares the dialog with a stored picture; another size
        // would no longer match it.
        dialog.resize(560, 520);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, testutil::kEventWaitMs));
    }
    // Takes x from the header section and y from the item's rectangle, both in viewport
    // coordinates, so the result suits only events sent to list->viewport(). A column that starts
    // at 200 and is 100 wide gives x = 250.
    static QPoint CellCentre(QTreeWidget* list, int row, int column)
    {
        const QRect rect = list->visualItemRect(list->topLevelItem(row));
        const int x = list->header()->sectionViewportPosition(column) + list->columnWidth(column) / 2;
        return {x, rect.center().y()};
    }
    // Sends a plain click before the double click, as a mouse would, then lets pending events run
    // so that the caller can look at ChoiceBox() at once.
    static void DoubleClick(QTreeWidget* list, int row, int column)
    {
        const QPoint at = CellCentre(list, row, column);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    }
    // The position in the result is the index in the box, so the first string compares with
    // currentIndex() 0.
    static QStringList Entries(QComboBox* box)
    {
        QStringList entries;
        for (int i = 0; i < box->count(); ++i)
            entries << box->itemText(i);
        return entries;
    }
    // Rows without an assignment give an empty text. QString compares null and empty as equal, so
    // the tests can write QString() for them.
    static QStringList Column(QTreeWidget* list, int column)
    {
        QStringList texts;
        for (int row = 0; row < list->topLevelItemCount(); ++row)
            texts << list->topLevelItem(row)->text(column);
        return texts;
    }

    QString exchangePath;
    QString projectPath;
    CKorDoc exchangeDoc;
    CKorDoc projectDoc;
    // Keys of the exchange documents; they are the keys of the dialog's m_assignment.
    QList<qint32> sent;
    // Keys of the project documents; they are the values of m_assignment, where 0 stands for a
    // document that is not imported.
    QList<qint32> candidates;
};

TEST_F(ExchangeDialogTest, NamesPreassignAndTheInPlaceChoiceOffersFreeDocuments)
{
    // The exchange side comes first and the project second; swapped, the rows would list the
    // project's documents instead of those sent.
    CExchangeChoiceDlg dialog(&exchangeDoc.GetDatabase(), &projectDoc.GetDatabase(), QStringLiteral("Team.kv4"));
    Show(dialog);
    QTreeWidget* list = dialog.List();
    EXPECT_EQ(dialog.windowTitle(), LoadString(100118) + QStringLiteral("  -  'Team.kv4'"));
    EXPECT_EQ(Column(list, 1), (QStringList{QStringLiteral("Anna"), QStringLiteral("Ben"), QStringLiteral("Cleo")}));
    // Of two candidates named Anna the later is taken; the earlier stays free.
    EXPECT_EQ(Column(list, 2), (QStringList{QStringLiteral("ANNA"), QStringLiteral("Ben"), QString()}));
    // The key is checked besides the text: candidates[0] is "anna" and candidates[2] is "ANNA",
    // and both match the name once case is set aside.
    EXPECT_EQ(dialog.m_assignment.value(sent[0]), candidates[2]);

    // Column 1 opens nothing; column 2 opens the choice over the cell.
    DoubleClick(list, 2, 1);
    EXPECT_EQ(dialog.ChoiceBox(), nullptr);
    DoubleClick(list, 2, 2);
    QComboBox* box = dialog.ChoiceBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->hasFocus());
    // Documents other rows have are not offered; the free ones are.
    EXPECT_EQ(Entries(box), (QStringList{LoadString(3119), QStringLiteral("anna"), QStringLiteral("Dora")}));
    // Cleo matched no candidate, so the box starts on its first entry, the one for not importing.
    EXPECT_EQ(box->currentIndex(), 0);

    // Dora for Cleo with the keys; Enter at the last row ends editing.
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Down);
    // Two steps down from index 0 lead past "anna" to index 2, "Dora", and Return writes that
    // choice into the cell.
    QTest::keyClick(box, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->topLevelItem(2)->text(2), QStringLiteral("Dora"));
    EXPECT_EQ(dialog.ChoiceBox(), nullptr);

    // Enter moves on to the next row, offering every free project document;
    // the "not imported" entry clears Ben's cell.
    DoubleClick(list, 0, 2);
    box = dialog.ChoiceBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->currentText(), QStringLiteral("ANNA"));
    // Dora now belongs to Cleo and Ben to his own row, so both are missing. ANNA is taken too, but
    // by this very row, and therefore stays on offer beside the free "anna".
    EXPECT_EQ(Entries(box), (QStringList{LoadString(3119), QStringLiteral("anna"), QStringLiteral("ANNA")}));
    QTest::keyClick(box, Qt::Key_Return);
    // The same box moves on to the next row instead of being made anew, which is why the pointer
    // can be used further below.
    ASSERT_EQ(dialog.ChoiceBox(), box);
    EXPECT_EQ(list->currentItem(), list->topLevelItem(1));
    EXPECT_EQ(box->currentText(), QStringLiteral("Ben"));
    // Home selects the "not imported" entry without confirming it, so the Escape that follows has
    // a pending change to drop.
    QTest::keyClick(box, Qt::Key_Home);
    QTest::keyClick(box, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->topLevelItem(1)->text(2), QStringLiteral("Ben")) << "Escape keeps the cell";
    // Opens the row afresh after Escape and asks the dialog for the box again, rather than relying
    // on the earlier pointer.
    DoubleClick(list, 1, 2);
    QTest::keyClick(dialog.ChoiceBox(), Qt::Key_Home);
    QTest::keyClick(dialog.ChoiceBox(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->topLevelItem(1)->text(2), QString());

    // Return on Ben's row moves on as it did from Anna's, so OK is pressed with Cleo's row
    // reached; her choice of Dora must survive that. Control 1 is OK.
    QTest::mouseClick(qobject_cast<QPushButton*>(FindControl(&dialog, 1)), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Ben stays in the map with the value 0 rather than being removed, so there is an entry for
    // each of the three documents sent.
    EXPECT_EQ(dialog.m_assignment,
              (QMap<qint32, qint32>{{sent[0], candidates[2]}, {sent[1], 0}, {sent[2], candidates[1]}}));
}

TEST_F(ExchangeDialogTest, TheCodingsCheckSwitchesTheModeListWhichStillCounts)
{
    CExchangeChoiceDlg dialog(&exchangeDoc.GetDatabase(), &projectDoc.GetDatabase(), QStringLiteral("Team.kv4"));
    dialog.m_mode = OverlapMode(7);  // no entry: nothing selected, and OK takes the first mode
    // Set before the dialog is shown, so that the check box takes its starting state from the
    // member.
    dialog.m_memos = false;
    Show(dialog);
    auto* codings = qobject_cast<QCheckBox*>(FindControl(&dialog, CExchangeChoiceDlg::CodingsCheck));
    auto* modes = qobject_cast<QComboBox*>(FindControl(&dialog, CExchangeChoiceDlg::ModeList));
    ASSERT_TRUE(codings && modes);
    EXPECT_EQ(modes->count(), 4);
    EXPECT_EQ(modes->currentIndex(), -1);
    EXPECT_TRUE(modes->isEnabled());
    EXPECT_FALSE(qobject_cast<QCheckBox*>(FindControl(&dialog, CExchangeChoiceDlg::MemosCheck))->isChecked());
    // Six pixels from the left hits the check mark itself. The middle of a wide check box can lie
    // beyond its label, where a click has no effect.
    QTest::mouseClick(codings, Qt::LeftButton, {}, QPoint(6, codings->height() / 2));
    EXPECT_FALSE(modes->isEnabled());
    QTest::mouseClick(codings, Qt::LeftButton, {}, QPoint(6, codings->height() / 2));
    EXPECT_TRUE(modes->isEnabled());
    // The picture is taken after the second click: codings on again, memos off and no mode
    // selected.
    EXPECT_TRUE(testutil::MatchesReferenceImage(&dialog,
                                                testutil::DataPath(QStringLiteral("screenshots/app/exchangechoice.png"))));
    // The third click leaves codings off and the mode list disabled. OK is still expected to
    // deliver a mode, the first one, in place of the invalid value set at the start.
    QTest::mouseClick(codings, Qt::LeftButton, {}, QPoint(6, codings->height() / 2));
    QTest::mouseClick(qobject_cast<QPushButton*>(FindControl(&dialog, 1)), Qt::LeftButton);
    EXPECT_EQ(dialog.m_mode, OverlapMode::Replace);
    EXPECT_FALSE(dialog.m_codings);
    EXPECT_FALSE(dialog.m_memos);

    // Cancel leaves the caller's values.
    CExchangeChoiceDlg cancelled(&exchangeDoc.GetDatabase(), &projectDoc.GetDatabase(), QString());
    cancelled.m_mode = OverlapMode::Union;
    Show(cancelled);
    modes = qobject_cast<QComboBox*>(FindControl(&cancelled, CExchangeChoiceDlg::ModeList));
    modes->setCurrentIndex(3);
    // Control 2 is Cancel; the selection just made in the list must not reach m_mode.
    QTest::mouseClick(qobject_cast<QPushButton*>(FindControl(&cancelled, 2)), Qt::LeftButton);
    EXPECT_EQ(cancelled.m_mode, OverlapMode::Union);
}

// Runs the exchange through the frame's context menus. The service is attached to the frame's
// document, files the program opens land in catcher instead of a desktop viewer, and the modal
// dialog is answered by a timer armed beforehand.
class ExchangeCommandsTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // Keeps the written protocol in the test's own folder.
        exchange.SetProtocolFolder(dir.path());
        // The document gets the address of a member of this fixture, so TearDown has to detach it
        // before that member is destroyed.
        document.SetExchangeService(&exchange);
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
    }
    void TearDown() override
    {
        // The handler is registered for the whole process while catcher lives only as long as this
        // fixture; left in place, it would reach into later tests.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        FrameTest::TearDown();
        // Detached only after the base has torn down, so the service is still there while the
        // frame shuts down.
        document.SetExchangeService(nullptr);
    }
    // Code system commands must pass CodeTree as the sender, since the default looks for the item
    // in the document tree.
    void Choose(qint32 kind, qint32 item, int command, qint32 sender = PaneControlId::DocumentTree)
    {
        ClickCommandIn(RightClick(kind, item, sender), command);
        QCoreApplication::processEvents();
    }
    /// Clicks OK of the exchange dialog as soon as it shows.
    void ConfirmDialogWhenShown()
    {
        // Must be called before the command is chosen: the dialog is modal and holds up Choose
        // until it closes, so only a timer running in its event loop can click OK. With the frame
        // as context, the timer lapses if the frame goes.
        QTimer::singleShot(0, frame.get(), [this] { ConfirmDialog(); });
    }
    // Looks for the dialog and, while another window or none is modal, tries again after 5 ms
    // until it is found or the frame is gone.
    void ConfirmDialog()
    {
        auto* dialog = qobject_cast<CExchangeChoiceDlg*>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(5, frame.get(), [this] { ConfirmDialog(); });
            return;
        }
        // Counted so that a test can tell that the dialog really appeared, and how often.
        ++dialogs;
        QTest::mouseClick(qobject_cast<QPushButton*>(FindControl(dialog, 1)), Qt::LeftButton);
    }

    TeamExchange exchange;
    UrlCatcher catcher;
    int dialogs = 0;
};

TEST_F(ExchangeCommandsTest, CodingsGoOutAndComeBackThroughTheMenus)
{
    ShowFrame();
    const QString study = MakeProject(QStringLiteral("Study.kv4"));
    OpenThroughMenu(study);
    const qint32 group = document.NewDocumentGroupNamed(QStringLiteral("Interviews"));
    const qint32 anna = document.NewDocument(group, QStringLiteral("Anna"), doctest::RtfOf({QStringLiteral("Work is hard")}), {});
    CodeRecord work;
    work.name = QStringLiteral("Work");
    const qint32 code = document.NewCode(work);
    CodingRecord record;
    record.TextID = anna;
    record.WordID = code;
    // 4 is the length of "Work", the first word of "Work is hard".
    record.FinishChar = 4;
    qint32 action = -1;
    bool written = false;
    // The result comes back through written; it is asserted next because the export and import
    // below need a coding to carry.
    document.GetCodings().AddCoding(record, action, OverlapMode::Replace, &written, false);
    ASSERT_TRUE(written);

    // Out: the group's codings; the name gets its ".kex". Out again to the
    // same name, which the prompt asked to replace: the file holds the
    // second export only.
    const QString kex = dir.file(QStringLiteral("Interviews"));
    // Reads the count from the file itself, not through the open project. An export that added to
    // the existing file would give 2 the second time.
    const auto documentsIn = [](const QString& file) {
        return projecttest::QueryFile(file, QStringLiteral("SELECT COUNT(*) FROM [Texts];")).value(0).value(0).toInt();
    };
    for (int time = 1; time <= 2; ++time) {
        SCOPED_TRACE(time);
        // The name is queued without an extension in both rounds, so both end up at
        // "Interviews.kex".
        messages.files.append({kex});
        // The name completed with ".kex" names the first export's file: the
        // second time the program asks before replacing it.
        if (time == 2)
            messages.AddAnswers({MessageAnswer::Yes});
        Choose(ObjectKind::DocumentGroups, group, 20125);
        // The prompt's path ends in the group's name, still without the ".kex".
        EXPECT_EQ(messages.prompts.last().path.section(u'/', -1), QStringLiteral("Interviews"));
        ASSERT_TRUE(QFile::exists(kex + QStringLiteral(".kex"))) << messages.texts.join(u'\n').toStdString();
        EXPECT_EQ(documentsIn(kex + QStringLiteral(".kex")), 1);
    }

    // The code system out to a ".ktr".
    messages.files.append({dir.file(QStringLiteral("Codes.ktr"))});
    Choose(ObjectKind::CodeSystemRoot, 0, 20059, PaneControlId::CodeTree);
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("Codes.ktr"))));

    // A file of the chosen name is replaced whatever it held, once the
    // command asked: an old database becomes an exchange file, without
    // another message, by a document export and by a code system export.
    const QByteArray oldDatabase = QByteArray("\0\1\0\0Standard Jet DB\0", 20) + QByteArray(2028, '\0');
    const struct {
        const char* file;
        qint32 kind;
        qint32 item;
        int command;
        qint32 pane;
    } replaced[] = {
        {"Old.kex", ObjectKind::DocumentGroups, group, 20125, PaneControlId::DocumentTree},
        {"Old.ktr", ObjectKind::CodeSystemRoot, 0, 20059, PaneControlId::CodeTree},
    };
    for (const auto& refusal : replaced) {
        SCOPED_TRACE(refusal.file);
        const QString path = dir.file(QLatin1String(refusal.file));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Writes 20 + 2028 = 2048 bytes. The header holds zero bytes, so its length is given
        // explicitly where it is built; a plain C string would end at the first of them.
        file.write(oldDatabase);
        // Closed before the command runs, so the old content is on disk and the test holds no
        // handle on a file about to be replaced.
        file.close();
        messages.texts.clear();
        messages.files.append({path});
        messages.AddAnswers({MessageAnswer::Yes});
        Choose(refusal.kind, refusal.item, refusal.command, refusal.pane);
        // Comparing the whole list proves that the question was the only message. It names the
        // file without its folder.
        EXPECT_EQ(messages.texts,
                  QStringList{LoadString(FoundationText::ReplaceExistingFile).arg(QLatin1String(refusal.file))});
        QString type;
        // The type is read from the file's content, and both kinds of export carry the same one,
        // whatever their extension.
        EXPECT_TRUE(ProjectDataEngine::ReadDataType(path, type));
        EXPECT_EQ(type, QStringLiteral("EXCHANGE"));
    }

    // In, into a project with Anna uncoded and no codes.
    const QString other = MakeProject(QStringLiteral("Other.kv4"));
    OpenThroughMenu(other);
    // From here on db() is expected to be the second project; without this check the counts below
    // could be those of the first.
    ASSERT_EQ(OpenPath(), other);
    // Has the same name and text as the exported Anna, so the dialog can preassign it by name and
    // OK alone is enough.
    const qint32 target = document.NewDocument(0, QStringLiteral("Anna"), doctest::RtfOf({QStringLiteral("Work is hard")}), {});
    messages.files.append({kex + QStringLiteral(".kex")});
    ConfirmDialogWhenShown();
    Choose(ObjectKind::Documents, target, 20028);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(db().GetRowCount(ObjectKind::Codings), 1) << messages.texts.join(u'\n').toStdString();
    // The document's own count of codings has to follow the import, besides the row in the codings
    // table.
    EXPECT_EQ(db().GetIntValue(ObjectKind::Documents, target, DocumentField::Codes), 1);
    // The protocol was opened, and the choices are kept in the profile.
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0].toLocalFile(), exchange.ProtocolPath());
    EXPECT_FALSE(PrivateProfile(g_program.ProfilePath).GetString(QStringLiteral("Project"), QStringLiteral("Options")).isEmpty());

    // The code system in, found by path: nothing new.
    messages.files.append({dir.file(QStringLiteral("Codes.ktr"))});
    Choose(ObjectKind::CodeSystemRoot, 0, 20060, PaneControlId::CodeTree);
    // "Work" came in with the codings, and the code file holds the same code, so a second row
    // would mean that it was not recognised.
    EXPECT_EQ(db().GetRowCount(ObjectKind::Codes), 1);
}

// The file dialog asks nothing; the command asks before it replaces the
// file it writes, the name typed with its extension added.
TEST_F(ExchangeCommandsTest, ANameCompletedWithItsExtensionAsksBeforeReplacingThatFile)
{
    ShowFrame();
    OpenThroughMenu(MakeProject(QStringLiteral("Study.kv4")));
    const qint32 group = document.NewDocumentGroupNamed(QStringLiteral("Interviews"));
    ASSERT_GT(document.NewDocument(group, QStringLiteral("Anna"), doctest::RtfOf({QStringLiteral("Work is hard")}), {}), 0);
    // A recognisable content, so that comparing bytes tells a kept file from a replaced one.
    const QByteArray mine("the user's own file");
    // Each kind of export is tried with both answers. "Codes.txt" shows that a foreign extension
    // is kept and the right one added after it, giving "Codes.txt.ktr".
    const struct {
        const char* typed;
        const char* written;
        qint32 kind;
        qint32 item;
        int command;
        qint32 pane;
        MessageAnswer answer;
    } cases[] = {
        {"Interviews", "Interviews.kex", ObjectKind::DocumentGroups, group, 20125, PaneControlId::DocumentTree,
         MessageAnswer::No},
        {"Interviews", "Interviews.kex", ObjectKind::DocumentGroups, group, 20125, PaneControlId::DocumentTree,
         MessageAnswer::Yes},
        {"Codes.txt", "Codes.txt.ktr", ObjectKind::CodeSystemRoot, 0, 20059, PaneControlId::CodeTree,
         MessageAnswer::No},
        {"Codes", "Codes.ktr", ObjectKind::CodeSystemRoot, 0, 20059, PaneControlId::CodeTree, MessageAnswer::Yes},
    };
    for (const auto& c : cases) {
        const QString written = dir.file(QString::fromLatin1(c.written));
        SCOPED_TRACE(written.toStdString() + (c.answer == MessageAnswer::Yes ? " replaced" : " kept"));
        // Written anew in each round, since the case answered with Yes leaves an export under that
        // name.
        ASSERT_TRUE(testutil::WriteFile(written, mine));
        messages.texts.clear();
        messages.files.append({dir.file(QString::fromLatin1(c.typed))});
        messages.AddAnswers({c.answer});
        Choose(c.kind, c.item, c.command, c.pane);
        ASSERT_FALSE(messages.texts.isEmpty());
        // The question must name the completed file, "Interviews.kex" and not the typed
        // "Interviews", because that is the one at stake.
        EXPECT_EQ(messages.texts[0], LoadString(FoundationText::ReplaceExistingFile).arg(QString::fromLatin1(c.written)));
        if (c.answer == MessageAnswer::No) {
            // After No the command ends without a further message.
            EXPECT_EQ(messages.texts.size(), 1) << messages.texts.join(u'\n').toStdString();
            EXPECT_EQ(testutil::ReadFile(written), mine);
        } else {
            EXPECT_NE(testutil::ReadFile(written), mine) << messages.texts.join(u'\n').toStdString();
        }
        // Nothing may be left under the name as typed, whichever answer was given.
        EXPECT_FALSE(QFileInfo::exists(dir.file(QString::fromLatin1(c.typed))));
    }
}

// A document's stored outside links are offered in its menu, each opened
// through the safe opener: a web address goes to the desktop, a program
// never.
TEST_F(ExchangeCommandsTest, ADocumentsOutsideLinksOpenFromItsMenu)
{
    ShowFrame();
    OpenThroughMenu(MakeProject(QStringLiteral("Links.kv4")));
    const qint32 anna = document.NewDocument(0, QStringLiteral("Anna"), doctest::RtfOf({QStringLiteral("Work")}), {});
    RowBuffer row;
    ASSERT_TRUE(db().ReadRow(ObjectKind::Documents, anna, row, false));
    // One link of each sort: empty, a web address, and the path of a program.
    const std::pair<qint32, QString> links[] = {{DocumentField::ExtLink1, QString()},
                                                {DocumentField::ExtLink2, QStringLiteral("https://example.org/anna")},
                                                {DocumentField::ExtLink3, QStringLiteral("/usr/bin/xterm")}};
    for (const auto& [field, text] : links) {
        FieldValue value;
        ASSERT_TRUE(row.GetFieldValue(field, value));
        value.Parse(text);
    }
    // One write stores the row with all three links; until then the menu would not find them in
    // the database.
    ASSERT_TRUE(row.WriteBack());
    // SetUp catches only the "file" scheme, so web addresses need a handler of their own.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");
    // A guard rather than a last line, since a failing ASSERT returns early and would leave the
    // handler registered.
    const auto release = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); });

    QMenu* menu = RightClick(ObjectKind::Documents, anna, PaneControlId::DocumentTree);
    ASSERT_NE(menu, nullptr);
    // Gives false both for a disabled command and for one the menu lacks, so the check of the
    // empty link accepts either.
    const auto offered = [menu](int command) {
        for (QAction* action : menu->actions())
            if (action->data().toInt() == command)
                return action->isEnabled();
        return false;
    };
    EXPECT_FALSE(offered(ID_TEXT_EXTLINK1)) << "an empty link is not offered";
    EXPECT_TRUE(offered(ID_TEXT_EXTLINK2));
    // The program's link is enabled like the web address; the refusal comes only when it is
    // opened.
    EXPECT_TRUE(offered(ID_TEXT_EXTLINK3));
    // Closed before Choose opens a menu of its own on the same document.
    menu->close();

    Choose(ObjectKind::Documents, anna, ID_TEXT_EXTLINK2);
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0], QUrl(QStringLiteral("https://example.org/anna")));
    // A program is refused, with a message, and nothing is opened.
    Choose(ObjectKind::Documents, anna, ID_TEXT_EXTLINK3);
    // Still the one address from the second link.
    EXPECT_EQ(catcher.urls.size(), 1);
}

}  // namespace

#include "exchange_test.moc"
