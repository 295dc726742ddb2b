/*
 * Drives object list windows the way a user does, with header clicks, keys, commands and drags,
 * and checks what comes out: exported files, prompts, stored settings, clipboard text and window
 * state. The fixture supplies the document with its codings, memos and docs, opens the windows,
 * and logs in listOwner what a window sends to its owner. Exports are read back from disk with
 * separate readers rather than compared with the list's own output. ScriptedMessages and
 * RecordingWaitHost objects are handed to no call; they work by being alive, so each must exist
 * before the action it observes.
 */
#include "panes/objectlistwindow.h"
#include "store/storeids.h"

#include "common/recordingwaithost.h"
#include "common/screenshots.h"
#include "common/scriptedmessages.h"
#include "common/testutil.h"
#include "common/workbookreader.h"
#include "document/objectlistregistry.h"
#include "foundation/ids.h"
#include "foundation/tablewriter.h"
#include "foundation/workbook.h"
#include "listfixture.h"
#include "panes/dragrichedit.h"
#include "panes/listids.h"
#include "panes/spinoptionsdlg.h"
#include "platform/profile/privateprofile.h"
#include "store/topicdatabase.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>
#include <QXmlStreamReader>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using listtest::ListTest;
using testing::ElementsAre;

namespace {

/// The cells of an exported HTML page, read with Qt's XML reader: one list
/// of cell texts per row (title row first), BR elements as line breaks.
QList<QStringList> HtmlRows(const QString& path, QString* error = nullptr)
{
    QFile file(path);
    // A file that cannot be opened gives an empty list and leaves error untouched, so callers have
    // to check the number of rows and not only the error text.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(&file);
    QList<QStringList> rows;
    QString cell;
    // Limits the collected text to TD elements, so the whitespace between tags and text elsewhere
    // in the page never ends up in a cell.
    bool inCell = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"TR")
            rows.append(QStringList());
        else if (xml.isStartElement() && xml.name() == u"TD") {
            inCell = true;
            cell.clear();
        } else if (xml.isStartElement() && xml.name() == u"BR")
            cell += u'\n';
        else if (xml.isCharacters() && inCell)
            cell += xml.text();
        else if (xml.isEndElement() && xml.name() == u"TD") {
            inCell = false;
            // Relies on a TR having been opened before the first TD, as last() needs a non-empty
            // list. Trimming drops blanks and line breaks at both ends of a cell, so expected
            // texts are written without them.
            rows.last().append(cell.trimmed());
        }
    }
    // A page that is not well-formed XML ends the loop early. The rows read up to that point are
    // still returned, and only error tells the caller that they are incomplete.
    if (xml.hasError() && error)
        *error = xml.errorString();
    return rows;
}

}  // namespace

TEST_F(ListTest, HtmlExportReadsBackWithEveryRowOnceAndTheFullTexts)
{
    ObjectListWindow* window = Open(ObjectKind::Codings);
    ObjectListCtrl* list = window->List1();
    // Sorting by weight fixes the order of the exported rows, which lets the checks below address
    // single rows by index.
    ClickHeader(list, CodingField::Weight);
    const QString page = dir.file("list ä.htm");
    // A marker text: if the export went through the clipboard, the marker would be replaced and
    // the comparison after the export would fail.
    QGuiApplication::clipboard()->setText("kept");
    ASSERT_TRUE(list->Export(page, "All codings", ObjectListCtrl::ExportHtmlPage, true, false));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");

    QString error;
    const QList<QStringList> rows = HtmlRows(page, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // One title row, one header row and then one row per coding, so six codings give eight rows
    // and the data starts at index 2.
    ASSERT_EQ(rows.size(), 2 + codings.size());
    EXPECT_THAT(rows[0], ElementsAre("All codings"));
    const QStringList& header = rows[1];
    const qsizetype weight = header.indexOf("Weight");
    const qsizetype preview = header.indexOf(LoadString(ListText::PreviewCoding));
    ASSERT_GE(weight, 0);
    ASSERT_GE(preview, 0);
    EXPECT_FALSE(header.contains(""));   // the colour column stays out
    QStringList weights;
    for (int i = 2; i < rows.size(); ++i)
        weights.append(rows[i].value(weight));
    // The order also shows that the sort is numeric: sorted as text, "100" would come directly
    // after "10".
    EXPECT_THAT(weights, ElementsAre("0", "10", "25", "50", "75", "100"));
    // The preview column carries the whole coded text, not the preview.
    EXPECT_EQ(rows[2].value(preview), "coded text of");
    // Index 5 is the fourth data row, the one with weight 50 in the order checked above.
    EXPECT_EQ(rows[5].value(preview), "coded text of zebra");
}

TEST_F(ListTest, HtmlCellsKeepLineBreaksAndEscapeMarkup)
{
    ObjectListCtrl* list = Open(ObjectKind::Memos)->List1();
    const QString page = dir.file("memos.htm");
    ASSERT_TRUE(list->ExportHtml(page, "Memos <&>", false));
    // The XML reader decodes entities, so the title only comes back as "Memos <&>" if the writer
    // escaped it. Unescaped markup would break the parse and leave too few rows.
    const QList<QStringList> rows = HtmlRows(page);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_THAT(rows[0], ElementsAre("Memos <&>"));
    const qsizetype preview = rows[1].indexOf(LoadString(ListText::PreviewMemo));
    ASSERT_GE(preview, 0);
    QStringList texts = {rows[2].value(preview), rows[3].value(preview)};
    // This list was not sorted by a header click, so the two texts are sorted here to make the
    // check independent of the row order.
    texts.sort();
    EXPECT_THAT(texts, ElementsAre("memo text one\nline two", "memo text two"));
}

TEST_F(ListTest, WorkbookExportReadsBackThroughOwnReader)
{
    ObjectListCtrl* list = Open(ObjectKind::Codings)->List1();
    // Sets the row order for the checks: of the two selected codings, the one with weight 50 comes
    // before the one with 100.
    ClickHeader(list, CodingField::Weight);
    // Only the selected rows when any are selected.
    list->SelectIds({codings[0], codings[2]});
    QString saved;
    ASSERT_TRUE(list->Export(dir.file("LIST.XLSX"), "Codings: all", ObjectListCtrl::ExportWorkbook, true, true, &saved));
    // The upper-case extension must be accepted and the path reported exactly as it was given.
    EXPECT_EQ(saved, dir.file("LIST.XLSX"));
    WorkbookSheetContent sheet;
    QString error;
    ASSERT_TRUE(ReadWorkbookSheet(saved, 0, sheet, &error)) << error.toStdString();
    // One header row and the two selected codings. Unlike the HTML page, the sheet has no title
    // row, so data starts at row 1.
    EXPECT_EQ(sheet.rows, 3);
    int weight = -1;
    int preview = -1;
    int date = -1;
    // Columns are found by their header text, not by a fixed position, so the test does not depend
    // on which other columns the list shows. A column that is missing stays at -1 and fails the
    // assertions that follow.
    for (int c = 0; c < sheet.columns; ++c) {
        if (sheet.Text(0, c) == "Weight")
            weight = c;
        if (sheet.Text(0, c) == LoadString(ListText::PreviewCoding))
            preview = c;
        if (sheet.Text(0, c) == list->Columns().at(list->ColumnOfField(CodingField::Date)).name)
            date = c;
    }
    ASSERT_GE(weight, 0);
    ASSERT_GE(preview, 0);
    ASSERT_GE(date, 0);
    // The kind matters as well as the text: a weight stored as a string would show the same "50"
    // but could not be calculated with in a spreadsheet.
    EXPECT_EQ(sheet.Cell(1, weight).kind, WorkbookCell::Number);
    EXPECT_EQ(sheet.Text(1, weight), "50");
    EXPECT_EQ(sheet.Text(2, weight), "100");
    EXPECT_EQ(sheet.Text(1, preview), "coded text of zebra");
    EXPECT_EQ(sheet.Cell(1, date).kind, WorkbookCell::Date);
    // Workbook dates are day counts with the time as a fraction: 44259 is the day and 10 / 24 =
    // 0.4167 is ten o'clock. The tolerance of 0.001 days is about a minute and a half.
    EXPECT_NEAR(sheet.Cell(1, date).number, 44259.4167, 0.001);   // 2021-03-04 10:00
    // Widths: the preview column at least 70 characters.
    EXPECT_GE(testutil::ReadXlsxSheet(saved).columnWidths.value(preview), 70.0);
}

TEST_F(ListTest, TextExportsWriteSafeTabTextAndOnlyCopyTouchesTheClipboard)
{
    ASSERT_TRUE(doc.GetDatabase().GetTable(ObjectKind::Codings));
    RowBuffer row;
    ASSERT_TRUE(db().ReadRow(ObjectKind::Codings, codings[0], row, false));
    // A tab inside a value would look like a column border in tab-separated text. The export has
    // to replace it with a space, which the tab counts and the search for "two cells" check below.
    ASSERT_TRUE(row.SetFieldText(CodingField::Comment, "two\tcells"));
    ObjectListWindow* window = Open(ObjectKind::Codings);
    ObjectListCtrl* list = window->List1();
    const QString text = dir.file("codings.txt");
    ASSERT_TRUE(list->OpenInExcel(text, true));
    const QByteArray bytes = testutil::ReadFile(text);
    // FF FE is the byte order mark of little-endian UTF-16. The conversion below skips these two
    // bytes and halves the rest, since each code unit takes two bytes.
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    const QString content = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2),
                                               (bytes.size() - 2) / 2);
    const QStringList lines = content.split("\r\n");
    ASSERT_EQ(lines.size(), 2 + codings.size());   // header, six rows, the empty rest after the last end
    // The header sets the expected number of tabs. Only the six data lines are compared with it,
    // because the empty piece after the last line break has none.
    const int columns = int(lines[0].count('\t'));
    for (const QString& line : lines.mid(1, codings.size()))
        EXPECT_EQ(line.count('\t'), columns) << line.toStdString();
    EXPECT_TRUE(content.contains("two cells"));

    ASSERT_TRUE(list->OpenInExcel(dir.file("codings8.txt"), false));
    // With false as second argument the same export writes UTF-8, recognised by its three-byte
    // mark.
    EXPECT_TRUE(testutil::ReadFile(dir.file("codings8.txt")).startsWith("\xEF\xBB\xBF"));

    QGuiApplication::clipboard()->setText("kept");
    // The key press is sent to the list itself, and copying must give the same text that
    // BuildTabText returns, starting with the header line the file export wrote.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), list->BuildTabText());
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(lines[0]));
}

TEST_F(ListTest, FailedExportsAreReportedAndWriteNothing)
{
    ObjectListCtrl* list = Open(ObjectKind::Codings)->List1();
    for (const int kind : {ObjectListCtrl::ExportHtmlPage, ObjectListCtrl::ExportWorkbook, ObjectListCtrl::ExportText}) {
        // Created anew for each format, so the count of one message below belongs to this export
        // alone.
        testutil::ScriptedMessages shown;
        // The folder "missing" does not exist, so the target cannot be created. The later check on
        // the folder makes sure that a failed export does not create it on the way.
        const QString target = dir.file(kind == ObjectListCtrl::ExportWorkbook ? "missing/list.xlsx" : "missing/list.txt");
        EXPECT_FALSE(list->Export(target, "Codings", kind, true, false)) << kind;
        ASSERT_EQ(shown.texts.size(), 1) << kind;
        EXPECT_TRUE(shown.texts[0].contains("list.")) << kind;
        EXPECT_FALSE(QFileInfo::exists(dir.file("missing"))) << kind;
    }
}

// Each export names the list and the file in its wait window, and a Cancel
// asked before the first row or once the last is made leaves no file and an
// existing target byte for byte as it was; the user is told it was
// cancelled, not that it failed.
TEST_F(ListTest, CancelledExportsWriteNothingAndSaySo)
{
    ObjectListCtrl* list = Open(ObjectKind::Codings)->List1();
    const int rows = int(list->RowCount());
    ASSERT_GT(rows, 0);
    // The progress text with both numbers equal to the row count, which is the line shown once the
    // last row is made. It serves as the trigger for the late cancel and, after the loop, as the
    // expected final count.
    const QString lastCount = LoadString(ListText::ExportProgress).arg(rows).arg(rows);
    struct Case {
        int kind;
        const char* file;
        bool atLastRow;   // else at the window's first line
        bool existing;
    };
    const Case cases[] = {
        {ObjectListCtrl::ExportWorkbook, "list.xlsx", false, false}, {ObjectListCtrl::ExportWorkbook, "list.xlsx", true, true},
        {ObjectListCtrl::ExportHtmlPage, "list.htm", false, true},   {ObjectListCtrl::ExportHtmlPage, "list.htm", true, false},
        {ObjectListCtrl::ExportText, "list.txt", false, false},      {ObjectListCtrl::ExportText, "list.txt", true, true},
        {ObjectListCtrl::ExportText, "list.csv", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.file).arg(int(c.atLastRow)).arg(int(c.existing)).toStdString());
        // A folder of its own for each case, so the listing afterwards shows exactly what this one
        // export left behind.
        testutil::TempDir out;
        const QString target = out.file(c.file);
        const QByteArray before = "what was there\n";
        // The inner scope closes the file before the export starts, so the old content is fully on
        // disk and the file is not held open.
        if (c.existing) {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(before);
        }
        const QString heading = LoadString(TableWriterText::ExportListHeading).arg("Codings", c.file);
        testutil::RecordingWaitHost host;
        // Cancelling from inside the text callback ties the request to a definite point of the
        // export without timing. The heading is compared as a whole because the first line holds
        // nothing else, while the count is the end of a longer line and needs endsWith.
        host.onText = [&](const QString& line) {
            if (c.atLastRow ? line.endsWith(lastCount) : line == heading)
                host.cancel = true;
        };
        testutil::ScriptedMessages shown;
        EXPECT_FALSE(list->Export(target, "Codings", c.kind, true, false));
        // The wait window has to be closed once even though the export was broken off, otherwise
        // it would stay open after the cancel.
        EXPECT_EQ(host.opened, 1);
        EXPECT_EQ(host.closed, 1);
        ASSERT_FALSE(host.texts.isEmpty());
        EXPECT_EQ(host.texts.first(), heading);
        // Guards the test itself: if the expected line never appeared, no cancel was requested and
        // the other checks would prove nothing. The recorded lines are printed to show what came
        // instead.
        EXPECT_TRUE(host.cancel) << host.texts.join(u'|').toStdString();
        ASSERT_EQ(shown.texts.size(), 1);
        EXPECT_EQ(shown.texts[0], LoadString(TableWriterText::ExportCancelled).arg(c.file));
        // Hidden entries are included so that a temporary file left behind by the writer is
        // noticed too.
        const QStringList left = QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        if (c.existing) {
            EXPECT_EQ(left, QStringList{c.file});
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), before);
        } else {
            EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
        }
    }
    // Not cancelled, the counts stand under the heading.
    testutil::RecordingWaitHost host;
    // This host has no callback and never cancels, so the export runs to its end and the file must
    // exist. Its last count is looked up among all recorded lines, without requiring it to be the
    // final one.
    ASSERT_TRUE(list->Export(dir.file("whole.xlsx"), "Codings", ObjectListCtrl::ExportWorkbook, true, false));
    EXPECT_TRUE(host.texts.contains(LoadString(FoundationText::WaitHeadingAndStep)
                                        .arg(LoadString(TableWriterText::ExportListHeading).arg("Codings", "whole.xlsx"),
                                             lastCount)))
        << host.texts.join(u'|').toStdString();
    EXPECT_TRUE(QFileInfo(dir.file("whole.xlsx")).isFile());
}

TEST_F(ListTest, ExportDialogChoosesTheWriterByExtensionAndRemembersIt)
{
    ObjectListWindow* window = Open(ObjectKind::Codings);
    testutil::ScriptedMessages prompts({MessageAnswer::Yes});
    // One entry answers each file dialog in turn, so the order must match the four exports below.
    // The empty last entry stands for a cancelled dialog. The single Yes is used by the text
    // export, which asks about Unicode.
    prompts.files = {{dir.file("out.htm")}, {dir.file("out.rtf")}, {dir.file("out.txt")}, {}};
    window->activateWindow();
    QTest::keyClick(window->List1(), Qt::Key_E, Qt::ControlModifier);
    ASSERT_EQ(prompts.prompts.size(), 1);
    // The first dialog offers the Excel filter first. After the export to "out.htm" the stored
    // type is "htm", and the next dialog therefore starts with the HTML filter.
    EXPECT_TRUE(prompts.prompts[0].filter.startsWith(LoadString(ListText::FilterExcel)));
    EXPECT_TRUE(QFileInfo::exists(dir.file("out.htm")));
    EXPECT_EQ(PrivateProfile(g_program.ProfilePath).GetString("dlgObjList10", "ExportFileType"), "htm");

    // Discards what the owner has logged so far, so the log read after the next command covers the
    // RTF export only.
    listOwner.Take();
    window->OnCommand(ListCommand::Export);
    EXPECT_TRUE(prompts.prompts[1].filter.startsWith(LoadString(ListText::FilterHtml)));
    // RTF is the owner's: it gets every key of the list and the path.
    const QStringList log = listOwner.Take();
    const QString rtfMessage = QStringLiteral("message(%1,").arg(ListMessage::ExportRtf);
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const QString& line) {
        return line.startsWith(rtfMessage) && line.endsWith(dir.file("out.rtf") + ")");
    })) << log.join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.file("out.rtf")));

    window->OnCommand(ListCommand::Export);   // text: asked for Unicode, yes
    EXPECT_TRUE(testutil::ReadFile(dir.file("out.txt")).startsWith("\xFF\xFE"));
    // Cancelled: nothing written, the stored type stays.
    window->OnCommand(ListCommand::Export);
    // The value "txt" comes from the export before; a cancelled dialog must not overwrite it.
    EXPECT_EQ(PrivateProfile(g_program.ProfilePath).GetString("dlgObjList10", "ExportFileType"), "txt");
}

TEST_F(ListTest, SearchHitListWithoutConfirmationExportsNothing)
{
    // A search-hit list of one hit.
    RowBuffer hit;
    // The row is added first, then its field 2 is set to a document's key, and WriteBack has to
    // follow for the change to be stored before the list is opened.
    ASSERT_TRUE(db().AddRow(ObjectKind::SearchHits, hit, -1));
    FieldValue value;
    ASSERT_TRUE(hit.GetFieldValue(2, value));
    value.SetInt(docs[0]);
    ASSERT_TRUE(hit.WriteBack());
    ObjectListWindow* window = Open(ObjectKind::SearchHits);
    // The owner now refuses, and both the export command and the HTML command have to stop before
    // any file dialog appears.
    listOwner.confirm = false;
    testutil::ScriptedMessages prompts;
    // A file name is queued although no dialog is expected: should one open after all, "hits.htm"
    // would be written and the last file check would catch it.
    prompts.files = {{dir.file("hits.htm")}};
    window->OnCommand(ListCommand::Export);
    window->OnCommand(SharedCommand::OpenAsHtml);
    EXPECT_TRUE(prompts.prompts.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.file("hits.htm")));
    // Shows that the owner really was involved, so the empty prompt list is not merely the effect
    // of a command that did nothing.
    EXPECT_THAT(listOwner.Take(), testing::Contains(QStringLiteral("command(%1)").arg(SharedCommand::SpinSettings)));
}

// The list shows reals with two decimals; its workbook holds each number
// itself, read in no locale's grouping. Reference: the numbers written.
TEST_F(ListTest, WorkbookHoldsEveryRealInFullInEachLocale)
{
    // Chosen to expose rounding and locale errors: 2.125 and 12.345 lose digits at two decimals,
    // 1234.5 invites a grouping separator, and 1e-7 would become zero if the shown text were
    // written.
    const QList<double> numbers = {2.125, 0.125, 12.345, 2.5, 1234.5, -0.125, 1e-7};
    QList<qint32> keys = codings;
    // The fixture has six codings and there are seven numbers, so one more coding is added to give
    // each number its own row.
    keys.append(AddCoding(docs[0], codes[0], 10, 12));
    ASSERT_EQ(keys.size(), numbers.size());
    for (qsizetype i = 0; i < keys.size(); ++i) {
        RowBuffer row;
        ASSERT_TRUE(db().ReadRow(ObjectKind::Codings, keys.at(i), row, false));
        // Seventeen significant digits are enough to restore any double exactly, and
        // QString::number uses the C format whatever the default locale is. The exact comparison
        // below depends on both.
        ASSERT_TRUE(row.SetFieldText(CodingField::Coverage, QString::number(numbers.at(i), 'g', 17)));
    }
    // A default-constructed QLocale is a copy of the current default, kept so that the
    // process-wide setting can be put back after the loop.
    const QLocale saved;
    for (const char* name : {"de_DE", "fr_FR", "en_US"}) {
        SCOPED_TRACE(name);
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        // The window is opened after the locale is switched, so both building the list and
        // exporting it run under the locale being tested.
        ObjectListCtrl* list = Open(ObjectKind::Codings)->List1();
        const int shown = list->ColumnOfField(CodingField::Coverage);
        ASSERT_GE(shown, 0);
        const QString file = dir.file(QStringLiteral("reals-%1.xlsx").arg(QString::fromLatin1(name)));
        ASSERT_TRUE(list->Export(file, "Codings", ObjectListCtrl::ExportWorkbook, true, false));
        WorkbookSheetContent sheet;
        ASSERT_TRUE(ReadWorkbookSheet(file, 0, sheet));
        const testutil::SheetContent xml = testutil::ReadXlsxSheet(file);
        int column = -1;
        for (int c = 0; c < sheet.columns; ++c)
            if (sheet.Text(0, c) == list->Columns().at(shown).name)
                column = c;
        ASSERT_GE(column, 0);
        QList<double> written;
        for (int r = 1; r < sheet.rows; ++r) {
            EXPECT_EQ(sheet.Cell(r, column).kind, WorkbookCell::Number) << r;
            // Parses the cell text as it stands in the sheet's XML, in the C locale. A decimal
            // comma or a grouping sign in the file would make the number differ.
            written.append(QLocale::c().toDouble(xml.Cell(r, column)));
        }
        std::sort(written.begin(), written.end());
        QList<double> expected = numbers;
        std::sort(expected.begin(), expected.end());
        // Compared without a tolerance, since the workbook must hold the full value. Both lists
        // are sorted because the row order plays no part here.
        EXPECT_EQ(written, expected);

        // The page and the tab text show the list's own texts, in the C form.
        const QString page = dir.file(QStringLiteral("reals-%1.htm").arg(QString::fromLatin1(name)));
        ASSERT_TRUE(list->Export(page, "Codings", ObjectListCtrl::ExportHtmlPage, true, false));
        const QList<QStringList> rows = HtmlRows(page);
        ASSERT_EQ(rows.size(), numbers.size() + 2);   // title and header rows first
        const qsizetype pageColumn = rows.at(1).indexOf(list->Columns().at(shown).name);
        ASSERT_GE(pageColumn, 0);
        QStringList shownTexts, expectedTexts;
        for (qsizetype r = 2; r < rows.size(); ++r)
            shownTexts.append(rows.at(r).value(pageColumn));
        // Expected texts have two decimals and a point in each locale: 1234.5 becomes "1234.50"
        // without grouping, and 1e-7 becomes "0.00".
        for (const double number : numbers)
            expectedTexts.append(QString::asprintf("%.2f", number));
        shownTexts.sort();
        expectedTexts.sort();
        EXPECT_EQ(shownTexts, expectedTexts);
    }
    QLocale::setDefault(saved);
}

TEST_F(ListTest, DocumentsListOpenedWithVariablesShowsAndExportsTheVariables)
{
    ObjectListWindow* window = Open(ObjectKind::Documents, true);
    EXPECT_TRUE(window->VariablesShown());
    EXPECT_TRUE(window->List2()->isVisible());
    EXPECT_FALSE(window->List1()->isVisible());
    EXPECT_EQ(window->ShownList(), window->List2());
    EXPECT_EQ(window->CaptionTitle(), LoadString(ListText::DocumentVariables));
    EXPECT_TRUE(window->CountText().endsWith(LoadString(ListText::Documents) + "    "));
    // Ctrl+O in the variables list switches the same window back to its documents, after which the
    // count text refers to documents again.
    QTest::keyClick(window->List2(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_FALSE(window->VariablesShown());
    EXPECT_TRUE(window->List1()->isVisible());
    EXPECT_EQ(window->CountText(), QStringLiteral("3 %1    ").arg(LoadString(ListText::DocumentsCount)));
}

TEST_F(ListTest, HidingAColumnThroughTheVariablesListAndBack)
{
    FieldDescriptor age;
    age.Name = "Age";
    age.Type = FieldType::Integer;
    age.State = FieldState::UserVariable | FieldState::WeightComment;
    AddFieldNotifyInfo add;
    add.topic = ObjectKind::Documents;
    add.field = age;
    // The handler fills in the copy held by add: both the result and the new field's ID are read
    // from there, not from age.
    doc.HandleAddField(add);
    ASSERT_TRUE(add.result);
    ObjectListWindow* window = Open(ObjectKind::Documents, true, QSize(900, 400));
    ObjectListCtrl* variables = window->List2();
    ObjectListCtrl* list = window->List1();
    // The variables list has one row per field, keyed by the field's ID. The same ID finds the
    // matching column in the documents list.
    const int row = variables->Model()->RowOfKey(add.field.ID);
    ASSERT_GE(row, 0);
    EXPECT_FALSE(list->horizontalHeader()->isSectionHidden(list->ColumnOfField(add.field.ID)));
    // Unticking the shown flag of the variable hides the documents' column.
    DoubleClick(variables, Cell(variables, row, VariableListField::Shown));
    EXPECT_TRUE(list->horizontalHeader()->isSectionHidden(list->ColumnOfField(add.field.ID)));
    // Renaming the variable renames the column.
    DoubleClick(variables, Cell(variables, row, VariableListField::Name));
    QLineEdit* line = EditorLine(variables);
    ASSERT_TRUE(line);
    line->selectAll();
    QTest::keyClicks(line, "Years");
    QTest::keyClick(line, Qt::Key_Return);
    variables->CloseCellEditor(false);
    EXPECT_EQ(list->Columns().at(list->ColumnOfField(add.field.ID)).name, "Years");
    FieldDescriptor stored;
    // Reads the descriptor back from the database, because the new column name alone would not
    // show that the rename was stored.
    ASSERT_TRUE(db().GetFieldDescriptor(ObjectKind::Documents, add.field.ID, stored));
    EXPECT_EQ(stored.Name, "Years");
}

TEST_F(ListTest, ReopeningAListReusesItsWindowForNewContent)
{
    ObjectListWindow* window = Open(ObjectKind::Memos);
    const int panes = doc.GetRegistry().GetCount();
    window->SetContent(0, 0, {memos[1]}, "Code memos");
    EXPECT_EQ(window->List1()->RowCount(), 1);
    EXPECT_EQ(window->CaptionTitle(), "    Code memos");
    EXPECT_EQ(window->CountText(), QStringLiteral("1 %1    ").arg(LoadString(ListText::MemosCount)));
    // The registry count must not change, which shows that new content went into the existing
    // window and no second one was registered.
    EXPECT_EQ(doc.GetRegistry().GetCount(), panes);
    window->close();
    QCoreApplication::processEvents();
    // Without a running event loop, processEvents leaves deferred deletions pending, so they are
    // sent explicitly before the registry is counted. The window pointer must not be used after
    // this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(doc.GetRegistry().GetCount(), panes - 1);
    EXPECT_THAT(listOwner.Take(), testing::Contains(QStringLiteral("message(%1,,)").arg(ListMessage::WindowClosed)));
}

TEST_F(ListTest, PreviewShowsTheSelectedMemoAndItsSplitterKeepsItsMinimum)
{
    ObjectListWindow* window = Open(ObjectKind::Memos);
    ObjectListCtrl* list = window->List1();
    const int row = list->Model()->RowOfKey(memos[0]);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(Cell(list, row, MemoField::Title)).center());
    EXPECT_EQ(window->Preview()->toPlainText(), "memo text one\nline two");
    EXPECT_EQ(window->Preview()->DragObjectId(), memos[0]);
    // Selecting a row also has to tell the owner which object to follow, by kind and key.
    EXPECT_TRUE(listOwner.Take().contains(QStringLiteral("follow(%1,%2,0)").arg(ObjectKind::Memos).arg(memos[0])));

    // Dragging the band under the preview: up to just above 70, no further.
    const int y = window->SplitterPosition() + 3;
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(100, y));
    // The move is built by hand to look like part of a drag: no button caused the event, but the
    // left button is held down.
    QMouseEvent move(QEvent::MouseMove, QPointF(100, y - 60), window->mapToGlobal(QPointF(100, y - 60)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &move);
    EXPECT_EQ(window->SplitterPosition(), 90);
    QMouseEvent further(QEvent::MouseMove, QPointF(100, y - 85), window->mapToGlobal(QPointF(100, y - 85)),
                        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    // This move is 25 pixels above the previous one and would put the splitter at 90 - 25 = 65,
    // below the minimum. The position stays at 90, so a move that goes too far is ignored and not
    // cut off at 70.
    QCoreApplication::sendEvent(window, &further);
    EXPECT_EQ(window->SplitterPosition(), 90);
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(100, y - 60));
    EXPECT_EQ(window->Preview()->height(), 90 - ObjectListWindow::kContentTop);
}

TEST_F(ListTest, PreviewDragStartsAfterFivePixelsWithTextSelected)
{
    ObjectListWindow* window = Open(ObjectKind::Memos);
    CDragRichEditCtrl* preview = window->Preview();
    QList<qint32> dragged;
    // The starter is replaced by one that only records its arguments, so the test does not enter a
    // real drag and drop operation.
    preview->SetDragStarter([&](qint32 kind, qint32 id) { dragged = {kind, id}; });
    preview->SetDragObject(true, memos[1]);
    preview->setPlainText("some text");
    preview->selectAll();
    const QPoint start = preview->cursorRect().center();
    QTest::mousePress(preview->viewport(), Qt::LeftButton, {}, start);
    // Four pixels on both axes must not start a drag, though the sum is eight and the diagonal
    // more than five. The threshold therefore applies to each axis separately, and the next move
    // reaches it with five pixels on one axis.
    QTest::mouseMove(preview->viewport(), start + QPoint(4, 4));
    EXPECT_TRUE(dragged.isEmpty());
    QTest::mouseMove(preview->viewport(), start + QPoint(5, 0));
    EXPECT_THAT(dragged, ElementsAre(ObjectKind::ListPreview, memos[1]));
    QTest::mouseRelease(preview->viewport(), Qt::LeftButton, {}, start + QPoint(5, 0));
    // Without an object nothing starts.
    dragged.clear();
    // A key of 0 means there is no object to drag. The move of 20 pixels is far past the
    // threshold, so distance cannot be why nothing starts.
    preview->SetDragObject(true, 0);
    QTest::mousePress(preview->viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(preview->viewport(), start + QPoint(20, 0));
    EXPECT_TRUE(dragged.isEmpty());
}

TEST_F(ListTest, SpinDialogRefusesNumbersOutsideTheRange)
{
    SpinOptionsDlg dialog;
    dialog.m_choice = 2;
    dialog.m_first = 3;
    dialog.m_second = 4;
    dialog.show();
    auto* first = qobject_cast<QLineEdit*>(FindControl(&dialog, 1091));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text(), "3");
    first->selectAll();
    QTest::keyClicks(first, "101");
    testutil::ScriptedMessages shown;
    // With 101 entered, the dialog has to stay open, show one message and leave m_first at its old
    // value 3. The 100 typed afterwards is accepted, which places the upper limit at 100.
    QTest::mouseClick(qobject_cast<QWidget*>(FindControl(&dialog, 1)), Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(shown.texts.size(), 1);
    EXPECT_EQ(dialog.m_first, 3);
    first->selectAll();
    QTest::keyClicks(first, "100");
    QTest::mouseClick(qobject_cast<QWidget*>(FindControl(&dialog, 1)), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.m_first, 100);
    // The first two choices leave the numbers disabled.
    SpinOptionsDlg second;
    second.m_choice = 0;
    second.show();
    EXPECT_FALSE(FindControl(&second, 1091)->isEnabled());
    // Clicking another choice must enable the number field at once, while the dialog is still
    // open.
    QTest::mouseClick(FindControl(&second, 1101), Qt::LeftButton);
    EXPECT_TRUE(FindControl(&second, 1091)->isEnabled());
}

TEST_F(ListTest, ScreenshotsOfTwoLists)
{
    // Fixed window sizes, sort order and selection keep the pictures reproducible. Changing any of
    // them calls for new reference images.
    ObjectListWindow* codingsWindow = Open(ObjectKind::Codings, false, QSize(760, 360));
    ClickHeader(codingsWindow->List1(), CodingField::Weight);
    codingsWindow->List1()->SelectRow(codings[2]);
    EXPECT_TRUE(testutil::MatchesReferenceImage(codingsWindow, testutil::DataPath("panes/codingslist.png")));
    ObjectListWindow* codesWindow = Open(ObjectKind::Codes, false, QSize(600, 260));
    EXPECT_TRUE(testutil::MatchesReferenceImage(codesWindow, testutil::DataPath("panes/codeslist.png")));
}
