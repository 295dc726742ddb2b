// The table commands clicked in the real window offscreen: File > Import
// and Export of variables with the columns dialog, the project workbook,
// and the context commands of the trees that import coded segments, code
// lists and activation lists. The columns dialog by itself, with keys and
// a picture.

#include "common/eventwait.h"
#include "app/appids.h"
#include "app/contextmenus.h"
#include "app/framefixture.h"
#include "app/listwindows.h"
#include "common/screenshots.h"
#include "document/activation.h"
#include "document/docfixture.h"
#include "document/projectqueries.h"
#include "document/rowfields.h"
#include "document/storeaccess.h"
#include "exchange/importcolumnsdlg.h"
#include "exchange/importtexts.h"
#include "exchange/tableexports.h"
#include "panes/idtreemodel.h"
#include "panes/objtreectrl.h"
#include "panes/treepanewindow.h"
#include "foundation/workbook.h"
#include "common/recordingwaithost.h"
#include "document/codings.h"
#include "store/fielddescriptor.h"
#include "store/projectfixture.h"
#include "store/storeids.h"
#include "store/topictable.h"
#include "ui/dlgbase.h"

#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QTreeView>
#include <QTreeWidget>

#include <functional>

namespace {

using namespace frametest;

// Clicks the table commands in an offscreen frame and checks what arrives in the project or in the
// written file. The frame tests share a project with two documents, built on disk by a separate
// document object and then opened through the menu. File names and answers are queued in the
// scripted messages, and handlers for modal windows are registered, before the command is clicked.
// Imports are checked by reading values back from the database, exports by reading the file again.
// The last tests show the columns dialog without a frame, on records they fill in themselves.
constexpr int kExportMenu = 200006;

// A file that is missing or cannot be opened gives the same empty array as an empty file, so
// callers compare with known content or assert that the result is not empty.
QByteArray BytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opening for writing truncates, so a second call on the same path replaces the content. A short
// write counts as failure.
bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

/// Closes the next modal window (the hint before an import) with Escape.
void CloseNextModal()
{
    WhenModalShows([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
}

/// Clicks OK in the columns dialog once it shows.
void AcceptColumnsDialog()
{
    // This only registers the handler; it has to be called before the command that opens the
    // dialog. The null check ends the handler before it would click in a window of another kind.
    WhenModalShows([](QWidget* modal) {
        auto* dialog = qobject_cast<CImportColumnsDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(qobject_cast<QPushButton*>(FindControl(dialog, 1)), Qt::LeftButton);
    });
}

// Fixture for the commands in the frame. Anna and Jürgen in group G are the rows the import tables
// refer to by name, and their ids are kept for reading values back.
class TableCommandsTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // The opener is shared by the whole process, so it is emptied for each test and nothing
        // set earlier carries over.
        TableExports::SetOpener({});
        // Both folders point into the test's temporary folder, so default paths stay inside it.
        g_program.DocumentsFolder = dir.path();
        g_program.ExportFolder = dir.path();
        g_program.ProgramFolder = QStringLiteral(KORVAN_BIN_DIR) + u'/';
        document.SetExportService(&exports);
        path = dir.file(QStringLiteral("Study.kv4"));
        // The project is made by a document of its own and closed again before the frame opens the
        // file, so the frame starts from what is stored on disk.
        CKorDoc maker;
        ASSERT_TRUE(maker.OpenProject(maker.CreateProjectFile(path, QStringLiteral("MAIN")), false));
        const qint32 group = maker.NewDocumentGroupNamed(QStringLiteral("G"));
        anna = maker.NewDocument(group, QStringLiteral("Anna"), doctest::RtfOf({QStringLiteral("Hello")}), {});
        juergen = maker.NewDocument(group, QStringLiteral("Jürgen"), doctest::RtfOf({QStringLiteral("Hi")}), {});
        // An id of 0 means that the document was not made.
        ASSERT_TRUE(anna && juergen);
        maker.CloseDatabase();
        ShowFrame();
        OpenThroughMenu(path);
        ASSERT_EQ(OpenPath(), path) << messages.texts.join(u'\n').toStdString();
        // Opening may have left messages and prompts behind. They are cleared so that tests can
        // count exactly those of their own command.
        messages.texts.clear();
        messages.prompts.clear();
    }
    void TearDown() override
    {
        // The list windows are reached through the frame, so they are closed before the base class
        // tears down.
        frame->ListWindows().CloseAll();
        FrameTest::TearDown();
    }
    TopicDatabase& db() { return StoreAccess::Writable(document); }
    // Looks the variable up by its name first and then reads that field in the row of the given
    // key.
    QString Value(qint32 topic, qint32 key, const QString& name)
    {
        FieldDescriptor field;
        // A variable that does not exist gives a text of its own, so a failed import can be told
        // from an empty value.
        if (!db().FindFieldByName(topic, name, field))
            return QStringLiteral("<none>");
        return doctest::ValueOf(db(), topic, key, field.ID);
    }
    // Right-clicks the row of this kind and id in the tree named by sender, then clicks the
    // command in the menu that opens. Root rows are addressed with id 0. The assertion leaves only
    // this helper, so the caller goes on to its own checks.
    void ClickContext(qint32 kind, qint32 item, qint32 sender, int command)
    {
        QMenu* menu = RightClick(kind, item, sender);
        ASSERT_NE(menu, nullptr);
        ClickCommandIn(menu, command);
        QCoreApplication::processEvents();
    }

    TableExports exports;
    QString path;
    qint32 anna = 0;
    qint32 juergen = 0;
};

TEST_F(TableCommandsTest, DocumentVariablesComeInThroughTheColumnsDialog)
{
    const QString table = dir.file(QStringLiteral("vars.txt"));
    // The name is in UTF-8 without a byte order mark and has to match the existing Jürgen. The
    // last line has no line break and must be imported all the same.
    const QByteArray bytes = "Textgroup\tTextname\tAge\r\nG\tAnna\t30\r\nG\tJ\xC3\xBCrgen\t-4";
    ASSERT_TRUE(WriteBytes(table, bytes));
    messages.files.append({table});
    AcceptColumnsDialog();
    ClickSubmenuCommand(*frame, kFileMenu, ImportsText::ImportMenu, TableCommand::ImportDocumentVariables);
    // One prompt only, the one for the file. Its filter offers workbooks too, although a text file
    // is picked here.
    ASSERT_EQ(messages.prompts.size(), 1);
    EXPECT_EQ(messages.prompts.last().kind, FilePromptKind::OpenFile);
    EXPECT_TRUE(messages.prompts.last().filter.contains(QStringLiteral("*.xlsx")));
    EXPECT_EQ(Value(ObjectKind::Documents, anna, QStringLiteral("Age")), u"30");
    EXPECT_EQ(Value(ObjectKind::Documents, juergen, QStringLiteral("Age")), u"-4");
    // The import must leave its source file as it was.
    EXPECT_EQ(BytesOf(table), bytes);
}

/// A tree's rows from the top, each as its depth, kind and id.
QStringList RowsOf(const CTreePaneBase* tree)
{
    QStringList rows;
    const QAbstractItemModel* model = tree->TreeView()->model();
    // A std::function, because the walk calls itself. Each row is added before its children, so
    // the list has the order seen in a fully expanded tree.
    const std::function<void(const QModelIndex&, int)> walk = [&](const QModelIndex& parent, int depth) {
        for (int r = 0; r < model->rowCount(parent); ++r) {
            const QModelIndex index = model->index(r, 0, parent);
            // Kind 5 with id 12 one level down gives " 5:12". The leading blanks make a row that
            // moved to another depth count as a difference.
            rows.append(QStringLiteral("%1%2:%3")
                            .arg(QString(depth, u' '))
                            .arg(index.data(CIdTreeModel::KindRole).toInt())
                            .arg(index.data(CIdTreeModel::IdRole).toInt()));
            walk(index, depth + 1);
        }
    };
    walk({}, 0);
    return rows;
}

// An import that adds variables builds the trees anew. They were built in
// the order the rows had in memory, where objects sorted, moved or made
// since the open stand elsewhere than the order the file keeps: the code
// tree came out reversed and a new document jumped to the end, until the
// project was opened again.
TEST_F(TableCommandsTest, TreesBuiltAnewAfterAnImportShowTheOrderOfTheNextOpen)
{
    // Codes made c, b, a and sorted; the group's documents sorted the
    // other way; a new document shown first.
    const auto newCode = [this](const char* name, qint32 parent) {
        // Returns the new id, or 0 on failure, which the assertion below relies on.
        CodeRecord record;
        record.name = QLatin1String(name);
        record.parent = parent;
        return document.NewCode(record);
    };
    const qint32 c = newCode("c", 0);
    const qint32 b = newCode("b", 0);
    // The && runs from left to right, so b2, b1 and a are made in exactly this order, after c and
    // b. Names and creation order must disagree, or sorting would change nothing.
    ASSERT_TRUE(c && b && newCode("b2", b) && newCode("b1", b) && newCode("a", 0));
    document.SortInLists(ObjectKind::Codes, 0, 1);
    // The children of b are sorted by a call of their own, so the order is put to the test on the
    // second level too.
    document.SortInLists(ObjectKind::Codes, b, 1);
    // SetUp does not keep the id of the group, so it is taken from Anna's row.
    const qint32 group = document.GetQueries().IntValue(ObjectKind::Documents, anna, DocumentField::GroupID);
    document.SortInLists(ObjectKind::DocumentGroups, group, 0);
    ASSERT_TRUE(document.NewDocument(group, QStringLiteral("New"), doctest::RtfOf({QStringLiteral("x")}), {}));
    QCoreApplication::processEvents();
    // The order the user sees before the import, kept for the last two comparisons.
    const QStringList codes = RowsOf(frame->CodeTree());
    const QStringList documents = RowsOf(frame->DocumentTree());

    const QString table = dir.file(QStringLiteral("vars.txt"));
    // The project has no variable Age yet, so this import has to add one, which is the case that
    // rebuilds the trees.
    ASSERT_TRUE(WriteBytes(table, "Textgroup\tTextname\tAge\r\nG\tAnna\t30\r\n"));
    messages.files.append({table});
    AcceptColumnsDialog();
    ClickSubmenuCommand(*frame, kFileMenu, ImportsText::ImportMenu, TableCommand::ImportDocumentVariables);
    // Without this check an import that did nothing would leave the trees alone and let the test
    // pass.
    ASSERT_EQ(Value(ObjectKind::Documents, anna, QStringLiteral("Age")), u"30");
    QCoreApplication::processEvents();
    const QStringList codesAfterImport = RowsOf(frame->CodeTree());
    const QStringList documentsAfterImport = RowsOf(frame->DocumentTree());

    // Another project is opened in between, so that the second opening of the first one builds its
    // trees from the file again.
    OpenThroughMenu(MakeProject(QStringLiteral("Other.kv4")));
    OpenThroughMenu(path);
    ASSERT_EQ(OpenPath(), path) << messages.texts.join(u'\n').toStdString();
    QCoreApplication::processEvents();
    // The trees are compared with the next opening and, below, with the state before the import.
    // The first comparison alone would also pass if the import had changed the stored order along
    // with the shown one.
    EXPECT_EQ(codesAfterImport, RowsOf(frame->CodeTree()));
    EXPECT_EQ(documentsAfterImport, RowsOf(frame->DocumentTree()));
    // And both as they were before the import.
    EXPECT_EQ(codesAfterImport, codes);
    EXPECT_EQ(documentsAfterImport, documents);
}

TEST_F(TableCommandsTest, VariablesAsTextAreEightBitOrUtf16ByTheAnswer)
{
    const QString plain = dir.file(QStringLiteral("plain.txt"));
    messages.files.append({plain});
    // The answer to the question about Unicode is queued before the click: No gives the 8-bit
    // file, Yes further down gives UTF-16.
    messages.AddAnswers({MessageAnswer::No});
    ClickSubmenuCommand(*frame, kFileMenu, kExportMenu, TableCommand::ExportDocumentVariables);
    const QByteArray eight = BytesOf(plain);
    ASSERT_FALSE(eight.isEmpty()) << messages.texts.join(u'\n').toStdString();
    // FF FE is the byte order mark of little-endian UTF-16, which the 8-bit file must not carry.
    EXPECT_FALSE(eight.startsWith("\xFF\xFE"));
    EXPECT_TRUE(eight.contains("J\xFCrgen"));   // Windows-1252, one byte

    const QString wide = dir.file(QStringLiteral("wide.txt"));
    messages.files.append({wide});
    messages.AddAnswers({MessageAnswer::Yes});
    ClickSubmenuCommand(*frame, kFileMenu, kExportMenu, TableCommand::ExportDocumentVariables);
    const QByteArray utf16 = BytesOf(wide);
    ASSERT_TRUE(utf16.startsWith("\xFF\xFE"));
    // The two bytes of the mark are skipped and the rest is counted in units of two bytes: a file
    // of 12 bytes gives 5 units.
    EXPECT_TRUE(QString::fromUtf16(reinterpret_cast<const char16_t*>(utf16.constData() + 2), (utf16.size() - 2) / 2)
                    .contains(QStringLiteral("Jürgen")));
}

TEST_F(TableCommandsTest, ProjectWorkbookHoldsEverySheet)
{
    const QString book = dir.file(QStringLiteral("whole.xlsx"));
    messages.files.append({book});
    ClickSubmenuCommand(*frame, kFileMenu, kExportMenu, 620);
    ASSERT_TRUE(QFile::exists(book)) << messages.texts.join(u'\n').toStdString();
    QStringList names;
    // The loop has no upper bound and ends at the first index that cannot be read. A sheet too
    // many therefore fails the comparison just as a missing one does.
    for (int i = 0;; ++i) {
        WorkbookSheetContent sheet;
        if (!ReadWorkbookSheet(book, i, sheet))
            break;
        names.append(sheet.name);
    }
    // The names come from the string table, so the check holds for the language loaded. The order
    // of the sheets counts as well.
    EXPECT_EQ(names, (QStringList{LoadString(57347), LoadString(57348), LoadString(102199), LoadString(57723),
                                  LoadString(57724), LoadString(547), LoadString(546)}));
    // The lists built for the book are empty again.
    EXPECT_EQ(db().GetRowCount(ObjectKind::DocumentVariables), 0);
    EXPECT_EQ(db().GetRowCount(ObjectKind::MapLinks), 0);
}

// A sheet of the ".xls" format holds 65,536 rows: the program's format
// proposes ".xls", and a project with more codings is told why at once,
// with the count it holds, before seconds of writing; nothing is written.
// ".xlsx", which the message names, holds them.
TEST_F(TableCommandsTest, AProjectTooLongForAnXlsBookIsToldWhyAtOnce)
{
    // A separate project, so that the small one of the fixture stays as it is.
    const QString big = dir.file(QStringLiteral("Big.kv4"));
    {
        CKorDoc maker;
        ASSERT_TRUE(maker.OpenProject(maker.CreateProjectFile(big, QStringLiteral("MAIN")), false));
        CodingRecord record;
        // One document, one code and one coding are made in the regular way. The coding then
        // serves as the pattern for the mass copy.
        record.TextID = maker.NewDocument(0, QStringLiteral("Long"), doctest::RtfOf({QStringLiteral("Hello there")}), {});
        record.WordID = maker.NewCode({0, QStringLiteral("Theme"), 0, {}, {}});
        record.FinishChar = 4;
        ASSERT_TRUE(record.TextID && record.WordID);
        qint32 action = -1;
        bool written = false;
        maker.GetCodings().AddCoding(record, action, OverlapMode::Replace, &written, false);
        // AddCoding reports through this flag whether a row was stored. Without that row the
        // statement below would have nothing to copy.
        ASSERT_TRUE(written);
        maker.CloseDatabase();
    }
    // One more coding than a sheet holds below its heading, like the first.
    ASSERT_TRUE(projecttest::ExecOnFile(
        big, {QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%1) "
                             "INSERT INTO [Codings]([ID],[TAID],[Type],[TextID],[WordID],[StartChar],[FinishChar]) "
                             "SELECT 100000+i,[TAID],[Type],[TextID],[WordID],[StartChar],[FinishChar] "
                             "FROM n,[Codings] WHERE [Codings].[ID]=(SELECT min([ID]) FROM [Codings]);")
                  .arg(kXlsSheetRows - 1)}));
    OpenThroughMenu(big);
    ASSERT_EQ(OpenPath(), big) << messages.texts.join(u'\n').toStdString();
    const qint32 stored = db().GetRowCount(ObjectKind::Codings);
    // Guards the arithmetic above: with one coding fewer the sheet would just fit and no message
    // would be due.
    ASSERT_EQ(stored, kXlsSheetRows);
    // With this value the program proposes an .xls file, as the check of the prompt's path
    // confirms.
    g_qdaOptions.SetValueText(QdaOption::ExcelFormat, QStringLiteral("0"));

    const QString xls = dir.file(QStringLiteral("Big.xls"));
    messages.texts.clear();
    messages.prompts.clear();
    messages.files.append({xls});
    {
        // Counts the wait displays opened during the click and goes out of scope right after it.
        // None may open, because the refusal has to come before the long work starts.
        testutil::RecordingWaitHost waits;
        ClickSubmenuCommand(*frame, kFileMenu, kExportMenu, 620);
        EXPECT_EQ(waits.opened, 0) << "told before any sheet is written";
    }
    ASSERT_EQ(messages.prompts.size(), 1);
    EXPECT_TRUE(messages.prompts.first().path.endsWith(QStringLiteral(".xls"))) << "the program's format is proposed";
    ASSERT_EQ(messages.texts.size(), 1) << messages.texts.join(u'\n').toStdString();
    const QString told = messages.texts.first();
    // The message has to name the file, the sheet, the number of codings, the limit and the format
    // that would do. The numbers are formatted by the locale, so they are compared with their
    // group separators.
    for (const QString& part : {QStringLiteral("Big.xls"), LoadString(57723), QLocale().toString(stored),
                                QLocale().toString(kXlsSheetRows), QStringLiteral(".xlsx")})
        EXPECT_TRUE(told.contains(part)) << part.toStdString() << " in " << told.toStdString();
    EXPECT_FALSE(QFile::exists(xls));
    // The pattern also finds leftovers whose names merely begin like the target, such as a partly
    // written file beside it.
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("Big*.xls*")}).isEmpty());
}

TEST_F(TableCommandsTest, SegmentTablesStopAtTheFirstUnreadableFile)
{
    const QString first = dir.file(QStringLiteral("first.txt"));
    const QString broken = dir.file(QStringLiteral("broken.xlsx"));
    const QString third = dir.file(QStringLiteral("third.txt"));
    // Each readable table brings a document of its own, so the documents found afterwards tell
    // which files were read.
    ASSERT_TRUE(WriteBytes(first, "Textgroup\tTextname\tA\r\nNew\tOne\tfoo\r\n"));
    ASSERT_TRUE(WriteBytes(broken, "not a workbook"));
    ASSERT_TRUE(WriteBytes(third, "Textgroup\tTextname\tA\r\nNew\tThree\tbar\r\n"));
    // A hint window comes before the import and has to be closed, so its handler is registered
    // ahead of the click.
    CloseNextModal();
    messages.files.append({first, broken, third});
    messages.AddAnswers({MessageAnswer::Yes});
    ClickContext(ObjectKind::DocumentsRoot, 0, PaneControlId::DocumentTree, 20146);
    RowBuffer row;
    // With false as the last argument the call only looks the document up. With true the check for
    // "Three" would create the very document it expects to be absent.
    EXPECT_TRUE(document.FindOrCreateDocument(QStringLiteral("New"), QStringLiteral("One"), row, false));
    EXPECT_FALSE(document.FindOrCreateDocument(QStringLiteral("New"), QStringLiteral("Three"), row, false));
    ASSERT_FALSE(messages.texts.isEmpty());
    // The last message begins with the path of the unreadable file, so the user learns where the
    // series stopped.
    EXPECT_TRUE(messages.texts.last().startsWith(broken + QStringLiteral("  ") + LoadString(57857)))
        << messages.texts.last().toStdString();
    EXPECT_EQ(BytesOf(broken), QByteArray("not a workbook"));
}

TEST_F(TableCommandsTest, CodeListAndActivationListFromTheCodeSystemMenu)
{
    const QString list = dir.file(QStringLiteral("codes.txt"));
    // The path A\B needs its parent A as well, so two lines make three codes. The line for C has
    // an empty memo and no line break at its end.
    ASSERT_TRUE(WriteBytes(list, "Code\tMemo\r\nA\\B\tfirst\r\nC\t"));
    CloseNextModal();
    messages.files.append({list});
    ClickContext(ObjectKind::CodeSystemRoot, 0, PaneControlId::CodeTree, 20172);
    // The false makes this a lookup: a code the import did not create gives 0 and fails the
    // assertion below.
    const qint32 b = document.AddCodeByPath(0, QStringLiteral("A\\B"), false);
    const qint32 c = document.AddCodeByPath(0, QStringLiteral("C"), false);
    ASSERT_TRUE(b && c) << messages.texts.join(u'\n').toStdString();
    // The first three numbers fit the list: two lines, three codes (A, B and C) and one memo.
    EXPECT_EQ(messages.texts.last(), LoadString(211027).arg(2).arg(3).arg(1).arg(0));

    const QString act = dir.file(QStringLiteral("active.act"));
    ASSERT_TRUE(WriteBytes(act, "C"));
    messages.files.append({act});
    ClickContext(ObjectKind::CodeSystemRoot, 0, PaneControlId::CodeTree, 20058);
    EXPECT_TRUE(document.GetActivation().IsCodeActivated(c));
    // B was imported along with C but is not in the activation list, so it must stay inactive.
    EXPECT_FALSE(document.GetActivation().IsCodeActivated(b));

    // Lines that name no code, or two siblings of one name, are counted and
    // named after the activation, and activate nothing.
    const qint32 a = document.AddCodeByPath(0, QStringLiteral("A"), false);
    // The two names differ only in case, so the line A\TWIN fits both siblings and cannot be
    // settled.
    const qint32 twin1 = document.NewCode({a, QStringLiteral("Twin"), 0, {}, {}});
    const qint32 twin2 = document.NewCode({a, QStringLiteral("twin"), 0, {}, {}});
    ASSERT_TRUE(twin1 && twin2);
    // This replaces the earlier list: one line that fits, one that fits two codes, a blank one and
    // one that fits none.
    ASSERT_TRUE(WriteBytes(act, "C\r\nA\\TWIN\r\n\r\nNo\\Such\r\n"));
    messages.texts.clear();
    messages.files.append({act});
    ClickContext(ObjectKind::CodeSystemRoot, 0, PaneControlId::CodeTree, 20058);
    EXPECT_TRUE(document.GetActivation().IsCodeActivated(c));
    EXPECT_FALSE(document.GetActivation().IsCodeActivated(twin1));
    EXPECT_FALSE(document.GetActivation().IsCodeActivated(twin2));
    ASSERT_FALSE(messages.texts.isEmpty());
    // One code activated, three lines counted, two of them without effect; the blank line does not
    // count. The unknown names are listed before the ambiguous ones, although the file has them
    // the other way round.
    EXPECT_EQ(messages.texts.last(), LoadString(211043).arg(1).arg(3).arg(2) + QStringLiteral("\n\n") +
                                         LoadString(211042) + QStringLiteral("\n-> No\\Such\n\n") +
                                         LoadString(211044) + QStringLiteral("\n-> A\\TWIN"));
}

TEST_F(TableCommandsTest, CodeVariablesGoBelowTheCodeRightClicked)
{
    // The call returns the id of the last code in the path, so this variable holds C, the code
    // below P, while the next one holds P itself.
    const qint32 parent = document.AddCodeByPath(0, QStringLiteral("P\\C"), true);
    const qint32 top = document.AddCodeByPath(0, QStringLiteral("P"), false);
    const QString table = dir.file(QStringLiteral("codes.csv"));
    // The table says just "C". The code is found only if the name is taken relative to P, the code
    // that is right-clicked.
    ASSERT_TRUE(WriteBytes(table, "Code\tRank\r\nC\t2\r\n"));
    messages.files.append({table});
    AcceptColumnsDialog();
    ClickContext(ObjectKind::Codes, top, PaneControlId::CodeTree, TableCommand::ImportCodeVariables);
    // The value must be on the C that already existed below P, not on a new code at the top level.
    EXPECT_EQ(Value(ObjectKind::Codes, parent, QStringLiteral("Rank")), u"2");
}

// ---------------------------------------------------------------- the dialog

class ImportColumnsDialogTest : public doctest::DocTest {
protected:
    // Prepares one existing variable, Region, and four columns as an import would hand them to the
    // dialog.
    void SetUp() override
    {
        DocTest::SetUp();
        NewProject();
        FieldDescriptor field;
        field.Name = QStringLiteral("Region");
        field.Type = FieldType::ShortText;
        field.State = FieldState::UserVariable;
        ASSERT_TRUE(db().AddField(ObjectKind::Documents, field));
        // The id is read after AddField, which fills it in.
        region = field.ID;
        // The fourth value is the assignment: a negative one asks for a new variable of that type,
        // a positive one is the id of an existing field. The last value is the tick, here set for
        // every column. Region is the only column tied to a field that exists.
        records = {{QStringLiteral("Age"), QStringLiteral("30"), 2, -FieldType::Integer, 1},
                   {QStringLiteral("Region"), QStringLiteral("North"), 3, region, 1},
                   {QStringLiteral("Score"), QStringLiteral("1.5"), 4, -FieldType::Real, 1},
                   {QStringLiteral("Note"), QStringLiteral("late"), 5, -FieldType::ShortText, 1}};
    }
    // The item's rectangle supplies the height, and the header supplies the horizontal place of
    // the column. With a column starting at 100 and 80 wide, x is 140. The point is in viewport
    // coordinates, which is why the clicks go to the viewport.
    static QPoint CellCentre(QTreeWidget* list, int row, int column)
    {
        const QRect rect = list->visualItemRect(list->topLevelItem(row));
        return {list->header()->sectionViewportPosition(column) + list->columnWidth(column) / 2, rect.center().y()};
    }
    // A plain click on the cell comes first, as it does when a user double-clicks.
    static void DoubleClick(QTreeWidget* list, int row, int column)
    {
        const QPoint at = CellCentre(list, row, column);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    }

    qint32 region = 0;
    // The dialog works on this list through a pointer, so the tests read the outcome here once it
    // has closed.
    QList<ImportColumn> records;
};

TEST_F(ImportColumnsDialogTest, TypesAreChosenInPlaceAndUntickedRowsStayOut)
{
    CImportColumnsDlg dialog(&db());
    dialog.m_topic = ObjectKind::Documents;
    dialog.m_columns = &records;
    // A fixed size, because the window is compared with a stored picture further down.
    dialog.resize(620, 360);
    dialog.show();
    // The window must be on screen before it is clicked or compared, or positions and focus are
    // not settled yet.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, testutil::kEventWaitMs));
    QTreeWidget* list = dialog.List();
    ASSERT_EQ(list->topLevelItemCount(), 4);
    // An existing variable shows its name, while a column that will make a new one shows its type
    // in angle brackets.
    EXPECT_EQ(list->topLevelItem(1)->text(1), u"Region");
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("<%1>").arg(FieldTypeName(FieldType::Integer)));
    EXPECT_TRUE(testutil::MatchesReferenceImage(&dialog,
                                                testutil::DataPath(QStringLiteral("screenshots/app/importcolumns.png"))));

    // An existing variable keeps its name: no box.
    DoubleClick(list, 1, 1);
    EXPECT_EQ(dialog.ChoiceBox(), nullptr);

    // Age becomes text; Enter moves on past Region to Score.
    DoubleClick(list, 0, 1);
    QComboBox* box = dialog.ChoiceBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->hasFocus());
    // The box carries the same negative type numbers as the records, so its data can be compared
    // with an assignment directly.
    EXPECT_EQ(box->currentData().toInt(), -FieldType::Integer);
    box->setCurrentIndex(box->findData(-FieldType::ShortText));
    QTest::keyClick(box, Qt::Key_Return);
    QCoreApplication::processEvents();
    // The same box object moves on to the next row that offers a choice; it is not closed and made
    // again.
    ASSERT_EQ(dialog.ChoiceBox(), box);
    EXPECT_EQ(list->currentItem(), list->topLevelItem(2));
    EXPECT_EQ(box->currentData().toInt(), -FieldType::Real);
    // Escape closes only the box. The dialog stays open for the steps below, and Score keeps its
    // type.
    QTest::keyClick(box, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.ChoiceBox(), nullptr);

    // Note is left out by its check box.
    const QRect note = list->visualItemRect(list->topLevelItem(3));
    // Ten pixels from the left edge of the row lies the check box, so this click changes the tick
    // and opens no box.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(note.left() + 10, note.center().y()));
    EXPECT_EQ(list->topLevelItem(3)->checkState(0), Qt::Unchecked);

    QTest::mouseClick(qobject_cast<QPushButton*>(FindControl(&dialog, 1)), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // OK has written the choices back: Age has its new type, Region its field id, Score is as
    // before. Note is only marked as not to be imported and stays in the list.
    EXPECT_EQ(records[0].assignment, -FieldType::ShortText);
    EXPECT_EQ(records[1].assignment, region);
    EXPECT_EQ(records[2].assignment, -FieldType::Real);
    EXPECT_EQ(records[3].import, 0);
    EXPECT_EQ(records[0].import, 1);
}

TEST_F(ImportColumnsDialogTest, CancelLeavesTheRecords)
{
    // A copy with the values from before the dialog; later changes to the records do not reach it.
    const QList<ImportColumn> before = records;
    CImportColumnsDlg dialog(&db());
    dialog.m_topic = ObjectKind::Documents;
    dialog.m_columns = &records;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, testutil::kEventWaitMs));
    // A change that OK would have stored as import 0 for Age, so that Cancel has something to
    // throw away.
    dialog.List()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    QTest::mouseClick(qobject_cast<QPushButton*>(FindControl(&dialog, 2)), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    ASSERT_EQ(records.size(), before.size());
    // Compares the two fields that the dialog lets the user change, the tick and the assignment.
    for (qsizetype i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].import, before[i].import);
        EXPECT_EQ(records[i].assignment, before[i].assignment);
    }
}

}  // namespace
