// The frame's export commands, clicked in the File menu's Export submenu
// offscreen: the save dialog's entries and default type by the remembered
// type, writers chosen by the typed extension, the document browser's
// stored bytes and its paragraphs numbered as the browser numbers them, the
// code system's levels in rich text, the codings list's whole segments in
// tab text, the question before the code page loses characters, the folder
// export's numbered root, and 611, 658 and 33218.

#include "app/appids.h"
#include "app/contextmenus.h"
#include "app/listwindows.h"
#include "app/framefixture.h"
#include "browser/textcoderwindow.h"
#include "exchange/exchangeids.h"
#include "exchange/tableexports.h"
#include "foundation/ids.h"
#include "foundation/workbook.h"
#include "panes/listids.h"
#include "panes/objectlistctrl.h"
#include "panes/objectlistwindow.h"
#include "platform/profile/privateprofile.h"
#include "platform/rtf/rtfreader.h"
#include "store/storeids.h"
#include "store/topictable.h"
#include "document/memosandlinks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>
#include <QToolBar>

#include <functional>

#include <gtest/gtest.h>

namespace {

constexpr int kExportMenuText = 200006;

QByteArray BytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ExportCommandsTest : public frametest::FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        TableExports::SetOpener({});
        TextCoderWindow::SetOpenSavedDocuments(false);
        ObjectListCtrl::SetOpenExportedFiles(false);
        g_program.DocumentsFolder = dir.path();
        g_program.ExportFolder = dir.path();
        g_program.ProgramFolder = QStringLiteral(KORVAN_BIN_DIR) + u'/';
        document.SetExportService(&exports);
        path = dir.file(QStringLiteral("Study.kv4"));
        CKorDoc maker;
        ASSERT_TRUE(maker.OpenProject(maker.CreateProjectFile(path, QStringLiteral("MAIN")), false));
        const qint32 group = maker.NewDocumentGroupNamed(QStringLiteral("Interviews"));
        text = maker.NewDocument(group, QStringLiteral("Anna"), doctest::RtfOf({QStringLiteral("Hello there")}), {});
        // Paragraphs with blank lines between them, as typed interviews have.
        spaced = maker.NewDocument(group, QStringLiteral("Bert"),
                                   doctest::RtfOf({QStringLiteral("First"), QString(), QStringLiteral("Second"),
                                                   QString(), QString(), QStringLiteral("Third")}),
                                   {});
        pdfBytes = QByteArray("%PDF-1.4 stored bytes\n%%EOF\n");
        pdf = maker.NewExternalDocument(group, QStringLiteral("Paper"), pdfBytes, DocumentKind::Pdf);
        ASSERT_TRUE(text && pdf);
        maker.CloseDatabase();
        ShowFrame();
        OpenThroughMenu(path);
        ASSERT_EQ(OpenPath(), path) << messages.texts.join(u'\n').toStdString();
        messages.texts.clear();
        messages.prompts.clear();
    }
    void TearDown() override
    {
        frame->ListWindows().CloseAll();
        FrameTest::TearDown();
    }

    /// Opens File, then its Export submenu, and clicks the command.
    void ClickExport(int command)
    {
        frametest::ClickSubmenuCommand(*frame, frametest::kFileMenu, LoadString(kExportMenuText), command);
    }
    bool Enabled(int command)
    {
        for (QAction* action : frame->menuBar()->actions().value(0)->menu()->actions())
            if (QMenu* sub = action->menu()) {
                emit sub->aboutToShow();
                for (QAction* each : sub->actions())
                    if (each->data().toInt() == command)
                        return each->isEnabled();
            }
        return false;
    }
    /// Opens the document in the browser from its context menu.
    void ShowInBrowser(qint32 id)
    {
        QMenu* menu = RightClick(ObjectKind::Documents, id, PaneControlId::DocumentTree);
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions())
            if (action->data().toInt() == 20024)
                action->trigger();
        QCoreApplication::processEvents();
        ASSERT_NE(frame->BrowserWindow(), nullptr);
    }
    QString Remembered(const QString& section)
    {
        return PrivateProfile(g_program.ProfilePath).GetString(section, QStringLiteral("ExportFileType"));
    }

    TableExports exports;
    QString path;
    qint32 text = 0;
    qint32 spaced = 0;
    qint32 pdf = 0;
    QByteArray pdfBytes;
};

TEST_F(ExportCommandsTest, TheRememberedTypeComesFirst)
{
    const QString excel = LoadString(102259);
    const QString rtf = LoadString(3129);
    for (const auto& [option, suffix] : {std::pair{"0", "xls"}, std::pair{"1", "xlsx"}}) {
        g_qdaOptions.SetValueText(QdaOption::ExcelFormat, QString::fromLatin1(option));
        QFile::remove(g_program.ProfilePath);
        messages.files.append(QStringList());   // cancelled
        ClickExport(612);
        ASSERT_EQ(messages.prompts.size(), 1);
        EXPECT_EQ(messages.prompts[0].defaultSuffix, QString::fromLatin1(suffix));
        EXPECT_TRUE(messages.prompts[0].filter.startsWith(excel)) << messages.prompts[0].filter.toStdString();
        messages.prompts.clear();
    }
    // After an RTF export of the pane, RTF is offered first.
    const QString file = dir.file(QStringLiteral("tree.rtf"));
    messages.files.append({file});
    ClickExport(612);
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(Remembered(QStringLiteral("TextsCtrl")), QStringLiteral("rtf"));
    messages.prompts.clear();
    messages.files.append(QStringList());
    ClickExport(612);
    ASSERT_EQ(messages.prompts.size(), 1);
    EXPECT_TRUE(messages.prompts[0].filter.startsWith(rtf));
    EXPECT_EQ(messages.prompts[0].defaultSuffix, QStringLiteral("rtf"));
}

TEST_F(ExportCommandsTest, AnExtensionOutsideTheOfferedTypes)
{
    // The segments pane and the code system write nothing, say so, and
    // keep the type they had.
    for (const auto& [command, section] : {std::pair{616, "SegmentsCtrl"}, std::pair{613, "CodewordsCtrl"}}) {
        SCOPED_TRACE(command);
        const QString doc = dir.file(QStringLiteral("written.doc"));
        const QString kept = Remembered(QLatin1String(section));
        messages.texts.clear();
        messages.files.append({doc});
        if (command == 613)
            messages.AddAnswers({MessageAnswer::No});  // without memos
        ClickExport(command);
        EXPECT_FALSE(QFile::exists(doc));
        EXPECT_EQ(messages.texts.last(),
                  LoadString(ExportText::NotWritten).arg(QStringLiteral("written.doc"), LoadString(220421).arg(QStringLiteral("doc"))));
        EXPECT_EQ(Remembered(QLatin1String(section)), kept);
    }
    // The code matrix writes it as text after the Unicode question.
    const QString matrix = dir.file(QStringLiteral("matrix.dat"));
    messages.files.append({matrix});
    messages.AddAnswers({MessageAnswer::Yes});
    ClickExport(619);
    ASSERT_TRUE(QFile::exists(matrix));
    EXPECT_TRUE(BytesOf(matrix).startsWith("\xFF\xFE"));
    EXPECT_TRUE(messages.texts.contains(LoadString(100620)));
}

TEST_F(ExportCommandsTest, ThePdfInTheBrowserIsSavedAsStored)
{
    EXPECT_TRUE(Enabled(614));
    // Nothing open in the browser: nothing is asked.
    ClickExport(614);
    EXPECT_TRUE(messages.prompts.isEmpty());

    QMenu* menu = RightClick(ObjectKind::Documents, pdf, PaneControlId::DocumentTree);
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions())
        if (action->data().toInt() == 20024)
            action->trigger();
    QCoreApplication::processEvents();
    ASSERT_NE(frame->BrowserWindow(), nullptr);
    ASSERT_EQ(frame->BrowserWindow()->GetDocKind(), TextCoderWindow::Pdf);
    const QString file = dir.file(QStringLiteral("saved.pdf"));
    messages.files.append({file});
    ClickExport(614);
    ASSERT_EQ(messages.prompts.size(), 1);
    EXPECT_EQ(messages.prompts[0].defaultSuffix, QStringLiteral("pdf"));
    EXPECT_EQ(BytesOf(file), pdfBytes);
}

TEST_F(ExportCommandsTest, TheRichTextAsStoredNumberedOrAsRows)
{
    QMenu* menu = RightClick(ObjectKind::Documents, text, PaneControlId::DocumentTree);
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions())
        if (action->data().toInt() == 20024)
            action->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(frame->BrowserWindow()->GetDocKind(), TextCoderWindow::RichText);
    QByteArray stored;
    ASSERT_TRUE(document.GetDocumentContentBytes(text, stored));

    const QString plain = dir.file(QStringLiteral("plain.rtf"));
    messages.files.append({plain});
    messages.AddAnswers({MessageAnswer::No});
    ClickExport(614);
    EXPECT_EQ(BytesOf(plain), stored);

    const QString numbered = dir.file(QStringLiteral("numbered.rtf"));
    messages.files.append({numbered});
    messages.AddAnswers({MessageAnswer::Yes});
    ClickExport(614);
    const QByteArray rtf = BytesOf(numbered);
    EXPECT_TRUE(rtf.startsWith("{\\rtf"));
    EXPECT_TRUE(rtf.contains("1\\tab Hello there")) << rtf.constData();

    // A workbook needs no question: one numbered row per paragraph.
    const QString book = dir.file(QStringLiteral("rows.xlsx"));
    messages.files.append({book});
    ClickExport(614);
    WorkbookSheetContent sheet;
    ASSERT_TRUE(ReadWorkbookSheet(book, 0, sheet));
    EXPECT_EQ(sheet.Cell(0, 0).number, 1);
    EXPECT_EQ(sheet.Text(0, 1).trimmed(), QStringLiteral("Hello there"));
}

TEST_F(ExportCommandsTest, TheNumbersAreTheBrowsersParagraphNumbers)
{
    ShowInBrowser(spaced);
    TextCoderWindow* browser = frame->BrowserWindow();
    ASSERT_EQ(browser->GetParagraphCount(), 3);

    // Rich text: blank lines stay between the numbered paragraphs.
    const QString numbered = dir.file(QStringLiteral("spaced.rtf"));
    messages.files.append({numbered});
    messages.AddAnswers({MessageAnswer::Yes});
    ClickExport(614);
    QTextDocument read;
    ASSERT_TRUE(rtf::ReadRtf(BytesOf(numbered), read).ok);
    EXPECT_EQ(read.toPlainText().split(QChar::ParagraphSeparator).join(u'\n').split(u'\n'),
              QStringList({"1\tFirst", "", "2\tSecond", "", "", "3\tThird"}));

    // Workbook: one row a paragraph, one empty row where blank lines were.
    const QString book = dir.file(QStringLiteral("spaced.xlsx"));
    messages.files.append({book});
    ClickExport(614);
    WorkbookSheetContent sheet;
    ASSERT_TRUE(ReadWorkbookSheet(book, 0, sheet));
    const QList<std::pair<int, QString>> rows{{1, "First"}, {0, ""}, {2, "Second"}, {0, ""}, {3, "Third"}};
    ASSERT_EQ(sheet.rows, rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        EXPECT_EQ(sheet.Cell(r, 0).kind == WorkbookCell::Number ? int(sheet.Cell(r, 0).number) : 0, rows[r].first) << r;
        EXPECT_EQ(sheet.Text(r, 1), rows[r].second) << r;
    }
}

// A table in a numbered export once came out cut into pieces of its rows,
// the last of them the whole table again. Read back with the program's own
// reader it is one table with its cells, once, and the paragraphs around
// it keep the browser's numbers; the table's rows take theirs as a range.
TEST_F(ExportCommandsTest, ANumberedExportKeepsATableWholeAndOnce)
{
    const QByteArray rows = "\\trowd\\cellx2000\\cellx4000\\pard\\intbl Tag\\cell Montag\\cell\\row\n"
                            "\\trowd\\cellx2000\\cellx4000\\pard\\intbl Montag\\cell Samstag\\cell\\row\n"
                            "\\trowd\\cellx2000\\cellx4000\\pard\\intbl Sonntag\\cell frei\\cell\\row\n";
    const QByteArray head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard Woche\\par\n";
    const struct {
        const char* name;
        QByteArray rtf;
        int paragraphs;   // as the browser counts: a row is one
        QStringList outside;
    } cases[] = {
        {"text after the table", head + rows + "\\pard Ende\\par}", 5, {"1\tWoche", "2-4", "5\tEnde"}},
        {"the table last", head + rows + "}", 4, {"1\tWoche", "2-4"}},
    };
    const qint32 group = document.NewDocumentGroupNamed(QStringLiteral("Tables"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qint32 week = document.NewDocument(group, QString::fromLatin1(c.name), c.rtf, {});
        ASSERT_GT(week, 0);
        ShowInBrowser(week);
        ASSERT_EQ(frame->BrowserWindow()->GetParagraphCount(), c.paragraphs);

        const QString numbered = dir.file(QStringLiteral("week.rtf"));
        QFile::remove(numbered);
        messages.files.append({numbered});
        messages.AddAnswers({MessageAnswer::Yes});
        ClickExport(614);
        const QByteArray written = BytesOf(numbered);
        EXPECT_EQ(written.count("\\trowd"), 3) << written.constData();
        QTextDocument read;
        ASSERT_TRUE(rtf::ReadRtf(written, read).ok);
        QList<QTextTable*> tables;
        for (QTextBlock block = read.begin(); block.isValid(); block = block.next())
            if (QTextTable* table = QTextCursor(block).currentTable(); table && !tables.contains(table))
                tables.append(table);
        ASSERT_EQ(tables.size(), 1) << read.toPlainText().toStdString();
        QTextTable* table = tables.front();
        ASSERT_EQ(table->rows(), 3);
        ASSERT_EQ(table->columns(), 2);
        const QStringList cells{"Tag", "Montag", "Montag", "Samstag", "Sonntag", "frei"};
        for (int i = 0; i < cells.size(); ++i) {
            const QTextTableCell cell = table->cellAt(i / 2, i % 2);
            QTextCursor text(&read);
            text.setPosition(cell.firstPosition());
            text.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
            EXPECT_EQ(text.selectedText().trimmed(), cells.at(i)) << i;
        }
        // Outside the table, in order: the paragraphs with their numbers and
        // the numbers of the table's rows.
        QStringList outside;
        for (QTextBlock block = read.begin(); block.isValid(); block = block.next())
            if (!QTextCursor(block).currentTable() && !block.text().isEmpty())
                outside.append(block.text());
        EXPECT_EQ(outside, c.outside);
    }
}

// Each paragraph number once took the size of the text before it: tiny
// before a heading, large before body text. A table whose title row merges
// its cells once lost its columns' widths, every column written as wide as
// the writer's default. The numbers take their paragraph's font and the
// table keeps its widths.
TEST_F(ExportCommandsTest, ANumberedExportKeepsEachParagraphsFontAndTheTablesWidths)
{
    const QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Georgia;}}\n"
                           "\\pard\\f1\\fs48\\b Heading one\\par\n"
                           "\\pard\\f0\\fs18\\b0 Body text of the first part.\\par\n"
                           "\\pard\\f1\\fs40\\b Heading two\\par\n"
                           "\\trowd\\cellx4500\\pard\\intbl\\f0\\fs22\\b0 Woche\\cell\\row\n"
                           "\\trowd\\cellx1500\\cellx4500\\pard\\intbl Tag\\cell Samstag und Sonntag\\cell\\row\n"
                           "\\trowd\\cellx1500\\cellx4500\\pard\\intbl Montag\\cell Dienstag\\cell\\row\n"
                           "\\pard\\f0\\fs18 Body after the table.\\par}";
    const qint32 group = document.NewDocumentGroupNamed(QStringLiteral("Fonts"));
    const qint32 report = document.NewDocument(group, QStringLiteral("Report"), rtf, {});
    ASSERT_GT(report, 0);
    ShowInBrowser(report);
    const QString numbered = dir.file(QStringLiteral("report.rtf"));
    messages.files.append({numbered});
    messages.AddAnswers({MessageAnswer::Yes});
    ClickExport(614);
    const QByteArray written = BytesOf(numbered);
    QTextDocument read;
    ASSERT_TRUE(rtf::ReadRtf(written, read).ok) << written.constData();

    // Outside the table: the number's size and face are its paragraph's.
    const auto fontOf = [&read](int position) {
        QTextCursor at(&read);
        at.setPosition(position + 1);
        return at.charFormat().font();
    };
    QMap<QString, double> sizes;
    for (QTextBlock block = read.begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        const qsizetype tab = text.indexOf(u'\t');
        if (QTextCursor(block).currentTable() || tab < 1)
            continue;
        const QFont number = fontOf(block.position());
        const QFont body = fontOf(block.position() + int(tab) + 1);
        EXPECT_EQ(number.pointSizeF(), body.pointSizeF()) << text.toStdString();
        EXPECT_EQ(number.family(), body.family()) << text.toStdString();
        sizes.insert(text.mid(tab + 1), number.pointSizeF());
    }
    EXPECT_EQ(sizes.value(QStringLiteral("Heading one")), 24.0);
    EXPECT_EQ(sizes.value(QStringLiteral("Body text of the first part.")), 9.0);
    EXPECT_EQ(sizes.value(QStringLiteral("Body after the table.")), 9.0);

    // The table: its columns as wide as they were, its cells unindented.
    EXPECT_TRUE(written.contains("\\cellx1500")) << written.constData();
    EXPECT_TRUE(written.contains("\\cellx4500")) << written.constData();
    QTextTable* table = nullptr;
    for (QTextBlock block = read.begin(); block.isValid() && !table; block = block.next())
        table = QTextCursor(block).currentTable();
    ASSERT_TRUE(table);
    const QList<QTextLength> widths = table->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 2);
    EXPECT_EQ(widths[0], QTextLength(QTextLength::FixedLength, 100));
    EXPECT_EQ(widths[1], QTextLength(QTextLength::FixedLength, 200));
    for (int r = 0; r < table->rows(); ++r)
        for (int c = 0; c < table->columns(); ++c) {
            const QTextBlock cell = read.findBlock(table->cellAt(r, c).firstPosition());
            EXPECT_EQ(cell.blockFormat().leftMargin(), 0) << r << " " << c;
            EXPECT_EQ(cell.blockFormat().textIndent(), 0) << r << " " << c;
        }
}

TEST_F(ExportCommandsTest, TheCodeSystemAsRichTextIndentsEachLevelAndSetsMemosApart)
{
    const qint32 top = document.NewCode({0, QStringLiteral("Emotions"), 0, {}, {}});
    const qint32 joy = document.NewCode({top, QStringLiteral("Joy"), 0, {}, {}});
    ASSERT_GT(document.NewCode({joy, QStringLiteral("At night"), 0, {}, {}}), 0);
    ASSERT_GT(document.NewCode({0, QStringLiteral("Places"), 0, {}, {}}), 0);
    bool created = false;
    ASSERT_GT(document.GetMemosAndLinks().GetObjectMemo(ObjectKind::Codes, joy, created, true, QByteArray("{\\rtf1\\ansi About joy}")), 0);
    QCoreApplication::processEvents();

    const QString file = dir.file(QStringLiteral("codes.rtf"));
    messages.AddAnswers({MessageAnswer::Yes});   // with the memos
    messages.files.append({file});
    ClickExport(613);
    QTextDocument read;
    ASSERT_TRUE(rtf::ReadRtf(BytesOf(file), read).ok);
    struct Line {
        QString text;
        double margin;
        bool italic;
    };
    QList<Line> lines;
    for (QTextBlock block = read.begin(); block.isValid(); block = block.next())
        if (!block.text().isEmpty())
            lines.append({block.text(), block.blockFormat().leftMargin(), block.begin().fragment().charFormat().fontItalic()});
    ASSERT_EQ(lines.size(), 5);
    const double step = lines[2].margin;
    ASSERT_GT(step, 0);
    // Each code one step in per level; the memo one step further than its
    // code, in italics.
    const struct {
        const char* text;
        int level;
        bool italic;
    } expected[] = {{"Places [0]", 0, false}, {"Emotions [0]", 0, false}, {"Joy [0]", 1, false},
                    {"About joy", 2, true}, {"At night [0]", 2, false}};   // a new top-level code comes first
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(lines[i].text, QString::fromUtf8(expected[i].text)) << i;
        EXPECT_DOUBLE_EQ(lines[i].margin, expected[i].level * step) << i;
        EXPECT_EQ(lines[i].italic, expected[i].italic) << i;
    }
}

TEST_F(ExportCommandsTest, TheCodingsListAsTabTextHoldsTheWholeSegment)
{
    const QString segment = QStringLiteral("The segment begins, ") + QString(100, u'x') + QStringLiteral(" and ends here.");
    const qint32 code = document.NewCode({0, QStringLiteral("Theme"), 0, {}, {}});
    doctest::AddRow(db(), ObjectKind::Codings,
                    {{CodingField::Document, text},
                     {CodingField::Code, code},
                     {CodingField::StartChar, 0},
                     {CodingField::FinishChar, qint32(segment.size())},
                     {CodingField::Preview, segment.left(63)},
                     {CodingField::Text, doctest::RtfOf({segment})}});
    frametest::ClickMenuCommand(*frame, frametest::kWindowMenu, ListWindowCommand::CodingsList);
    QCoreApplication::processEvents();
    ObjectListWindow* window = frame->ListWindows().Window(CListWindows::Codings);
    ASSERT_NE(window, nullptr);
    for (const MessageAnswer unicode : {MessageAnswer::Yes, MessageAnswer::No}) {
        const QString file = dir.file(unicode == MessageAnswer::Yes ? QStringLiteral("codings16.txt")
                                                                    : QStringLiteral("codings8.txt"));
        messages.files.append({file});
        messages.AddAnswers({unicode});
        // The first export's wait window took the activation while it was up.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, testutil::kEventWaitMs));
        QTest::keyClick(window->List1(), Qt::Key_E, Qt::ControlModifier);
        QCoreApplication::processEvents();
        const QByteArray bytes = BytesOf(file);
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf8);
        const QString content = decoder.decode(bytes);
        const QStringList lines = content.split(QStringLiteral("\r\n"));
        ASSERT_EQ(lines.size(), 3) << file.toStdString();   // header, the coding, after the last line end
        EXPECT_TRUE(lines[1].contains(segment)) << lines[1].toStdString();
        EXPECT_EQ(lines[1].count(u'\t'), lines[0].count(u'\t'));
    }
}

TEST_F(ExportCommandsTest, TabTextAsksBeforeTheCodePageLosesCharacters)
{
    // Greek, Chinese and an emoji (one character of two units): nine lost.
    for (const QString& name : {QStringLiteral(u"Ελπίδα"), QStringLiteral(u"希望"), QStringLiteral(u"Joy \U0001F600")})
        ASSERT_GT(document.NewCode({0, name, 0, {}, {}}), 0);
    const QString file = dir.file(QStringLiteral("matrix.txt"));
    const QByteArray old("old\r\n");
    const QString question = LoadString(218090).arg(9).arg(QStringLiteral("matrix.txt"));
    struct Case {
        MessageAnswer answer;
        QByteArray begins;     // the file's first bytes afterwards
        QByteArray contains;
    };
    const Case cases[] = {
        {MessageAnswer::Cancel, old, old},   // nothing written
        {MessageAnswer::No, QByteArray(), "\tJoy ?\t??\t??????"},   // as the code tree: the last made first
        {MessageAnswer::Yes, "\xFF\xFE", QByteArray(reinterpret_cast<const char*>(u"\t希望\t"), 8)},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(testutil::WriteFile(file, old));
        messages.texts.clear();
        messages.files.append({file});
        messages.AddAnswers({MessageAnswer::No, c.answer});   // not Unicode, then the warning
        ClickExport(619);
        const QByteArray bytes = BytesOf(file);
        EXPECT_EQ(messages.texts, QStringList({LoadString(100620), question})) << int(c.answer);
        EXPECT_TRUE(bytes.startsWith(c.begins)) << int(c.answer);
        EXPECT_TRUE(bytes.contains(c.contains)) << int(c.answer) << bytes.toHex().toStdString();
        if (c.answer == MessageAnswer::Cancel) {
            EXPECT_EQ(bytes, old);
        }
    }
}

TEST_F(ExportCommandsTest, AllDocumentsTwiceGiveANumberedRoot)
{
    const QString out = dir.file(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    messages.files.append({out});
    ClickExport(618);
    messages.files.append({out});
    ClickExport(618);
    const QString name = document.GetProjectName();
    EXPECT_TRUE(QFile::exists(QDir(out).filePath(name + QStringLiteral("/Interviews/Anna.rtf"))));
    EXPECT_TRUE(QFile::exists(QDir(out).filePath(name + QStringLiteral("(1)/Interviews/Paper.pdf"))))
        << QDir(out).entryList().join(u' ').toStdString();
    EXPECT_EQ(g_program.ExportFolder, out);
}

TEST_F(ExportCommandsTest, SegmentsAsPageAndTableAndTheLinkList)
{
    ClickExport(611);
    EXPECT_TRUE(QFile::exists(dir.file(LoadString(57723) + QStringLiteral(".htm"))));
    g_qdaOptions.SetValueText(QdaOption::ExcelFormat, QStringLiteral("1"));
    ClickExport(658);
    EXPECT_TRUE(QFile::exists(dir.file(LoadString(57723) + QStringLiteral(".xlsx"))));
    EXPECT_TRUE(Enabled(620));   // the project workbook
    EXPECT_TRUE(Enabled(621));
    EXPECT_TRUE(Enabled(622));

    // The geo-link list rebuilds the link overview first.
    doctest::AddRow(db(), ObjectKind::Links, {{LinkField::Document, text}, {LinkField::LinkID, -1},
                                           {LinkField::Text, QByteArray("r\0o\0u\0t\0e\0.\0k\0m\0l\0", 18)}});
    frametest::ClickMenuCommand(*frame, frametest::kWindowMenu, ListWindowCommand::GeoLinkList);
    QCoreApplication::processEvents();
    ASSERT_NE(frame->ListWindows().Window(CListWindows::GeoLinks), nullptr);
    QList<qint32> rows;
    db().GetAllKeys(ObjectKind::MapLinks, rows);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(db().GetIntValue(ObjectKind::MapLinks, rows.first(), 1), 2);
}

// The list of codes, given a name ending in ".rtf", wrote nothing and said
// nothing: its owner writes the rich text of codings, memos and search hits
// only. The list writes such a name as the tab text it writes for every
// other type it does not offer.
TEST_F(ExportCommandsTest, AListWithoutRichTextWritesTabTextForARichTextName)
{
    ASSERT_GT(document.NewCode({0, QStringLiteral("Theme"), 0, {}, {}}), 0);
    ASSERT_TRUE(frame->ListWindows().OnCommand(ListWindowCommand::CodesList));
    ObjectListWindow* list = frame->ListWindows().Window(CListWindows::Codes);
    ASSERT_NE(list, nullptr);
    const QString file = dir.file(QStringLiteral("codes.rtf"));
    messages.files.append({file});
    messages.AddAnswers({MessageAnswer::Yes});  // Unicode
    QWidget* button = list->ToolBar()->widgetForAction(list->Action(ListCommand::Export));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
    const QByteArray bytes = BytesOf(file);
    EXPECT_TRUE(bytes.startsWith("\xFF\xFE")) << bytes.toHex().toStdString();
    EXPECT_TRUE(QString(QStringDecoder(QStringDecoder::Utf16LE).decode(bytes)).contains(QStringLiteral("Theme")));
}

// A name the guard refused was kept as the type the next export proposed:
// "kv4" after the open project was chosen, "kv4-wal" after its log. The
// next dialog proposes the type it had.
TEST_F(ExportCommandsTest, ARefusedNameIsNotTheNextProposal)
{
    ShowInBrowser(text);
    const auto exportCodes = [this] {
        if (!frame->ListWindows().Window(CListWindows::Codes)) {
            ASSERT_TRUE(frame->ListWindows().OnCommand(ListWindowCommand::CodesList));
        }
        ObjectListWindow* list = frame->ListWindows().Window(CListWindows::Codes);
        ASSERT_NE(list, nullptr);
        QWidget* button = list->ToolBar()->widgetForAction(list->Action(ListCommand::Export));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
    };
    const QString inUse = LoadString(StoreText::ProjectInUse).arg(QStringLiteral("Study.kv4"));
    const QString logName = LoadString(220420).arg(QStringLiteral("Study.kv4-wal"), QStringLiteral("Study.kv4"));
    const struct {
        const char* name;
        std::function<void()> run;
        QString target;
        QList<MessageAnswer> answers;  // asked before the file is written
        QString refusal;
    } cases[] = {
        {"Code matrix…", [this] { ClickExport(619); }, path, {MessageAnswer::Yes}, inUse},            // Unicode
        {"Document in the browser…", [this] { ClickExport(614); }, path + QStringLiteral("-wal"), {MessageAnswer::No},
         logName},                                                                                     // not numbered
        {"the list of codes", exportCodes, path, {MessageAnswer::Yes}, inUse},                         // Unicode
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.prompts.clear();
        messages.files.append(QStringList());  // cancelled
        c.run();
        ASSERT_EQ(messages.prompts.size(), 1);
        const QString had = messages.prompts[0].defaultSuffix;
        ASSERT_FALSE(had.startsWith(QStringLiteral("kv4")));

        messages.texts.clear();
        messages.files.append({c.target});
        messages.AddAnswers(c.answers);
        c.run();
        ASSERT_FALSE(messages.texts.isEmpty());
        EXPECT_TRUE(messages.texts.last().contains(c.refusal)) << messages.texts.last().toStdString();

        messages.prompts.clear();
        messages.files.append(QStringList());
        c.run();
        ASSERT_EQ(messages.prompts.size(), 1);
        EXPECT_EQ(messages.prompts[0].defaultSuffix, had);
    }
}

// Code system… and Retrieved segments… asked whether to replace an
// existing "x.kv4" and only then said they write no ".kv4". The type is
// judged first; a file of a type they write is asked about by the command,
// naming it, and No keeps it.
TEST_F(ExportCommandsTest, TheTypeIsJudgedBeforeAnyQuestionOfReplacing)
{
    const QByteArray old("the file as it was");
    const QString kv4 = dir.file(QStringLiteral("x.kv4"));
    const QString rtf = dir.file(QStringLiteral("x.rtf"));
    ASSERT_TRUE(testutil::WriteFile(kv4, old));
    ASSERT_TRUE(testutil::WriteFile(rtf, old));
    for (const int command : {613, 616}) {
        SCOPED_TRACE(command);
        const QList<MessageAnswer> memos =
            command == 613 ? QList<MessageAnswer>{MessageAnswer::No} : QList<MessageAnswer>{};  // without memos
        messages.texts.clear();
        messages.prompts.clear();
        messages.files.append({kv4});
        messages.AddAnswers(memos);
        ClickExport(command);
        ASSERT_EQ(messages.prompts.size(), 1);
        EXPECT_FALSE(messages.prompts[0].askBeforeReplacing);
        EXPECT_EQ(messages.texts.last(), LoadString(ExportText::NotWritten)
                                             .arg(QStringLiteral("x.kv4"), LoadString(220421).arg(QStringLiteral("kv4"))));
        EXPECT_FALSE(messages.texts.contains(LoadString(FoundationText::ReplaceExistingFile).arg(QStringLiteral("x.kv4"))));

        messages.texts.clear();
        messages.files.append({rtf});
        messages.AddAnswers(memos);
        messages.AddAnswers({MessageAnswer::No});
        ClickExport(command);
        EXPECT_EQ(messages.texts.last(), LoadString(FoundationText::ReplaceExistingFile).arg(QStringLiteral("x.rtf")));
        EXPECT_EQ(BytesOf(rtf), old);
        EXPECT_EQ(BytesOf(kv4), old);
    }
}

}  // namespace
