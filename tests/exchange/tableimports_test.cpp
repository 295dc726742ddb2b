// The table imports on small tables: what each reader makes of its cells,
// and that a refused or failed import leaves the project file byte for
// byte as it was and the source untouched.

#include "common/cuttexts.h"
#include "document/activation.h"
#include "document/docfixture.h"
#include "document/documentids.h"
#include "document/rowfields.h"
#include "document/memosandlinks.h"
#include "exchange/projectworkbooks.h"
#include "exchange/tableexports.h"
#include "exchange/tableimports.h"
#include "foundation/ids.h"
#include "foundation/options.h"
#include "foundation/programpaths.h"
#include "foundation/richtexthelpers.h"
#include "foundation/stringstore.h"
#include "foundation/workbook.h"
#include "platform/rtf/richeditctrlex.h"
#include "store/fielddescriptor.h"
#include "store/oledate.h"
#include "store/topictable.h"

#include <QCryptographicHash>
#include <QScopeGuard>
#include <QFile>
#include <QStandardPaths>

namespace {

using namespace doctest;
using namespace rowfields;

// An unreadable file and an empty file both give an empty array, so comparing two results says
// something only about a file known to exist. The tests therefore read their `before` bytes from a
// file they have just opened or written.
QByteArray BytesOf(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// WriteOnly cuts an existing file down to nothing first, so the file afterwards holds `bytes`
// alone. A short write counts as failure, and the file is closed when `f` leaves scope, so a
// reader called after this returns finds the complete content.
bool WriteBytes(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

/// Answers the columns dialog: OK after `edit`, or Cancel.
class ScriptedChooser : public IImportColumnsChooser {
public:
    // Stands in for the user. `edit` changes the importer's own column list in place, just as
    // ticking boxes or picking types would, and the return value is the button pressed. On Cancel
    // the edit still runs and `seen` is still filled, so a refusal can be checked against the
    // columns that were offered.
    bool ChooseColumns(const TopicDatabase&, qint32 topic, QList<ImportColumn>& columns) override
    {
        ++calls;
        // The parameter hides the member of the same name, so the member needs `this`.
        this->topic = topic;
        // An empty std::function throws when called, so a test that only wants OK or Cancel can
        // leave `edit` unset.
        if (edit)
            edit(columns);
        // Copied after the edit, so `seen` shows the list as the import gets it back, not as it
        // was first offered. Tests that set no edit read the import's own guesses here.
        seen = columns;
        return accept;
    }
    bool accept = true;
    // Stays 0 when an import is refused before the columns are offered, which is how a test tells
    // an early refusal from a cancelled dialog.
    int calls = 0;
    qint32 topic = 0;
    // Stays set for every later import of the same test until it is replaced, so a test looping
    // over cases must assign it again for each one.
    std::function<void(QList<ImportColumn>&)> edit;
    QList<ImportColumn> seen;
};

// Adds to DocTest a fresh project, the scripted columns dialog and short ways to read back what an
// import stored. GoogleTest builds a new fixture object for each test, so neither the chooser's
// settings nor its counters pass from one test to the next.
class TableImportsTest : public DocTest {
protected:
    // The base set-up has to run first, because NewProject and the option definitions build on it.
    // The opener is static and outlives a test, so it is emptied here and none set earlier in the
    // same process is used by an export.
    void SetUp() override
    {
        DocTest::SetUp();
        TableExports::SetOpener({});
        BuildOptionDefinitions();
        NewProject();
    }

    // The result of the lookup is not checked. For an unknown name the tests expect the descriptor
    // to come back with ID -1, and they use that to show that a refused or unticked column made no
    // variable.
    FieldDescriptor Variable(qint32 topic, const QString& name)
    {
        FieldDescriptor field;
        db().FindFieldByName(topic, name, field);
        return field;
    }
    // Looks the variable up by name on each call, so it can be used for variables an import has
    // just made and again after the project was reopened. It gives the value as text; tests that
    // care about the stored number or date read the row's FieldValue instead.
    QString Value(qint32 topic, qint32 key, const QString& name)
    {
        return ValueOf(db(), topic, key, Variable(topic, name).ID);
    }
    /// The plain text of a document (paragraph ends as CR).
    QString PlainText(qint32 document)
    {
        // Streaming the stored RTF through a rich edit gives the text in the same character
        // positions the codings use: each paragraph end counts as one character. That is why the
        // segment tests can check start and finish positions against this string.
        auto edit = CreateHiddenRichEdit();
        const QByteArray rtf = BlobOf(db(), ObjectKind::Documents, document, DocumentField::Text);
        edit->StreamInRtf(&rtf, false);
        return edit->GetTextRange(0, edit->GetTextLength());
    }
    // Keys come in the order FindKeysByParent delivers them. The segments test takes index 0 for
    // the coding of the first code column and index 1 for the second.
    QList<qint32> Codings(qint32 document)
    {
        QList<qint32> codings;
        db().FindKeysByParent(ObjectKind::Codings, ObjectKind::Documents, document, codings);
        return codings;
    }
    // The last argument false makes this a pure lookup, so a nonzero key proves that the import
    // made the document, not this helper. 0 means there is no such document.
    qint32 FindDocument(const QString& group, const QString& name)
    {
        RowBuffer row;
        return doc.FindOrCreateDocument(group, name, row, false) ? row.GetKey() : 0;
    }
    qint32 Int(qint32 topic, qint32 key, qint32 field) { return db().GetIntValue(topic, key, field); }
    /// The plain text of a code's memo, empty when it has none.
    QString CodeMemoText(qint32 code)
    {
        bool created = false;
        // `created` is only an output the call demands; the helper has no use for it. A key of 0
        // means the code has no memo, and then no text is asked for.
        const qint32 memo = doc.GetMemosAndLinks().GetObjectMemo(ObjectKind::Codes, code, created);
        QString text;
        if (memo) {
            EXPECT_TRUE(doc.GetObjectPlainText(ObjectKind::Memos, memo, text, false));
        }
        // Trimming drops the closing paragraph end, so expected memos can be written plainly. It
        // also means that a memo holding nothing but blanks looks the same as no memo here.
        return text.trimmed();
    }

    /// The document variables exported as a workbook and as tab text, each
    /// read back as the import reads it.
    void ExportVariables(QStringList& texts)
    {
        QString book = dir.file(QStringLiteral("vars.xlsx"));
        // An ASSERT in this helper leaves only the helper, not the test that called it, and
        // `texts` is then unchanged. Callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop
        // there as well.
        ASSERT_TRUE(projectworkbooks::ExportDocumentVariables(doc, book, QStringLiteral("Documents"), false));
        QString bookText;
        ASSERT_TRUE(tableimport::ReadExcelSheetText(book, bookText));
        const QString tab = dir.file(QStringLiteral("vars.txt"));
        TableExports exports;
        doc.SetExportService(&exports);
        // The document holds a plain pointer to the local `exports`. The guard is declared after
        // it and so runs before it is destroyed, also when an ASSERT below returns early; without
        // it the document would keep a dangling pointer.
        const auto unset = qScopeGuard([this] { doc.SetExportService(nullptr); });
        ASSERT_TRUE(doc.GetExports().WriteTabTextFile(doc, tab, nullptr, TableExportOption::Unicode));
        QString tabText;
        ASSERT_TRUE(tableimport::ReadTableTextFile(tab, tabText));
        // Set only when both exports were written and read back: the workbook's text first, then
        // the tab text.
        texts = {bookText, tabText};
    }

    // One chooser serves all imports of a test, so `accept` and `edit` carry over from one import
    // to the next, and `seen` holds the columns of the latest dialog.
    ScriptedChooser chooser;
};

// ---------------------------------------------------------------- type guess

TEST_F(TableImportsTest, TypeGuessReadsEachCellWhole)
{
    struct Case {
        QStringList cells;
        qint32 type;
        const char* locale;
    };
    // One cell that a type cannot read as a whole rules that type out for the column. 0 and 1
    // alone are Boolean, but 1 with -4 is Integer. 1099511627776 is 2 to the 40th, too big for 32
    // bits, and becomes Real. "1,5" is a number only where the comma is the decimal sign. A date
    // beside a 4 fits neither type and falls back to ShortText. With no cells at all nothing has
    // been ruled out and Boolean remains.
    const Case cases[] = {
        {{"0", "1", "1"}, FieldType::Boolean, "C"},
        {{"30", "-4"}, FieldType::Integer, "C"},
        {{"1", "-4"}, FieldType::Integer, "C"},
        {{"1.5", "2"}, FieldType::Real, "C"},
        {{"1099511627776"}, FieldType::Real, "C"},
        {{"1,5", "2"}, FieldType::Real, "de_DE"},
        {{"1,5"}, FieldType::ShortText, "C"},
        {{"12abc"}, FieldType::ShortText, "C"},
        {{"2024-03-01", "2023-12-24"}, FieldType::DateTime, "C"},
        {{"2024-03-01", "4"}, FieldType::ShortText, "C"},
        {{}, FieldType::Boolean, "C"},
    };
    for (const Case& c : cases) {
        // The guess reads cells in the default locale, so the locale must be in place before the
        // first Add. The default is process-wide and is put back to C after the loop.
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        ColumnTypeGuess guess;
        for (const QString& cell : c.cells)
            guess.Add(cell);
        EXPECT_EQ(guess.Type(), c.type) << c.cells.join(u' ').toStdString() << " in " << c.locale;
    }
    QLocale::setDefault(QLocale::c());
}

// ---------------------------------------------------------------- variables

TEST_F(TableImportsTest, VariablesTableMakesTypedVariablesAndWritesTheRows)
{
    const qint32 group = AddGroup(QStringLiteral("G"));
    const qint32 d1 = AddDocument(group, QStringLiteral("D1"));
    const qint32 d2 = AddDocument(group, QStringLiteral("D2"));
    // The second row writes the group and name in other letter case than the documents have, and
    // must still find D2. The missing line end shows that the last row counts without one.
    const QString table = QStringLiteral("Textgroup\tTextname\tAge\tScore\tPassed\r\nG\tD1\t30\t1.5\t1\r\n"
                                         "g\td2\t-4\t2\t0");   // the last line without its line end
    // With an empty file name the import works on the table text it is handed. The fourth argument
    // chooses between document variables (false) and code variables (true), and the fifth is the
    // parent code, used by the code tables below.
    ASSERT_TRUE(TableImports(doc, chooser).ImportVariablesTable(QString(), table, true, false, 0));
    // Three columns for five headers: the group and name columns identify the document and are not
    // offered as variables.
    ASSERT_EQ(chooser.seen.size(), 3);
    EXPECT_EQ(chooser.seen.at(0).sample, u"30");
    // A negative assignment asks for a new variable of the type whose number is negated. The tests
    // that play the user's choice set it the same way.
    EXPECT_EQ(chooser.seen.at(0).assignment, -FieldType::Integer);
    EXPECT_EQ(Variable(ObjectKind::Documents, QStringLiteral("Age")).Type, FieldType::Integer);
    EXPECT_EQ(Variable(ObjectKind::Documents, QStringLiteral("Score")).Type, FieldType::Real);
    EXPECT_EQ(Variable(ObjectKind::Documents, QStringLiteral("Passed")).Type, FieldType::Boolean);
    EXPECT_EQ(Value(ObjectKind::Documents, d1, QStringLiteral("Age")), u"30");
    EXPECT_EQ(Value(ObjectKind::Documents, d2, QStringLiteral("Age")), u"-4");
    // The type must also have reached the field list of the table itself, not only the variable's
    // descriptor; otherwise the two would disagree about how the column is stored.
    EXPECT_EQ(db().GetTable(ObjectKind::Documents)->Fields().GetById(Variable(ObjectKind::Documents, "Score").ID)->Type,
              FieldType::Real);
    RowBuffer row;
    FieldValue value;
    ASSERT_TRUE(db().ReadRow(ObjectKind::Documents, d1, row, false));
    ASSERT_TRUE(row.GetFieldValue(Variable(ObjectKind::Documents, QStringLiteral("Score")).ID, value));
    // Reads the stored number itself, since a text comparison could also succeed if the column
    // held the characters "1.5".
    EXPECT_DOUBLE_EQ(value.GetReal(), 1.5);

    // Written to the file: the values come back after reopening.
    Reopen();
    EXPECT_EQ(Value(ObjectKind::Documents, d2, QStringLiteral("Age")), u"-4");
    EXPECT_EQ(Value(ObjectKind::Documents, d1, QStringLiteral("Passed")), Value(ObjectKind::Documents, d1, "Passed"));
}

TEST_F(TableImportsTest, GermanDecimalCommaIsReadAsTheDecimalPoint)
{
    // Must be set before the import, which reads "1,5" by the default locale. In the C locale the
    // same cell would make the column ShortText, as the type guess test shows.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const qint32 d1 = AddDocument(0, QStringLiteral("D1"));
    // The empty group cell stands for a document outside any group, matching the document added
    // with group 0.
    ASSERT_TRUE(TableImports(doc, chooser)
                    .ImportVariablesTable(QString(), QStringLiteral("Textgroup\tTextname\tScore\r\n\tD1\t1,5\r\n"),
                                          false, false, 0));
    EXPECT_EQ(Variable(ObjectKind::Documents, QStringLiteral("Score")).Type, FieldType::Real);
    RowBuffer row;
    FieldValue value;
    ASSERT_TRUE(db().ReadRow(ObjectKind::Documents, d1, row, false));
    ASSERT_TRUE(row.GetFieldValue(Variable(ObjectKind::Documents, QStringLiteral("Score")).ID, value));
    EXPECT_DOUBLE_EQ(value.GetReal(), 1.5);
}

TEST_F(TableImportsTest, RefusedVariableTablesLeaveTheProjectAsItWas)
{
    AddDocument(0, QStringLiteral("D1"));
    // The project is closed and opened once before its bytes are taken, so that anything closing
    // or opening writes is already in `before`. A later difference can then come only from the
    // imports under test.
    doc.CloseDatabase();
    ASSERT_TRUE(frame.OpenCommand(path));
    const QByteArray before = BytesOf(path);
    const int fields = db().CountUserFields(ObjectKind::Documents);

    // No document-name column: the message names its caption.
    EXPECT_FALSE(TableImports(doc, chooser)
                     .ImportVariablesTable(QString(), QStringLiteral("Textgroup\tAge\r\nG\t3\r\n"), false, false, 0));
    ASSERT_FALSE(messages.texts.isEmpty());
    // The message begins with a fixed text and lists each missing key column after an arrow. The
    // table has its group column, so only the name column's caption may appear; finding the other
    // one would mean the check lists both regardless.
    EXPECT_TRUE(messages.texts.last().startsWith(LoadString(211000)));
    EXPECT_TRUE(messages.texts.last().contains(QStringLiteral("-> ") + LoadString(57836)));
    EXPECT_FALSE(messages.texts.last().contains(LoadString(57835)));
    // The key columns are checked before the dialog, so the user is not asked about a table that
    // cannot be placed.
    EXPECT_EQ(chooser.calls, 0);

    // Cancel in the columns dialog.
    chooser.accept = false;
    // Here the table itself is good and the chooser says Cancel, so the false result can come only
    // from the dialog.
    EXPECT_FALSE(TableImports(doc, chooser)
                     .ImportVariablesTable(QString(), QStringLiteral("Textgroup\tTextname\tAge\r\n\tD1\t3\r\n"), false,
                                           false, 0));
    // A file that cannot be read.
    chooser.accept = true;
    // This time a file name is given and no text, so the import has to read the file itself.
    // `accept` is true again, which rules out the dialog as the reason for the refusal.
    EXPECT_FALSE(TableImports(doc, chooser)
                     .ImportVariablesTable(dir.file(QStringLiteral("missing.txt")), QString(), false, false, 0));
    EXPECT_TRUE(messages.texts.last().contains(QStringLiteral("missing.txt")));

    // Counted while the project is still open, to catch a variable that exists only in memory. The
    // byte comparison after closing covers the file.
    EXPECT_EQ(db().CountUserFields(ObjectKind::Documents), fields);
    doc.CloseDatabase();
    EXPECT_EQ(BytesOf(path), before);
    // Leaves the fixture with an open project, as SetUp had it.
    ASSERT_TRUE(frame.OpenCommand(path));
}

TEST_F(TableImportsTest, DateAndNumberCellsAreReadInTheLocaleAndIsoOrTheTableIsRefused)
{
    // A column chosen as dates (or numbers) whose texts that type cannot
    // read was made and left empty (or 0) for every document, without a
    // word. Empty cells are missing dates; any other text is read in the
    // locale's short form or ISO's, or refuses the table.
    struct Case {
        // A case with an empty `offending` is expected to import and to store `wanted`; any other
        // must be refused with a message that names that text.
        const char* name;
        const char* locale;
        qint32 type;
        QString cells[2];
        QString wanted[2];   // the values read; empty when refused
        QString offending;   // the first text not read
    };
    const QString german = QStringLiteral("12.03.2024");
    // The same German date is read under a German locale and refused under the English and C ones,
    // while the ISO form is read in the C and English cases. Empty cells are accepted both as a
    // date and as a real: in the last case the first cell is empty, yet the text complained about
    // is the second, "1.5x".
    const Case cases[] = {
        {"German date, German locale", "de_DE", FieldType::DateTime, {german, {}}, {"2024-03-12", ""}, {}},
        {"ISO date, C locale", "C", FieldType::DateTime, {"2024-03-12", "2024-03-13T10:30:00"},
         {"2024-03-12", "2024-03-13T10:30:00"}, {}},
        {"German date, English locale", "en_US", FieldType::DateTime, {"2024-03-12", german}, {}, german},
        {"German date, C locale", "C", FieldType::DateTime, {german, german}, {}, german},
        {"no number", "C", FieldType::Integer, {"7", "n/a"}, {}, QStringLiteral("n/a")},
        {"no real", "C", FieldType::Real, {"", "1.5x"}, {}, QStringLiteral("1.5x")},
    };
    const qint32 d1 = AddDocument(0, QStringLiteral("D1"));
    const qint32 d2 = AddDocument(0, QStringLiteral("D2"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        // All cases share one project, so each gets a column name of its own. With a shared name a
        // variable made by an earlier case would be found where a refusal should have left none.
        const QString column = QStringLiteral("Interviewdatum %1").arg(QLatin1String(c.name));
        // Forces the type under test. Left to the guess, a column with unreadable cells would
        // become ShortText and import without complaint, so the refusal would not be reached.
        chooser.edit = [&c](QList<ImportColumn>& columns) { columns[0].assignment = -c.type; };
        // Messages gather over the whole test; they are emptied so that the count of one below
        // belongs to this import.
        messages.texts.clear();
        const bool imported = TableImports(doc, chooser).ImportVariablesTable(
            QString(), QStringLiteral("Textgroup\tTextname\t%1\r\n\tD1\t%2\r\n\tD2\t%3\r\n").arg(column, c.cells[0], c.cells[1]),
            false, false, 0);
        if (c.offending.isEmpty()) {
            ASSERT_TRUE(imported) << messages.texts.join(u'\n').toStdString();
            const qint32 field = Variable(ObjectKind::Documents, column).ID;
            const qint32 documents[] = {d1, d2};
            for (int i = 0; i < 2; ++i) {
                RowBuffer row;
                FieldValue value;
                ASSERT_TRUE(db().ReadRow(ObjectKind::Documents, documents[i], row, false));
                ASSERT_TRUE(row.GetFieldValue(field, value));
                // A missing date is no date, not day 0.
                EXPECT_EQ(value.GetDate().IsValid(), !c.wanted[i].isEmpty()) << i;
                // Compares only as many characters as the case spells out: "2024-03-12" is checked
                // against the date part alone, the second ISO cell with its time as well. For a
                // missing date this compares nothing with nothing, and the validity check above
                // does the work.
                EXPECT_EQ(FormatStorageDate(value.GetDate()).left(c.wanted[i].size()), c.wanted[i]) << i;
            }
            continue;
        }
        EXPECT_FALSE(imported);
        // Refused whole: no variable made, and one message naming the
        // column, the first text not read and the form expected.
        EXPECT_EQ(Variable(ObjectKind::Documents, column).ID, -1);
        ASSERT_EQ(messages.texts.size(), 1);
        const QString& message = messages.texts.last();
        EXPECT_TRUE(message.contains(u'"' + column + u'"')) << message.toStdString();
        EXPECT_TRUE(message.contains(u'"' + c.offending + u'"')) << message.toStdString();
        if (c.type == FieldType::DateTime) {
            EXPECT_TRUE(message.contains(QStringLiteral("yyyy-MM-dd"))) << message.toStdString();
            // Has to run while the case's locale is still the default, because the message was
            // built from the forms that locale reads. The ISO form is named next to it since it is
            // accepted in any of these locales.
            EXPECT_TRUE(message.contains(ReadableDateForms().value(0))) << message.toStdString();
        }
    }
    QLocale::setDefault(QLocale::c());
}

TEST_F(TableImportsTest, UntickedColumnIsNeitherMadeNorWritten)
{
    const qint32 d1 = AddDocument(0, QStringLiteral("D1"));
    // Plays a user who unticks Age and overrides the guess for Code. Its cell "7" would be guessed
    // as Integer, so ShortText in the result shows that the choice from the dialog wins over the
    // guess.
    chooser.edit = [](QList<ImportColumn>& columns) {
        columns[0].import = 0;
        columns[1].assignment = -FieldType::ShortText;   // the user's choice of type
    };
    ASSERT_TRUE(TableImports(doc, chooser)
                    .ImportVariablesTable(QString(), QStringLiteral("Textgroup\tTextname\tAge\tCode\r\n\tD1\t3\t7\r\n"),
                                          false, false, 0));
    // An unticked column must not leave an empty variable behind; skipping only its values would
    // not be enough.
    EXPECT_EQ(Variable(ObjectKind::Documents, QStringLiteral("Age")).ID, -1);
    EXPECT_EQ(Variable(ObjectKind::Documents, QStringLiteral("Code")).Type, FieldType::ShortText);
    EXPECT_EQ(Value(ObjectKind::Documents, d1, QStringLiteral("Code")), u"7");
}

// A header names its variable, and the first cell is the column's sample,
// each cut to its length on a whole character; shorter ones stay whole.
TEST_F(TableImportsTest, HeadersAndSamplesAreCutOnAWholeCharacter)
{
    ASSERT_TRUE(AddDocument(0, QStringLiteral("D1")));
    // Each cut case carries a text and the part that must be kept at the given limit. Names and
    // samples have different limits, so two lists are made and then paired by index.
    const QList<testutil::CutCase> names = testutil::CutCases(ImportColumn::kNameUnits);
    const QList<testutil::CutCase> samples = testutil::CutCases(ImportColumn::kSampleUnits);
    // The loops index both lists together, so unequal lengths would read past the end of one of
    // them.
    ASSERT_EQ(names.size(), samples.size());
    QString header = QStringLiteral("Textgroup\tTextname");
    QString row = QStringLiteral("\tD1");
    // Each case becomes one column: its name text as header and the sample text of the same index
    // as the single cell below. One import thus covers all cases.
    for (qsizetype i = 0; i < names.size(); ++i) {
        header += u'\t' + names[i].text;
        row += u'\t' + samples[i].text;
    }
    ASSERT_TRUE(TableImports(doc, chooser).ImportVariablesTable(QString(), header + QStringLiteral("\r\n") + row, false,
                                                                false, 0));
    ASSERT_EQ(chooser.seen.size(), names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].name);
        // Checks the name as offered in the dialog. The lookup below checks that the variable was
        // made under the same cut name, so that a later import with this header can find it.
        EXPECT_EQ(chooser.seen[i].name, names[i].kept);
        EXPECT_EQ(chooser.seen[i].sample, samples[i].kept);
        const FieldDescriptor made = Variable(ObjectKind::Documents, names[i].kept);
        EXPECT_EQ(made.Name, names[i].kept);
    }
}

// The parent is the starting point for the names in the table: "C" means the C below P, not the
// code of the same name at the top. A name not found there is skipped rather than created, since a
// variables table describes codes that exist already.
TEST_F(TableImportsTest, CodeVariablesGoBelowTheParentCode)
{
    const qint32 parent = AddCode(QStringLiteral("P"));
    const qint32 child = AddCode(QStringLiteral("C"), parent);
    const qint32 topC = AddCode(QStringLiteral("C"));
    ASSERT_TRUE(TableImports(doc, chooser)
                    .ImportVariablesTable(QString(), QStringLiteral("Code\tRank\r\nC\t3\r\nX\t9\r\n"), false, true,
                                          parent));
    EXPECT_EQ(chooser.topic, ObjectKind::Codes);
    // 3 goes to the child and nothing to the top-level C. If the import ignored the parent, the
    // value would land on the wrong code without any message.
    EXPECT_EQ(Value(ObjectKind::Codes, child, QStringLiteral("Rank")), u"3");
    EXPECT_EQ(Value(ObjectKind::Codes, topC, QStringLiteral("Rank")), QString());   // given none
    EXPECT_EQ(db().GetRowCount(ObjectKind::Codes), 3);   // an unknown code is not made
}

TEST_F(TableImportsTest, EveryRowIsPlacedByItsWholeKeyOrNamedInTheEndMessage)
{
    // A leaf path far longer than a name: the whole of it finds the code.
    const qint32 taill = AddCode(QStringLiteral("Taill"));
    // The path is built five levels deep from ordinary names, so that the joined path is long
    // although no single name is.
    const qint32 questions = AddCode(QStringLiteral("Questions sneax"), taill);
    const qint32 access = AddCode(QStringLiteral("Plascepete access"), questions);
    const qint32 relief = AddCode(QStringLiteral("Relief nouplahit smee"), access);
    const qint32 leaf = AddCode(QStringLiteral("Tain fachawhealls"), relief);
    // Two siblings whose names differ only in letter case. Names are matched without regard to
    // case, so a row for "Taill\Twin" fits both, and the import may not pick one.
    const qint32 twin1 = AddCode(QStringLiteral("Twin"), taill);
    const qint32 twin2 = AddCode(QStringLiteral("twin"), taill);
    const QString deep = QStringLiteral("Taill\\Questions sneax\\Plascepete access\\Relief nouplahit smee\\Tain fachawhealls");
    // Guards the test's own precondition: if someone shortens the names above, the case would no
    // longer show that a long path is matched whole.
    ASSERT_GT(deep.size(), 63);
    const qint32 group = AddGroup(QStringLiteral("G"));
    const qint32 d1 = AddDocument(group, QStringLiteral("D1"));
    // Two documents of one name in one group, the counterpart of the twin codes: a row for G\Same
    // cannot be placed.
    const qint32 same1 = AddDocument(group, QStringLiteral("Same"));
    const qint32 same2 = AddDocument(group, QStringLiteral("Same"));
    const qint32 top = AddDocument(0, QStringLiteral("Top"));

    // Cases run in order on the same project and share the variable Rating, so a value set by one
    // case is still there in the next. The leaf goes from 1.5 in the first case to 8 in the
    // second.
    struct Case {
        const char* what;
        bool codes;
        qint32 parent;
        QString table;
        QList<QPair<qint32, QString>> values;   // object, the value stored
        QString counts;                        // the message's first line, empty for no message
        QStringList none, several;             // the rows it names
    };
    // The counts are rows placed, rows read and rows left out. In the first table the leaf and its
    // ancestor are placed, while the unknown path, the twins and the row without a name are not: 2
    // of 5, 3 left out. In the documents table D1 and Top are placed and four rows are not. Below
    // a parent, "Relief nouplahit smee" alone fails because it is two levels down, and the message
    // names it by its full path from the top.
    const Case cases[] = {
        {"codes",
         true,
         0,
         QStringLiteral("Code\tRating\r\n") + deep +
             QStringLiteral("\t1.5\r\nTaill\\Questions sneax\t4.5\r\nTaill\\Nothing\t2\r\nTaill\\Twin\t3\r\n\t7\r\n"),
         {{leaf, "1.5"}, {questions, "4.5"}, {twin1, ""}, {twin2, ""}, {taill, ""}},
         LoadString(211034).arg(2).arg(5).arg(3),
         {QStringLiteral("Taill\\Nothing"), LoadString(211040)},
         {QStringLiteral("Taill\\Twin")}},
        {"codes below a parent",
         true,
         questions,
         QStringLiteral("Code\tRating\r\nPlascepete access\\Relief nouplahit smee\\Tain fachawhealls\t8\r\n"
                        "Relief nouplahit smee\t9\r\n"),
         {{leaf, "8"}, {relief, ""}},
         LoadString(211034).arg(1).arg(2).arg(1),
         {QStringLiteral("Taill\\Questions sneax\\Relief nouplahit smee")},
         {}},
        {"documents",
         false,
         0,
         QStringLiteral("Textgroup\tTextname\tRating\r\nG\tD1\t1\r\n\tTop\t2\r\nG\tNone\t3\r\n\tD1\t4\r\nG\tSame\t5\r\n"
                        "G\t\t6\r\n"),
         {{d1, "1"}, {top, "2"}, {same1, ""}, {same2, ""}},
         LoadString(211034).arg(2).arg(6).arg(4),
         {QStringLiteral("G\\None"), QStringLiteral("D1"), LoadString(211040)},
         {QStringLiteral("G\\Same")}},
        {"every row placed", true, 0, QStringLiteral("Code\tRating\r\nTaill\t6\r\n"), {{taill, "6"}}, QString(), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Needed for the check that exactly one message, or none, came from this case.
        messages.texts.clear();
        ASSERT_TRUE(TableImports(doc, chooser).ImportVariablesTable(QString(), c.table, false, c.codes, c.parent));
        const qint32 topic = c.codes ? ObjectKind::Codes : ObjectKind::Documents;
        for (const auto& [object, value] : c.values)
            EXPECT_EQ(Value(topic, object, QStringLiteral("Rating")), value) << object;
        // When every row found its place the import ends without a message, so the user is
        // interrupted only when something was left out.
        if (c.counts.isEmpty()) {
            EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(u'\n').toStdString();
            continue;
        }
        ASSERT_EQ(messages.texts.size(), 1);
        const QString& message = messages.texts.last();
        EXPECT_TRUE(message.startsWith(c.counts)) << message.toStdString();
        // Checks one block of the message: a heading, its rows each after an arrow, and a blank
        // line before the next block. The heading must be absent when no row belongs under it. An
        // ASSERT in here leaves the lambda only, so the other heading is still checked.
        const auto expectListed = [&message](int heading, const QStringList& rows) {
            const qsizetype at = message.indexOf(LoadString(heading));
            ASSERT_EQ(at < 0, rows.isEmpty()) << heading << ": " << message.toStdString();
            if (rows.isEmpty())
                return;
            // Takes what follows the heading up to the first blank line. The comparison is for the
            // exact list, so a row too many, a missing one or another order fails, which a mere
            // search for each name would not notice.
            const QString listed = message.mid(at + LoadString(heading).size()).section(QStringLiteral("\n\n"), 0, 0);
            EXPECT_EQ(listed, QStringLiteral("\n-> ") + rows.join(QStringLiteral("\n-> "))) << message.toStdString();
        };
        // Rows matching nothing and rows matching several objects stand under different headings,
        // and codes and documents have their own wording for each.
        expectListed(c.codes ? 211036 : 211035, c.none);
        expectListed(c.codes ? 211038 : 211037, c.several);
    }
}

// ---------------------------------------------------------------- coded segments

TEST_F(TableImportsTest, SegmentsTableBuildsTheTextAndCodesEachCell)
{
    // Runs the same table with both settings of the option that decides whether an empty cell is
    // coded. Both runs use one project, which also lets the end of the test see that the group was
    // not made twice.
    for (const bool emptyNoCoding : {true, false}) {
        SCOPED_TRACE(emptyNoCoding);
        // A second name keeps the second run from meeting the first run's document, which would
        // raise the question whether to replace it.
        const QString name = emptyNoCoding ? QStringLiteral("D") : QStringLiteral("E");
        ASSERT_TRUE(TableImports(doc, chooser)
                        .ImportCodedSegmentsTable(QStringLiteral("Textgroup\tTextname\tA\tB\r\nG\t%1\tfoo\t\r\n").arg(name),
                                                  emptyNoCoding, false));
        const qint32 document = FindDocument(QStringLiteral("G"), name);
        ASSERT_NE(document, 0);
        // Each cell becomes a paragraph. An empty cell is written as ten blanks in both settings,
        // so the option changes the codings and not the text, and a coding for it has characters
        // to cover.
        EXPECT_EQ(PlainText(document), QStringLiteral("foo\r") + QString(10, u' ') + u'\r');
        // With false as its last argument this only looks the code up; 0 would mean that the
        // import had not made it.
        const qint32 a = doc.AddCodeByPath(0, QStringLiteral("A"), false);
        const qint32 b = doc.AddCodeByPath(0, QStringLiteral("B"), false);
        ASSERT_TRUE(a && b);
        const QList<qint32> codings = Codings(document);
        // The empty cell in column B gets a coding only when the option is off.
        ASSERT_EQ(codings.size(), emptyNoCoding ? 1 : 2);
        EXPECT_EQ(Int(ObjectKind::Codings, codings[0], CodingField::Code), a);
        EXPECT_EQ(Int(ObjectKind::Codings, codings[0], CodingField::StartChar), 0);
        // The finish position is the one after the last character: "foo" covers 0 to 3, its
        // paragraph end is at 3, and the next segment begins at 4 and ends at 4 + 10 = 14. The
        // paragraph ends are not part of a coding.
        EXPECT_EQ(Int(ObjectKind::Codings, codings[0], CodingField::FinishChar), 3);
        // Coverage is the coded share of the whole text in percent: 3 characters and a paragraph
        // end, 10 blanks and a paragraph end make 15, and 3 of 15 is 20.
        EXPECT_EQ(ValueOf(db(), ObjectKind::Codings, codings[0], CodingField::Coverage).toDouble(), 20.0);
        if (!emptyNoCoding) {
            EXPECT_EQ(Int(ObjectKind::Codings, codings[1], CodingField::Code), b);
            EXPECT_EQ(Int(ObjectKind::Codings, codings[1], CodingField::StartChar), 4);
            EXPECT_EQ(Int(ObjectKind::Codings, codings[1], CodingField::FinishChar), 14);
        }
        ASSERT_FALSE(messages.texts.isEmpty());
        EXPECT_TRUE(messages.texts.last().startsWith(LoadString(211006) + QStringLiteral(": 1\n")));
    }
    EXPECT_EQ(db().GetRowCount(ObjectKind::DocumentGroups), 1);   // the group made once, then found
}

// A header starting with a dollar sign is a document variable, any other beyond the key columns is
// a code. The table also puts the name before the group, so the key columns have to be found by
// caption and not by position.
TEST_F(TableImportsTest, SegmentsTableWithDollarColumnSetsDocumentVariables)
{
    ASSERT_TRUE(TableImports(doc, chooser)
                    .ImportCodedSegmentsTable(QStringLiteral("Textname\tTextgroup\t$Age\tA\r\nD1\tG\t41\tx\r\n"
                                                             "D2\tG\t-3\ty\r\n"),
                                              false, false));
    // Only the dollar column is offered in the dialog, and without its sign; the code column A is
    // not a matter of choice there.
    ASSERT_EQ(chooser.seen.size(), 1);
    EXPECT_EQ(chooser.seen.at(0).name, u"Age");
    EXPECT_EQ(Variable(ObjectKind::Documents, QStringLiteral("Age")).Type, FieldType::Integer);
    EXPECT_EQ(Value(ObjectKind::Documents, FindDocument("G", "D1"), QStringLiteral("Age")), u"41");
    EXPECT_EQ(Value(ObjectKind::Documents, FindDocument("G", "D2"), QStringLiteral("Age")), u"-3");
    EXPECT_EQ(PlainText(FindDocument("G", "D1")), u"x\r");   // the variable is no segment
}

// A row for a document that has codings would destroy them, so the import asks first. The same
// table is run twice, answered No and then Yes, next to a second document that does not exist at
// first.
TEST_F(TableImportsTest, ExistingCodedDocumentIsReplacedOnlyAfterYes)
{
    const qint32 group = AddGroup(QStringLiteral("G"));
    const qint32 document = AddDocument(group, QStringLiteral("D"), RtfOf({QStringLiteral("old text")}));
    const qint32 old = AddCode(QStringLiteral("Old"));
    AddCoding(document, old, 0, 3);
    AllowInconsistentProject();   // the coding was written around the document's counters
    const QString table = QStringLiteral("Textgroup\tTextname\tA\r\nG\tD\tnew\r\nG\tFresh\tmore\r\n");

    // Answers are queued ahead because the import asks while it runs.
    messages.AddAnswers({MessageAnswer::No});
    // No concerns only the one document: the import still succeeds, makes Fresh and names G\D
    // among those left out.
    ASSERT_TRUE(TableImports(doc, chooser).ImportCodedSegmentsTable(table, false, false));
    EXPECT_EQ(PlainText(document), u"old text");
    EXPECT_EQ(Codings(document).size(), 1);
    EXPECT_TRUE(messages.texts.last().contains(LoadString(211009) + QStringLiteral(":\nG\\D")));
    EXPECT_NE(FindDocument("G", "Fresh"), 0);

    messages.AddAnswers({MessageAnswer::Yes});
    ASSERT_TRUE(TableImports(doc, chooser).ImportCodedSegmentsTable(table, false, false));
    EXPECT_EQ(PlainText(document), u"new\r");
    const QList<qint32> codings = Codings(document);
    ASSERT_EQ(codings.size(), 1);
    // The new coding belongs to the code of column A. One still pointing to Old would have
    // survived from the replaced text, with positions that no longer fit.
    EXPECT_NE(Int(ObjectKind::Codings, codings[0], CodingField::Code), old);
    // The key must stay the same, since other records refer to the document by it.
    EXPECT_EQ(FindDocument("G", "D"), document);   // replaced, not doubled
}

// The table mixes three kinds of trouble with one good row: a name that fits two documents, a row
// without a name and a code column that fits two codes. Each is left out and named, while Fresh is
// still imported.
TEST_F(TableImportsTest, SegmentsTableLeavesOutAndNamesTheRowsAndCodeColumnsOfSharedNames)
{
    const qint32 group = AddGroup(QStringLiteral("G"));
    const qint32 same1 = AddDocument(group, QStringLiteral("Same"), RtfOf({QStringLiteral("first")}));
    const qint32 same2 = AddDocument(group, QStringLiteral("same"), RtfOf({QStringLiteral("second")}));
    const qint32 top = AddCode(QStringLiteral("Top"));
    const qint32 twin1 = AddCode(QStringLiteral("Twin"), top);
    const qint32 twin2 = AddCode(QStringLiteral("twin"), top);
    // Taken before the import, so that the later count shows one new document and none made for
    // the ambiguous or the nameless row.
    const qint32 documentsBefore = db().GetRowCount(ObjectKind::Documents);
    ASSERT_TRUE(TableImports(doc, chooser)
                    .ImportCodedSegmentsTable(QStringLiteral("Textgroup\tTextname\t$Age\tA\tTop\\Twin\r\nG\tSame\t7\tnew\tx\r\n"
                                                             "G\t\t8\tstray\tx\r\nG\tFresh\t9\tmore\ttwice\r\n"),
                                              false, false));
    const qint32 fresh = FindDocument(QStringLiteral("G"), QStringLiteral("Fresh"));
    ASSERT_NE(fresh, 0);
    // An ambiguous code column loses its coding but not its text: "twice" stays as the second
    // paragraph. Dropping it would lose content the user had in the table.
    EXPECT_EQ(PlainText(fresh), u"more\rtwice\r");   // the column's cell is text, coded by A alone
    const QList<qint32> codings = Codings(fresh);
    ASSERT_EQ(codings.size(), 1);
    EXPECT_NE(Int(ObjectKind::Codings, codings[0], CodingField::Code), twin1);
    EXPECT_NE(Int(ObjectKind::Codings, codings[0], CodingField::Code), twin2);
    EXPECT_EQ(Value(ObjectKind::Documents, fresh, QStringLiteral("Age")), u"9");
    EXPECT_EQ(PlainText(same1), u"first");
    EXPECT_EQ(PlainText(same2), u"second");
    // The variables of a row that is left out must not be written either. A value of 7 on one of
    // the two would mean that the import had chosen between them.
    EXPECT_EQ(Value(ObjectKind::Documents, same1, QStringLiteral("Age")), QString());
    EXPECT_EQ(Value(ObjectKind::Documents, same2, QStringLiteral("Age")), QString());
    EXPECT_EQ(db().GetRowCount(ObjectKind::Documents), documentsBefore + 1);   // Fresh alone
    ASSERT_EQ(messages.texts.size(), 1);
    // One document imported, and each of the two other rows named.
    const QString& summary = messages.texts.last();
    EXPECT_TRUE(summary.startsWith(LoadString(211006) + QStringLiteral(": 1\n"))) << summary.toStdString();
    // Comparing the end of the message pins the blocks and their order: the row without a name,
    // the name shared by documents, then the code column shared by codes. Nothing may follow, and
    // each item appears under the heading that fits its reason.
    EXPECT_TRUE(summary.endsWith(LoadString(211009) + QStringLiteral(":\n") + LoadString(211040) +
                                 QStringLiteral("\n\n") + LoadString(211045) + QStringLiteral("\nG\\Same\n\n") +
                                 LoadString(211046) + QStringLiteral("\nTop\\Twin")))
        << summary.toStdString();
}

// The captions "Group" and "Name" are not the ones the import knows, so both key columns are
// missing and both are named. The table must be refused before code A or group G is made.
TEST_F(TableImportsTest, RefusedSegmentTableChangesNothing)
{
    doc.CloseDatabase();
    ASSERT_TRUE(frame.OpenCommand(path));
    // Taken after a close and an open, as in the refusal test for variables, so that only the
    // import could cause a difference.
    const QByteArray before = BytesOf(path);
    EXPECT_FALSE(TableImports(doc, chooser)
                     .ImportCodedSegmentsTable(QStringLiteral("Group\tName\tA\r\nG\tD\tfoo\r\n"), false, false));
    EXPECT_TRUE(messages.texts.last().contains(LoadString(57835)));
    EXPECT_TRUE(messages.texts.last().contains(LoadString(57836)));
    EXPECT_EQ(db().GetRowCount(ObjectKind::Codes), 0);
    doc.CloseDatabase();
    EXPECT_EQ(BytesOf(path), before);
    ASSERT_TRUE(frame.OpenCommand(path));
}

// ---------------------------------------------------------------- code lists

TEST_F(TableImportsTest, CodeListMakesCodesWithTheirMemos)
{
    // Packs the tolerances into one table: captions with blanks and in other letter case, a quoted
    // memo, a column too many, a row with no memo cell, and blank rows, one of them holding only
    // spaces. Rows end with CR LF, so the single line feed in the last row belongs to D's memo.
    QString table = QStringLiteral(" code \tMEMO\tOther\r\nA\\B\t\"hi\"\textra\tbeyond\r\nC\r\n\r\n  \r\nD\tsecond\nline");
    bool ok = false;
    const QString report = TableImports(doc, chooser).ImportCodeListText(table, &ok);
    EXPECT_TRUE(ok) << report.toStdString();
    // The table is passed by reference and the import removes the header line from the caller's
    // string, so the same variable cannot simply be imported again.
    EXPECT_FALSE(table.startsWith(u" code"));   // the header is taken off
    const qint32 b = doc.AddCodeByPath(0, QStringLiteral("A\\B"), false);
    const qint32 c = doc.AddCodeByPath(0, QStringLiteral("C"), false);
    const qint32 d = doc.AddCodeByPath(0, QStringLiteral("D"), false);
    ASSERT_TRUE(b && c && d);
    // Three rows make four codes, because the path A\B also creates its parent A.
    EXPECT_EQ(db().GetRowCount(ObjectKind::Codes), 4);
    EXPECT_EQ(CodeMemoText(b), u"hi");
    EXPECT_EQ(CodeMemoText(c), QString());
    EXPECT_EQ(CodeMemoText(d), u"second\nline");
    // The numbers are rows read, codes made, memos written and rows left out. Blank rows are not
    // counted, and C without a memo leaves two memos.
    EXPECT_EQ(report, LoadString(211027).arg(3).arg(4).arg(2).arg(0));
}

TEST_F(TableImportsTest, CodeListNamesTheRowsItLeftOutAndFailsWholeOnARefusedWrite)
{
    // A path with an empty part, in the middle or at the start, names no usable code. The row is
    // left out as a whole: the count of one code further down shows that not even the A of the
    // first row was made, and its memo is not written.
    QString table = QStringLiteral("Code\tMemo\r\nA\\\\B\tlost?\r\nC\r\n\\D\r\n");
    bool ok = false;
    const QString report = TableImports(doc, chooser).ImportCodeListText(table, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(report, LoadString(211027).arg(3).arg(1).arg(0).arg(2) + QStringLiteral("\n\n") + LoadString(211041) +
                          QStringLiteral("\n-> A\\\\B\n-> \\D"));
    EXPECT_EQ(db().GetRowCount(ObjectKind::Codes), 1);

    // A whole path the file refuses to store fails the import rather than
    // counting as a row without a usable code.
    doc.CloseDatabase();
    // The trigger makes SQLite refuse a code named E, a real write failure in the middle of an
    // import. It is added while the project is closed, so the program finds it there at the next
    // open.
    ASSERT_TRUE(ExecOnFile(path, {QStringLiteral("CREATE TRIGGER [refuse] BEFORE INSERT ON [Codewords] "
                                                 "WHEN NEW.[Name]='E' BEGIN SELECT RAISE(ABORT, 'refused'); END;")}));
    ASSERT_TRUE(frame.OpenCommand(path));
    doc.CloseDatabase();
    // Taken again after the trigger was added and the project opened and closed once, so the bytes
    // include both.
    const QByteArray before = BytesOf(path);
    ASSERT_TRUE(frame.OpenCommand(path));
    // F comes first and could be stored; E is then refused. The count staying at one and the
    // unchanged file show that F was taken back with it.
    table = QStringLiteral("Code\tMemo\r\nF\r\nE\r\n");
    // Only the beginning is compared, because the text shown to the user need not match the
    // template beyond it.
    EXPECT_EQ(TableImports(doc, chooser).ImportCodeListText(table, &ok).left(20), LoadString(211021).left(20));
    EXPECT_FALSE(ok);
    EXPECT_EQ(db().GetRowCount(ObjectKind::Codes), 1);
    doc.CloseDatabase();
    EXPECT_EQ(BytesOf(path), before);
    ASSERT_TRUE(frame.OpenCommand(path));
}

TEST_F(TableImportsTest, CodeListCountsEveryRowAndWritesNoMemoToSiblingsOfOneName)
{
    const qint32 top = AddCode(QStringLiteral("Top"));
    const qint32 twin1 = AddCode(QStringLiteral("Twin"), top);
    const qint32 twin2 = AddCode(QStringLiteral("twin"), top);
    // The rows are an ambiguous code, a memo without a code, a path whose middle part is
    // ambiguous, and one good row. Sub is not created under either twin, since the import cannot
    // know which one was meant.
    QString table = QStringLiteral("Code\tMemo\r\nTop\\TWIN\twhich one?\r\n\tno code for me\r\nTop\\Twin\\Sub\tbelow which?\r\n"
                                   "Top\tkept\r\n");
    bool ok = false;
    const QString report = TableImports(doc, chooser).ImportCodeListText(table, &ok);
    EXPECT_TRUE(ok);
    // Four rows read, three of them named: none made a code or wrote a memo.
    EXPECT_EQ(report, LoadString(211027).arg(4).arg(0).arg(1).arg(3) + QStringLiteral("\n\n") + LoadString(211041) +
                          QStringLiteral("\n-> ") + LoadString(211040) + QStringLiteral("\n\n") + LoadString(211038) +
                          QStringLiteral("\n-> Top\\TWIN\n-> Top\\Twin\\Sub"));
    EXPECT_EQ(CodeMemoText(twin1), QString());
    EXPECT_EQ(CodeMemoText(twin2), QString());
    EXPECT_EQ(CodeMemoText(top), u"kept");
    // Still the three codes the test added. Top\Twin\Sub would have been a fourth.
    EXPECT_EQ(db().GetRowCount(ObjectKind::Codes), 3);
}

TEST_F(TableImportsTest, ImportedCodesGoBehindThoseThereAndOpenAgainThere)
{
    // Y was made last and so stands first; the imported ones follow Z in
    // the order of the lines, in the tree and at the next open.
    CodeRecord record;
    record.name = QStringLiteral("Z");
    // Z is made before Y, and a new code goes to the front, so the order beforehand is Y, Z.
    // Imported codes must not follow that rule, or a list would arrive upside down.
    const qint32 z = doc.NewCode(record);
    record.name = QStringLiteral("Y");
    const qint32 y = doc.NewCode(record);
    ASSERT_TRUE(z && y);
    QString table = QStringLiteral("Code\tMemo\r\nA\\B\r\nC\r\n");
    bool ok = false;
    // Empties the call log, so that what is taken after the import holds no calls from making Z
    // and Y.
    log.Take();
    TableImports(doc, chooser).ImportCodeListText(table, &ok);
    ASSERT_TRUE(ok);
    const qint32 a = doc.AddCodeByPath(0, QStringLiteral("A"), false);
    const qint32 c = doc.AddCodeByPath(0, QStringLiteral("C"), false);
    ASSERT_TRUE(a && c);
    const std::vector<std::string> imported = log.Take();
    // Looks for one exact call among those logged. On failure it gives all the logged calls as its
    // message, so the order that was really announced can be read from the test output.
    const auto announced = [](const std::vector<std::string>& calls, const std::string& call) {
        std::string shown;
        for (const std::string& one : calls)
            shown += one + '\n';
        return std::find(calls.cbegin(), calls.cend(), call) != calls.cend() ? ::testing::AssertionSuccess()
                                                                                : ::testing::AssertionFailure() << shown;
    };
    // The import rebuilds the trees from what it stored.
    const std::string order = std::to_string(y) + ',' + std::to_string(z) + ',' + std::to_string(a) + ',' +
                              std::to_string(c);
    // Only the top level is announced here: Y, Z, then A and C in line order. B is a child of A
    // and does not appear in this list.
    EXPECT_TRUE(announced(imported, "pane.OnObjectsAdded(8,[" + order + "],7,0)"));

    Reopen();
    // The log was emptied after the import, so this call can only come from reopening. It shows
    // that the order was stored in the file and not just held by the panes.
    EXPECT_TRUE(announced(log.Take(), "pane.OnObjectsAdded(8,[" + order + "],7,0)"));
}

TEST_F(TableImportsTest, CodeListWithoutItsColumnsImportsNothing)
{
    QString table = QStringLiteral("Name\tMemo\r\nA\tx\r\n");
    // Starts as true so that the check below proves the import sets it to false, rather than
    // finding it untouched.
    bool ok = true;
    EXPECT_EQ(TableImports(doc, chooser).ImportCodeListText(table, &ok), LoadString(211028));
    EXPECT_FALSE(ok);
    EXPECT_EQ(db().GetRowCount(ObjectKind::Codes), 0);
}

// The list replaces the current activation instead of adding to it: a code activated beforehand
// and not listed must be off afterwards. A parent is not activated on account of its child.
TEST_F(TableImportsTest, ActivationListActivatesExactlyTheListedCodes)
{
    const qint32 a = AddCode(QStringLiteral("A"));
    const qint32 b = AddCode(QStringLiteral("B"), a);
    const qint32 c = AddCode(QStringLiteral("C"));
    const qint32 other = AddCode(QStringLiteral("Other"));
    const qint32 twin1 = AddCode(QStringLiteral("Twin"), a);
    const qint32 twin2 = AddCode(QStringLiteral("twin"), a);
    doc.GetActivation().SetItemActivation(ObjectKind::Codes, other, true, ActivationOption::None);
    const QString list = dir.file(QStringLiteral("codes.act"));
    // Five lines, one of them blank: A\B and C are found, No\Such is unknown and A\TWIN fits two
    // codes. Four lines are therefore counted and two codes activated.
    const QByteArray bytes("A\\B\r\nNo\\Such\r\n\r\nA\\TWIN\r\nC");   // no line end after the last code
    ASSERT_TRUE(WriteBytes(list, bytes));
    CKorDoc::ListActivation outcome;
    ASSERT_TRUE(doc.ActivateCodesFromList(list, &outcome));
    EXPECT_EQ(outcome.lines, 4);   // the blank line is none
    EXPECT_EQ(outcome.unknown, QStringList{QStringLiteral("No\\Such")});
    EXPECT_EQ(outcome.several, QStringList{QStringLiteral("A\\TWIN")});
    EXPECT_FALSE(doc.GetActivation().IsCodeActivated(a));
    EXPECT_TRUE(doc.GetActivation().IsCodeActivated(b));
    EXPECT_TRUE(doc.GetActivation().IsCodeActivated(c));
    EXPECT_FALSE(doc.GetActivation().IsCodeActivated(other));
    EXPECT_FALSE(doc.GetActivation().IsCodeActivated(twin1));   // which one was meant is not known
    EXPECT_FALSE(doc.GetActivation().IsCodeActivated(twin2));
    // The total catches what the single checks would miss, such as an activation of some further
    // code.
    EXPECT_EQ(doc.GetActivation().Count(ObjectKind::Codes), 2);
    EXPECT_EQ(BytesOf(list), bytes);

    // The outcome argument may be left out. This list fails before the activation is cleared, so
    // the codes from the previous list stay active.
    EXPECT_FALSE(doc.ActivateCodesFromList(dir.file(QStringLiteral("none.act"))));
    EXPECT_TRUE(doc.GetActivation().IsCodeActivated(b));   // a list that cannot be read changes nothing
    EXPECT_FALSE(doc.ActivateCodesFromList(QString()));
}

// ---------------------------------------------------------------- readers

TEST_F(TableImportsTest, TextFilesAreReadByTheirMarkOrTheirBytes)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QString text;
    };
    // One text in three encodings; since all three cases expect the same string, only the decoding
    // differs.
    const QString umlaut = QStringLiteral("Textname\tÄ\r\nD\tü");
    QByteArray utf16("\xFF\xFE", 2);
    // Appends the string's raw 16-bit units after the two mark bytes. The length is counted in
    // bytes, hence twice the number of units.
    utf16.append(reinterpret_cast<const char*>(umlaut.utf16()), umlaut.size() * 2);
    // The second and third files carry no mark. The single bytes for the umlauts in the third do
    // not form valid UTF-8, which is what lets the reader tell it from the second and fall back to
    // the ANSI reading.
    const Case cases[] = {
        {"utf16.txt", utf16, umlaut},
        {"utf8.txt", umlaut.toUtf8(), umlaut},
        {"ansi.csv", QByteArray("Textname\t\xC4\r\nD\t\xFC"), umlaut},
    };
    for (const Case& c : cases) {
        const QString file = dir.file(QString::fromLatin1(c.name));
        ASSERT_TRUE(WriteBytes(file, c.bytes));
        QString text;
        ASSERT_TRUE(tableimport::ReadImportFile(file, text)) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
        EXPECT_EQ(BytesOf(file), c.bytes) << c.name;
    }
}

// Sheet cells have types and the import table is text, so each kind must be written in a form that
// the import reads back as the same value.
TEST_F(TableImportsTest, SheetReaderWritesNumbersWholeAndDatesAsDates)
{
    const QString file = dir.file(QStringLiteral("cells.xlsx"));
    CWorkbook book;
    ASSERT_TRUE(book.Create(file));
    WorkbookCellFormat dateFormat;
    dateFormat.numberFormat = QStringLiteral("yyyy-mm-dd");
    const int date = book.AddFormat(dateFormat);
    CWorkbookSheet* sheet = book.AddSheet(QStringLiteral("S"));
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->WriteString(0, 0, QStringLiteral("Textname")) && sheet->WriteString(0, 1, QStringLiteral("N")));
    // The row reaches further right than the header. The large number would show up if the reader
    // switched to an exponent or cut it to 32 bits.
    ASSERT_TRUE(sheet->WriteNumber(1, 0, 3.0) && sheet->WriteNumber(1, 1, 2.5) && sheet->WriteNumber(1, 2, 1099511627776.0));
    // A date in a sheet is a day count that only its number format marks as a date. Without the
    // format index this cell would have to be read as a plain number.
    ASSERT_TRUE(sheet->WriteNumber(1, 3, OleDaysFromDateTime(QDate(2024, 3, 1), QTime(0, 0)), date));
    ASSERT_TRUE(sheet->WriteString(1, 4, QStringLiteral("a\r\nb")) && sheet->WriteNumber(1, 5, 0.1));
    ASSERT_TRUE(book.Save(file));

    const QByteArray before = BytesOf(file);
    // The reader appends to the string it is given, so the text starts with a marker that the next
    // lines skip by its five characters.
    QString text = QStringLiteral("kept:");
    ASSERT_TRUE(tableimport::ReadExcelSheetText(file, text));
    const QStringList lines = text.mid(5).split(QStringLiteral("\r\n"));
    // Header, data row and the empty piece after the closing line end.
    ASSERT_EQ(lines.size(), 3);
    // Short rows are filled up with tabs to the width of the used area, here six cells, so that a
    // cell's position is its column in every line.
    EXPECT_EQ(lines.at(0), u"Textname\tN\t\t\t\t");
    const QStringList cells = lines.at(1).split(u'\t');
    ASSERT_EQ(cells.size(), 6);
    EXPECT_EQ(cells.at(0), u"3");
    EXPECT_EQ(cells.at(1), u"2.5");
    EXPECT_EQ(cells.at(2), u"1099511627776");
    double days = 0;
    // The cell is compared as a parsed date, so the test does not fix the form in which the reader
    // writes it.
    EXPECT_TRUE(ParseDateText(cells.at(3), days)) << cells.at(3).toStdString();
    EXPECT_EQ(days, OleDaysFromDateTime(QDate(2024, 3, 1), QTime(0, 0)));
    // A line break inside a cell loses its CR. CR LF ends a table row, and an unchanged break
    // would split the record in two.
    EXPECT_EQ(cells.at(4), u"a\nb");
    EXPECT_EQ(cells.at(5), u"0.1");
    EXPECT_EQ(BytesOf(file), before);
}

TEST_F(TableImportsTest, SheetReaderRefusesWhatIsNoWorkbook)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The first file is plain text under a workbook's name. The other two follow a few leading
    // bytes with filler. Those go in with explicit lengths, so their size does not depend on how a
    // literal ends.
    const Case cases[] = {
        {"text.xlsx", "Textname\tA\r\n"},
        {"broken.xlsx", QByteArray("PK\x03\x04", 4) + QByteArray(40, 'x')},
        {"broken.xls", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(30, '\0')},
    };
    for (const Case& c : cases) {
        const QString file = dir.file(QString::fromLatin1(c.name));
        ASSERT_TRUE(WriteBytes(file, c.bytes));
        // The preset text must survive, which shows that a failed read hands back neither partial
        // content nor an empty table.
        QString text = QStringLiteral("unchanged");
        QString error;
        EXPECT_FALSE(tableimport::ReadImportFile(file, text, &error)) << c.name;
        EXPECT_EQ(text, u"unchanged") << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        EXPECT_EQ(BytesOf(file), c.bytes) << c.name;
    }
    QString text;
    EXPECT_FALSE(tableimport::ReadImportFile(dir.file(QStringLiteral("missing.xls")), text));
}

TEST_F(TableImportsTest, SheetTextIsTheUsedAreaAndAFarCellIsRefusedBeforeAnyText)
{
    // A table below blank rows and right of a blank column: its used area
    // is written, every cell in its place.
    const QString file = dir.file(QStringLiteral("below.xlsx"));
    {
        // The writer lives in a block of its own, so it is gone before the file is read.
        CWorkbook book;
        ASSERT_TRUE(book.Create(file));
        CWorkbookSheet* sheet = book.AddSheet(QStringLiteral("S"));
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(sheet->WriteString(2, 1, QStringLiteral("Textgroup")) && sheet->WriteString(2, 2, QStringLiteral("Textname")) &&
                    sheet->WriteString(2, 3, QStringLiteral("Score")));
        ASSERT_TRUE(sheet->WriteString(3, 1, QStringLiteral("G")) && sheet->WriteString(3, 2, QStringLiteral("D1")) &&
                    sheet->WriteNumber(3, 3, 7));
        ASSERT_TRUE(sheet->WriteString(4, 2, QStringLiteral("D2")));
        ASSERT_TRUE(book.Save(file));
    }
    QString text;
    ASSERT_TRUE(tableimport::ReadExcelSheetText(file, text));
    // The two blank rows on top and the blank first column are not written, so the header is the
    // first line, as the import needs it. Inside the area empty cells keep their tabs: D2 has no
    // group and no score but stays in the name column.
    EXPECT_EQ(text, QStringLiteral("Textgroup\tTextname\tScore\r\nG\tD1\t7\r\n\tD2\t\r\n"));
    const qint32 d1 = AddDocument(AddGroup(QStringLiteral("G")), QStringLiteral("D1"));
    ASSERT_TRUE(TableImports(doc, chooser).ImportVariablesTable(file, text, false, false, 0));
    EXPECT_EQ(Value(ObjectKind::Documents, d1, "Score"), QStringLiteral("7"));

    // The only cell at the sheet's far corner is a used area of one cell.
    const auto writeBook = [](const QString& path, bool withFirst) {
        CWorkbook book;
        // Any failing step gives false: a book that cannot be created leaves the sheet null, and
        // the chain below stops there.
        CWorkbookSheet* sheet = book.Create(path) ? book.AddSheet(QStringLiteral("S")) : nullptr;
        return sheet && (!withFirst || sheet->WriteString(0, 0, QStringLiteral("a"))) &&
               sheet->WriteString(1048575, 16383, QStringLiteral("x")) && book.Save(path);
    };
    const QString lone = dir.file(QStringLiteral("lone.xlsx"));
    ASSERT_TRUE(writeBook(lone, false));
    // Cleared because the reader appends, and `text` still holds the previous table.
    text.clear();
    ASSERT_TRUE(tableimport::ReadExcelSheetText(lone, text));
    EXPECT_EQ(text, QStringLiteral("x\r\n"));

    // A1 and the far corner: refused with the reason before a line of text
    // is built, the file as it was.
    const QString far = dir.file(QStringLiteral("far.xlsx"));
    // With A1 filled too, the used area spans 1048576 rows by 16384 columns, about 17 billion
    // cells for two values. Building that as text would exhaust memory, so the size has to be
    // checked first.
    ASSERT_TRUE(writeBook(far, true));
    const QByteArray before = BytesOf(far);
    QString kept = QStringLiteral("kept");
    QString error;
    EXPECT_FALSE(tableimport::ReadImportFile(far, kept, &error));
    EXPECT_EQ(kept, u"kept");
    // The message names the row count, which is one more than the zero-based row index 1048575
    // written above.
    EXPECT_TRUE(error.contains(QStringLiteral("1048576"))) << error.toStdString();
    EXPECT_EQ(BytesOf(far), before);
}

TEST_F(TableImportsTest, BinaryWorkbookIsReadLikeAnXmlOne)
{
    // This test needs LibreOffice for the binary format and is skipped, not failed, where its
    // program is not on the search path.
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    const QString file = dir.file(QStringLiteral("cells.xls"));
    CWorkbook book;
    ASSERT_TRUE(book.Create(file));
    CWorkbookSheet* sheet = book.AddSheet(QStringLiteral("S"));
    ASSERT_TRUE(sheet->WriteString(0, 0, QStringLiteral("Textname")) && sheet->WriteNumber(0, 1, 3.0) &&
                sheet->WriteNumber(0, 2, 2.5) && sheet->WriteString(0, 3, QStringLiteral("a\r\nb")));
    QString saved;
    // Save reports the file it really wrote, and that name is read back instead of the one asked
    // for.
    ASSERT_TRUE(book.Save(file, &saved));
    QString text;
    ASSERT_TRUE(tableimport::ReadImportFile(saved, text));
    EXPECT_EQ(text, QStringLiteral("Textname\t3\t2.5\ta\nb\r\n"));
}

// ---------------------------------------------------------------- workbooks read back

TEST_F(TableImportsTest, VariablesWorkbookReadsBackAsAnImportTable)
{
    g_program.DocumentsFolder = dir.path();
    // The exported headers follow this option. With English names on they are the captions the
    // test looks for, whatever language the program runs in. The option is global and is switched
    // back right after the export.
    g_qdaOptions.SetValueText(QdaOption::EnglishColumnNames, QStringLiteral("1"));
    const qint32 group = AddGroup(QStringLiteral("G"));
    const qint32 d1 = AddDocument(group, QStringLiteral("D1"));
    AddDocument(group, QStringLiteral("D2"));
    AddDocument(group, QStringLiteral("D3"));
    ASSERT_TRUE(TableImports(doc, chooser)
                    .ImportVariablesTable(QString(),
                                          QStringLiteral("Textgroup\tTextname\tBorn\tScore\r\nG\tD1\t2024-03-01\t2.25\r\n"
                                                         "G\tD2\t\t0.1\r\nG\tD3\t\t1234567.891\r\n"),
                                          false, false, 0));
    QString file = dir.file(QStringLiteral("vars.xlsx"));
    ASSERT_TRUE(projectworkbooks::ExportDocumentVariables(doc, file, QStringLiteral("Documents"), false));
    g_qdaOptions.SetValueText(QdaOption::EnglishColumnNames, QStringLiteral("0"));
    QString text;
    ASSERT_TRUE(tableimport::ReadExcelSheetText(file, text));
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    const QStringList header = lines.at(0).split(u'\t');
    EXPECT_TRUE(header.contains(QStringLiteral("Textgroup")));
    EXPECT_TRUE(header.contains(QStringLiteral("Textname")));
    const QStringList cells = lines.at(1).split(u'\t');
    // Columns are found by caption, since the export may hold others besides those imported here.
    // QStringList::value gives an empty string for an index that is not there, so a missing column
    // fails the comparison instead of reading out of range.
    EXPECT_EQ(cells.value(header.indexOf(QStringLiteral("Textname"))), u"D1");
    EXPECT_EQ(cells.value(header.indexOf(QStringLiteral("Score"))), u"2.25");
    // Every digit a real holds, and no more than read back the same value.
    QHash<QString, QString> scores;
    // The piece after the last line end is also run through and stored under an empty name, which
    // disturbs no lookup below.
    for (const QString& line : lines.mid(1)) {
        const QStringList row = line.split(u'\t');
        scores.insert(row.value(header.indexOf(QStringLiteral("Textname"))),
                      row.value(header.indexOf(QStringLiteral("Score"))));
    }
    // 0.1 has no exact binary form, so writing too many digits would show a long tail. D3 checks
    // the other side, that a value with ten digits is not rounded.
    EXPECT_EQ(scores.value(QStringLiteral("D2")), u"0.1");
    EXPECT_EQ(scores.value(QStringLiteral("D3")), u"1234567.891");
    double days = 0;
    ASSERT_TRUE(ParseDateText(cells.value(header.indexOf(QStringLiteral("Born"))), days));
    EXPECT_EQ(days, OleDaysFromDateTime(QDate(2024, 3, 1), QTime(0, 0)));

    // The sheet goes back in as it came out.
    ASSERT_TRUE(TableImports(doc, chooser).ImportVariablesTable(file, text, false, false, 0));
    EXPECT_EQ(Value(ObjectKind::Documents, d1, QStringLiteral("Score")), Value(ObjectKind::Documents, d1, "Score"));
}

// A missing date was exported as day 0 ("30 Dec 1899"), which a table
// read back took for a date. An empty cell is stored as no date, and a
// date never set (day 0) is written as an empty cell too, as the project
// XML writes it.
TEST_F(TableImportsTest, MissingDatesLeaveAsEmptyCellsAndComeBackMissing)
{
    g_program.DocumentsFolder = dir.path();
    g_qdaOptions.SetValueText(QdaOption::EnglishColumnNames, QStringLiteral("1"));
    const qint32 group = AddGroup(QStringLiteral("G"));
    const qint32 set = AddDocument(group, QStringLiteral("Set"));
    const qint32 empty = AddDocument(group, QStringLiteral("Empty"));
    // Never named in the table, so it tests the document that has the variable but was never given
    // a value, as against Empty, whose cell was blank.
    const qint32 absent = AddDocument(group, QStringLiteral("Absent"));
    ASSERT_TRUE(TableImports(doc, chooser)
                    .ImportVariablesTable(QString(),
                                          QStringLiteral("Textgroup\tTextname\tBorn\r\nG\tSet\t2024-03-01\r\nG\tEmpty\t\r\n"),
                                          false, false, 0));
    const qint32 born = Variable(ObjectKind::Documents, QStringLiteral("Born")).ID;
    const auto dateOf = [&](qint32 document) {
        RowBuffer row;
        FieldValue value;
        // EXPECT and not ASSERT, because the fatal form returns without a value and cannot be used
        // in a function that returns one.
        EXPECT_TRUE(db().ReadRow(ObjectKind::Documents, document, row, false) && row.GetFieldValue(born, value));
        return value.GetDate();
    };
    EXPECT_FALSE(dateOf(empty).IsValid());   // no value, not day 0

    // The exports, read back as the import reads them: a workbook and tab text.
    QStringList exported;
    // Stops the test if the helper failed; otherwise the loop would run over an empty list and
    // pass without checking anything.
    ASSERT_NO_FATAL_FAILURE(ExportVariables(exported));
    for (const QString& text : std::as_const(exported)) {
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        const QStringList header = lines.at(0).split(u'\t');
        QHash<QString, QString> cells;
        for (const QString& line : lines.mid(1)) {
            const QStringList row = line.split(u'\t');
            cells.insert(row.value(header.indexOf(QStringLiteral("Textname"))),
                         row.value(header.indexOf(QStringLiteral("Born"))));
        }
        EXPECT_FALSE(cells.value(QStringLiteral("Set")).isEmpty()) << text.toStdString();
        // The fallback "?" separates a document missing from the export, which gives "?", from one
        // whose cell is empty, which gives the empty string expected here.
        EXPECT_EQ(cells.value(QStringLiteral("Empty"), QStringLiteral("?")), QString()) << text.toStdString();
        EXPECT_EQ(cells.value(QStringLiteral("Absent"), QStringLiteral("?")), QString()) << text.toStdString();

        // Back in, the missing dates stay missing.
        ASSERT_TRUE(TableImports(doc, chooser).ImportVariablesTable(QString(), text, false, false, 0))
            << messages.texts.join(u'\n').toStdString();
        // Each exported text is imported over the values already there, so the date has to come
        // back as the same day whether it went through the workbook or the tab text.
        EXPECT_EQ(FormatStorageDate(dateOf(set)), QStringLiteral("2024-03-01T00:00:00"));
        EXPECT_TRUE(IsMissingDate(dateOf(empty)));
        EXPECT_TRUE(IsMissingDate(dateOf(absent)));
    }
    g_qdaOptions.SetValueText(QdaOption::EnglishColumnNames, QStringLiteral("0"));
}

// An empty number cell was stored as 0 and every export wrote 0 for it, as
// for documents that never had the variable. A number or date without a
// value is stored as none, leaves as an empty cell in the workbook and the
// tab text and comes back as none; a 0 stays 0. A workbook's date cell
// and an ISO date are read as the dates they are.
TEST_F(TableImportsTest, MissingNumbersAndDatesLeaveAsEmptyCellsAndComeBackMissing)
{
    g_program.DocumentsFolder = dir.path();
    g_qdaOptions.SetValueText(QdaOption::EnglishColumnNames, QStringLiteral("1"));
    // The guard switches the option back even if an ASSERT ends the test early, so later tests do
    // not run with English column names.
    const auto german = qScopeGuard([] { g_qdaOptions.SetValueText(QdaOption::EnglishColumnNames, QStringLiteral("0")); });
    const qint32 group = AddGroup(QStringLiteral("G"));
    // The order matters twice: rows 1 to 3 of the sheet take their names from here, leaving Absent
    // off the sheet, and `wanted` below lists its texts in the same order.
    const QStringList names = {QStringLiteral("Full"), QStringLiteral("Empty"), QStringLiteral("Zero"),
                               QStringLiteral("Absent")};
    QList<qint32> documents;
    for (const QString& name : names)
        documents.append(AddDocument(group, name));

    // The source: a workbook with a real date cell, an ISO date and empty cells.
    const QString source = dir.file(QStringLiteral("source.xlsx"));
    {
        CWorkbook book;
        ASSERT_TRUE(book.Create(source));
        WorkbookCellFormat dateFormat;
        dateFormat.numberFormat = QStringLiteral("dd.mm.yyyy");
        const int date = book.AddFormat(dateFormat);
        CWorkbookSheet* sheet = book.AddSheet(QStringLiteral("S"));
        ASSERT_NE(sheet, nullptr);
        const QStringList header = {QStringLiteral("Textgroup"), QStringLiteral("Textname"), QStringLiteral("Count"),
                                    QStringLiteral("Score"), QStringLiteral("Born")};
        for (int c = 0; c < header.size(); ++c)
            ASSERT_TRUE(sheet->WriteString(0, c, header.at(c)));
        for (int r = 1; r <= 3; ++r)
            ASSERT_TRUE(sheet->WriteString(r, 0, QStringLiteral("G")) && sheet->WriteString(r, 1, names.at(r - 1)));
        // Full gets all three values; 45363 with the date format is 12 March 2024. The next row,
        // Empty, has only a date, written as ISO text, and Zero has two real zeros and no date.
        // The Born column thus mixes a date cell and a text and must still be taken for dates.
        ASSERT_TRUE(sheet->WriteNumber(1, 2, 5) && sheet->WriteNumber(1, 3, 2.5) && sheet->WriteNumber(1, 4, 45363, date));
        ASSERT_TRUE(sheet->WriteString(2, 4, QStringLiteral("2024-03-13")));
        ASSERT_TRUE(sheet->WriteNumber(3, 2, 0) && sheet->WriteNumber(3, 3, 0));
        ASSERT_TRUE(book.Save(source));
    }
    QString text;
    ASSERT_TRUE(tableimport::ReadExcelSheetText(source, text));
    ASSERT_TRUE(TableImports(doc, chooser).ImportVariablesTable(source, text, false, false, 0))
        << messages.texts.join(u'\n').toStdString();
    // Empty cells do not spoil the guess: Count holds 5, nothing and 0 and is still Integer.
    EXPECT_EQ(Variable(ObjectKind::Documents, QStringLiteral("Count")).Type, FieldType::Integer);
    EXPECT_EQ(Variable(ObjectKind::Documents, QStringLiteral("Score")).Type, FieldType::Real);
    EXPECT_EQ(Variable(ObjectKind::Documents, QStringLiteral("Born")).Type, FieldType::DateTime);

    // What each document holds: its values' texts, "-" for none.
    const auto stored = [&] {
        QStringList rows;
        for (const qint32 document : std::as_const(documents)) {
            QStringList values;
            RowBuffer row;
            EXPECT_TRUE(db().ReadRow(ObjectKind::Documents, document, row, false));
            for (const char* name : {"Count", "Score", "Born"}) {
                FieldValue value;
                EXPECT_TRUE(row.GetFieldValue(Variable(ObjectKind::Documents, QString::fromLatin1(name)).ID, value));
                // Missing is asked first, because a missing number formatted like any other could
                // not be told from 0, and that difference is the point of the test.
                values.append(value.IsMissing() ? QStringLiteral("-")
                              : value.Type == FieldType::DateTime ? FormatStorageDate(value.GetDate()).left(10)
                                                                  : value.ExportText());
            }
            rows.append(values.join(u' '));
        }
        return rows;
    };
    // Full, Empty, Zero, Absent in turn. "0 0 -" and "- - -" are the pair that must never become
    // alike.
    const QStringList wanted = {QStringLiteral("5 2.5 2024-03-12"), QStringLiteral("- - 2024-03-13"),
                                QStringLiteral("0 0 -"), QStringLiteral("- - -")};
    EXPECT_EQ(stored(), wanted);

    // Out as a workbook and as tab text, read back as the import reads them.
    QStringList texts;
    ASSERT_NO_FATAL_FAILURE(ExportVariables(texts));
    for (const QString& exported : std::as_const(texts)) {
        SCOPED_TRACE(exported.toStdString());
        const QStringList lines = exported.split(QStringLiteral("\r\n"));
        const QStringList header = lines.at(0).split(u'\t');
        QHash<QString, QStringList> cells;
        for (const QString& line : lines.mid(1)) {
            const QStringList row = line.split(u'\t');
            // Collects the three cells of each document in a fixed order, wherever the export put
            // the columns. "?" marks a cell that is not there at all, as opposed to one that is
            // empty.
            for (const char* name : {"Count", "Score", "Born"})
                cells[row.value(header.indexOf(QStringLiteral("Textname")))].append(
                    row.value(header.indexOf(QString::fromLatin1(name)), QStringLiteral("?")));
        }
        // Only the two numbers are compared for Full and Empty, since the form of an exported date
        // is not fixed here. Their dates are checked after the import below, by value.
        EXPECT_EQ(cells.value(QStringLiteral("Full")).mid(0, 2), QStringList({QStringLiteral("5"), QStringLiteral("2.5")}));
        EXPECT_EQ(cells.value(QStringLiteral("Empty")).mid(0, 2), QStringList({QString(), QString()}));
        EXPECT_EQ(cells.value(QStringLiteral("Zero")), QStringList({QStringLiteral("0"), QStringLiteral("0"), QString()}));
        EXPECT_EQ(cells.value(QStringLiteral("Absent")), QStringList({QString(), QString(), QString()}));

        // Back in, over values that are all set, each document holds what it held.
        ASSERT_TRUE(TableImports(doc, chooser)
                        .ImportVariablesTable(QString(),
                                              QStringLiteral("Textgroup\tTextname\tCount\tScore\tBorn\r\n"
                                                             "G\tEmpty\t9\t9.5\t2000-01-01\r\nG\tZero\t9\t9.5\t2000-01-01\r\n"
                                                             "G\tAbsent\t9\t9.5\t2000-01-01\r\n"),
                                              false, false, 0));
        // The import before this one gave Empty, Zero and Absent a value in each column. The empty
        // cells of the export must now clear them; if blanks were merely skipped, the 9s would
        // remain and the next check would fail.
        ASSERT_TRUE(TableImports(doc, chooser).ImportVariablesTable(QString(), exported, false, false, 0))
            << messages.texts.join(u'\n').toStdString();
        EXPECT_EQ(stored(), wanted);
    }

    // Code variables the same: an empty cell and a code not in the table hold none.
    const qint32 a = AddCode(QStringLiteral("A"));
    const qint32 b = AddCode(QStringLiteral("B"));
    const qint32 c = AddCode(QStringLiteral("C"));
    ASSERT_TRUE(TableImports(doc, chooser)
                    .ImportVariablesTable(QString(), QStringLiteral("Code\tLevel\r\nA\t\r\nB\t3\r\n"), false, true, 0));
    const qint32 level = Variable(ObjectKind::Codes, QStringLiteral("Level")).ID;
    // Naming the pair type on the first element lets the compiler deduce the list, so the others
    // can be bare braces. A has an empty cell and C no row at all; both must hold no value, not 0.
    for (const auto& [code, shown] : {std::pair{a, QString()}, {b, QStringLiteral("3")}, {c, QString()}}) {
        RowBuffer row;
        FieldValue value;
        ASSERT_TRUE(db().ReadRow(ObjectKind::Codes, code, row, false) && row.GetFieldValue(level, value));
        EXPECT_EQ(value.IsMissing(), shown.isEmpty()) << code;
        EXPECT_EQ(value.Format(), shown) << code;
    }
}

TEST_F(TableImportsTest, QuoteMatrixCellHoldsTheTextsWithTheirParagraphs)
{
    g_program.DocumentsFolder = dir.path();
    const qint32 d1 = AddDocument(0, QStringLiteral("D1"));
    const qint32 d2 = AddDocument(0, QStringLiteral("D2"));
    const qint32 a = AddCode(QStringLiteral("A"));
    const qint32 b = AddCode(QStringLiteral("B"));
    // The paragraph numbers and the stored text are set by hand, so the expected cell depends on
    // them alone and not on the documents' own text.
    AddCoding(d1, a, 0, 1, {{CodingField::StartPara, 4}, {CodingField::FinishPara, 6}, {CodingField::Text, RtfOf({"x"})}});
    AddCoding(d1, a, 2, 3, {{CodingField::StartPara, 4}, {CodingField::FinishPara, 4}, {CodingField::Text, RtfOf({"y"})}});
    // Codings without stored text add nothing, not even their paragraphs.
    AddCoding(d1, a, 4, 5, {{CodingField::StartPara, 7}, {CodingField::FinishPara, 7}});
    AddCoding(d1, a, 6, 7, {{CodingField::StartPara, 8}, {CodingField::FinishPara, 9}, {CodingField::Text, QByteArray()}});
    // The only coding of B has no stored text, so its cell must stay empty although a coding
    // exists.
    AddCoding(d2, b, 0, 1, {{CodingField::StartPara, 2}, {CodingField::FinishPara, 2}});
    // These codings are written past the document's counters, which would otherwise be reported as
    // an inconsistency.
    AllowInconsistentProject();
    QString file = dir.file(QStringLiteral("matrix.xlsx"));
    ASSERT_TRUE(projectworkbooks::ExportCodingsExcel(doc, {d1, d2}, {a, b}, &file));
    WorkbookSheetContent sheet;
    ASSERT_TRUE(ReadWorkbookSheet(file, 0, sheet));
    // Documents run across the first row and codes down the first column, so the cell of D1 and A
    // is at row 1, column 1.
    EXPECT_EQ(sheet.Text(0, 1), u"D1");
    EXPECT_EQ(sheet.Text(1, 0), u"A");
    // Each quote is its text, a line with its paragraphs and a blank line. A range is written 4-6
    // and a single paragraph just 4. The two codings without text leave no trace: neither 7 nor
    // 8-9 appears.
    EXPECT_EQ(sheet.Text(1, 1), QStringLiteral("x\n4-6\n\ny\n4\n\n"));
    EXPECT_EQ(sheet.Text(1, 2), QString());
    EXPECT_EQ(sheet.Text(2, 1), QString());
    EXPECT_EQ(sheet.Text(2, 2), QString());
}

}  // namespace
