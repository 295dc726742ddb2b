// The wait window of the long operations a user starts in the real frame:
// each names its work and shows how far it got. A small project stands in
// for a large one; what is checked is the lines the window was given (or
// painted), in order.

#include "framefixture.h"
#include "common/printcapture.h"
#include "common/recordingwaithost.h"

#include "app/chartcommands.h"
#include "app/listwindows.h"
#include "document/activation.h"
#include "document/documentids.h"
#include "document/openmode.h"
#include "exchange/exchangeids.h"
#include "exchange/importtexts.h"
#include "exchange/tableexports.h"
#include "foundation/ids.h"
#include "foundation/sharedtexts.h"
#include "foundation/tablewriter.h"
#include "panes/listids.h"
#include "panes/objectlistctrl.h"
#include "panes/objectlistwindow.h"
#include "retrieval/retrievalengine.h"
#include "retrieval/retrievalids.h"
#include "retrieval/segmentsctrl.h"
#include "ui/commandtoolbar.h"
#include "ui/waitwnd.h"
#include "visual/chartbrowserdlg.h"

#include <QHeaderView>
#include <QPushButton>
#include <QRegularExpression>

#include <optional>

using namespace frametest;

namespace {

constexpr int kExportMenu = 200006;
constexpr int kPrintMenu = 200007;
constexpr int kProjectWorkbookCommand = 620;
constexpr int kOpeningProject = 191613;
constexpr int kPreparingPrint = 218177;
constexpr int kPrintingPageOf = 219200;
constexpr int kMatrixCounting = 219201;
constexpr int kMatrixTable = 219202;
constexpr int kSegmentsPrint = 606;
constexpr int kSegmentsPrintWithMemos = 608;
constexpr int kSegmentsExport = 616;
constexpr int kPreparingSegmentsPrint = 220413;

/// The line of the frame's own wait window at each of its repaints.
class PaintedLines : public QObject {
public:
    PaintedLines() { qApp->installEventFilter(this); }
    ~PaintedLines() override { qApp->removeEventFilter(this); }
    QStringList lines;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            if (auto* window = qobject_cast<CWaitWnd*>(watched))
                lines.append(window->Text());
        return false;
    }
};

QString Line(const QString& work, const QString& step)
{
    return LoadString(FoundationText::WaitHeadingAndStep).arg(work, step);
}

class WaitProgressTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        TableExports::SetOpener({});
        ObjectListCtrl::SetOpenExportedFiles(false);
        g_program.DocumentsFolder = dir.path();
        g_program.ExportFolder = dir.path();
        document.SetRetrievalService(&engine);
        document.SetExportService(&exports);
        ShowFrame();
        path = MakeProject(QStringLiteral("Study.kv4"));
        OpenThroughMenu(path);
        ASSERT_NE(frame->GetDocument(), nullptr) << messages.texts.join(u'\n').toStdString();
        const qint32 group = document.NewDocumentGroupNamed(QStringLiteral("Interviews"));
        for (const char* name : {"Anna", "Ben", "Carla"}) {
            const qint32 id = document.NewDocument(group, QString::fromLatin1(name),
                                                   doctest::RtfOf({"one", "two", "three"}), {});
            ASSERT_GT(id, 0);
            documents.append(id);
        }
        for (const char* name : {"Work", "Home"}) {
            CodeRecord record;
            record.name = QString::fromLatin1(name);
            codes.append(document.NewCode(record));
            ASSERT_GT(codes.last(), 0);
        }
        // Every document: Work on ¶1, Home on ¶2.
        for (const qint32 doc : std::as_const(documents)) {
            for (int i = 0; i < 2; ++i)
                ASSERT_NE(doctest::AddRow(db(), ObjectKind::Codings,
                                          {{CodingField::Document, doc}, {CodingField::Code, codes[i]},
                                           {CodingField::StartChar, i * 4}, {CodingField::FinishChar, i * 4 + 3},
                                           {CodingField::StartPara, i + 1}, {CodingField::FinishPara, i + 1},
                                           {CodingField::Weight, 0}, {CodingField::Type, 0x0000C0}}),
                          0);
        }
        ASSERT_TRUE(document.RecountCodings());
        QCoreApplication::processEvents();
        messages.texts.clear();
    }
    void TearDown() override
    {
        ObjectListCtrl::SetWaitedSortRows(20000);
        CChartCommands::SetWaitedMatrixCodings(50'000);
        if (frame)
            frame->ChartCommands().CloseWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FrameTest::TearDown();
        document.SetRetrievalService(nullptr);
        document.SetExportService(nullptr);
    }

    /// Clicks a command in whichever menu of the bar holds it.
    void ClickMenu(int command)
    {
        ClickMenuBarCommand(*frame, command);
    }

    /// Every document and code activated: the six codings are retrieved.
    void RetrieveAll()
    {
        ASSERT_TRUE(document.GetActivation().SetItemActivation(ObjectKind::DocumentsRoot, 0, true));
        ASSERT_TRUE(document.GetActivation().SetItemActivation(ObjectKind::CodeSystemRoot, 0, true));
        QCoreApplication::processEvents();
        ASSERT_EQ(frame->Segments()->GetSegmentCount(), 6);
    }
    /// The wait line of the segment report to `file` under its count.
    static QString ExportLine(const QString& file, int done)
    {
        return Line(LoadString(TableWriterText::ExportListHeading).arg(LoadString(SharedText::Codings), file),
                    LoadString(SharedText::CountOfTotal).arg(done).arg(6));
    }
    static QString PrintLine(int done)
    {
        return Line(LoadString(kPreparingSegmentsPrint), LoadString(SharedText::CountOfTotal).arg(done).arg(6));
    }

    /// The lines from the first that starts with `first` on.
    static QStringList From(const QStringList& texts, const QString& first)
    {
        const qsizetype at = texts.indexOf(first);
        return at < 0 ? QStringList() : texts.mid(at);
    }

    retrieval::RetrievalEngine engine;
    TableExports exports;
    QString path;
    QList<qint32> documents;
    QList<qint32> codes;
};

}  // namespace

// The window is painted with the name of the work from its first picture
// on; then each part of the project read is named.
TEST_F(WaitProgressTest, OpeningAProjectNamesItsWorkFromTheFirstPaint)
{
    {
        const QString other = MakeProject(QStringLiteral("Other.kv4"));
        PaintedLines painted;
        OpenThroughMenu(other);
        ASSERT_EQ(OpenPath(), other);
        ASSERT_FALSE(painted.lines.isEmpty());
        EXPECT_EQ(painted.lines.first(), LoadString(kOpeningProject).arg(other));
        EXPECT_FALSE(painted.lines.contains(QString())) << painted.lines.join(u'|').toStdString();
    }
    testutil::RecordingWaitHost host;
    OpenThroughMenu(path);
    ASSERT_EQ(host.opened, 1);
    const QStringList texts = host.texts;
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.first(), LoadString(kOpeningProject).arg(path));
    const qsizetype documentsAt = texts.indexOf(LoadString(DocumentText::LoadingDocuments));
    const qsizetype codingsAt = texts.indexOf(LoadString(DocumentText::LoadingCodings));
    const qsizetype preparingAt = texts.indexOf(LoadString(DocumentText::PreparingProject));
    EXPECT_GT(documentsAt, 0);
    EXPECT_GT(codingsAt, documentsAt);
    EXPECT_GT(preparingAt, codingsAt);
    EXPECT_EQ(host.closed, 1);
}

// Counting the code matrix of many codings counts its documents, in the
// frame's own window from its first picture on; a few codings need no
// window.
TEST_F(WaitProgressTest, CodeMatrixCountsItsDocumentsWhenThereAreManyCodings)
{
    {
        testutil::RecordingWaitHost host;
        ClickMenu(ChartFrameCommand::CodeMatrix);
        ASSERT_NE(frame->ChartCommands().Window(int(ChartVariant::CodeMatrix)), nullptr);
        EXPECT_EQ(host.opened, 0);
    }
    CChartCommands::SetWaitedMatrixCodings(6);   // the fixture's codings
    const QString counting = LoadString(kMatrixCounting);
    const QString table = LoadString(kMatrixTable);
    {
        PaintedLines painted;
        ClickMenu(ChartFrameCommand::CodeMatrix);
        ASSERT_FALSE(painted.lines.isEmpty());
        EXPECT_EQ(painted.lines.first(), table.arg(0).arg(2));
    }
    testutil::RecordingWaitHost host;
    ClickMenu(ChartFrameCommand::CodeMatrix);
    CChartBrowserDlg* window = frame->ChartCommands().Window(int(ChartVariant::CodeMatrix));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(host.opened, 1);
    EXPECT_EQ(host.closed, 1);
    // The table's rows, one per code, then the documents counted.
    ASSERT_GE(host.texts.size(), 4);
    EXPECT_EQ(host.texts.first(), table.arg(0).arg(2));
    EXPECT_TRUE(host.texts.contains(table.arg(2).arg(2))) << host.texts.join(u'|').toStdString();
    EXPECT_TRUE(host.texts.contains(counting.arg(0).arg(3))) << host.texts.join(u'|').toStdString();
    EXPECT_EQ(host.texts.last(), counting.arg(3).arg(3));
    // What was counted under the window is the matrix: each document has
    // one coding of each code.
    EXPECT_EQ(window->m_tableB, QList<qint32>(6, 1));
}

// The window names the table and its file; under that its rows are counted
// up to the last.
TEST_F(WaitProgressTest, CodeMatrixToExcelCountsItsRows)
{
    ClickMenu(ChartFrameCommand::CodeMatrix);
    CChartBrowserDlg* window = frame->ChartCommands().Window(int(ChartVariant::CodeMatrix));
    ASSERT_NE(window, nullptr);
    testutil::RecordingWaitHost host;
    QAction* action = window->ToolBar()->CommandAction(SharedCommand::OpenInExcel);
    ASSERT_NE(action, nullptr);
    QTest::mouseClick(window->ToolBar()->widgetForAction(action), Qt::LeftButton);
    QCoreApplication::processEvents();
    // After the rows the book is written out under the heading alone, and an
    // .xls is converted by LibreOffice under a line that counts the seconds.
    QStringList texts = host.texts;
    ASSERT_FALSE(texts.isEmpty());
    const QString heading = texts.first();
    const QString converting =
        LoadString(FoundationText::WaitHeadingAndStep).arg(heading, LoadString(FoundationText::ConvertingToXls));
    while (!texts.isEmpty() && (testutil::Untimed(texts.last()) == converting || texts.last() == heading))
        texts.removeLast();
    EXPECT_GE(host.opened, 1);
    EXPECT_EQ(host.closed, host.opened);
    ASSERT_GE(texts.size(), 2) << texts.join(u'|').toStdString();
    EXPECT_TRUE(heading.startsWith(LoadString(TableWriterText::ExportTableHeading).section(u'%', 0, 0)))
        << heading.toStdString();
    const QString last = texts.last();
    ASSERT_TRUE(last.startsWith(heading)) << last.toStdString();
    const QStringList counts = last.mid(heading.size()).split(QRegularExpression(QStringLiteral("\\D+")), Qt::SkipEmptyParts);
    ASSERT_EQ(counts.size(), 2) << last.toStdString();
    EXPECT_EQ(counts[0], counts[1]);
    EXPECT_GE(counts[0].toInt(), int(codes.size()));
    EXPECT_EQ(last, LoadString(FoundationText::WaitHeadingAndStep)
                        .arg(heading, LoadString(SharedText::CountOfTotal).arg(counts[0]).arg(counts[1])));
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(u'\n').toStdString();
}

// Every sheet is named under the work; the codings' count reaches all of
// them; the file's name shows while the book is saved.
TEST_F(WaitProgressTest, ProjectWorkbookNamesEachSheetAndCountsItsRows)
{
    const QString book = dir.file(QStringLiteral("whole.xlsx"));
    messages.files.append({book});
    testutil::RecordingWaitHost host;
    ClickSubmenuCommand(*frame, kFileMenu, kExportMenu, kProjectWorkbookCommand);
    ASSERT_TRUE(QFile::exists(book)) << messages.texts.join(u'\n').toStdString();
    EXPECT_EQ(host.opened, 1);
    EXPECT_EQ(host.closed, 1);
    const QString work = LoadString(ExportText::ProjectToExcel);
    ASSERT_FALSE(host.texts.isEmpty());
    EXPECT_EQ(host.texts.first(), work);
    QList<qsizetype> places;
    for (const int sheet : {SharedText::DocumentSystem, SharedText::CodeSystem, ListText::MemosCount,
                            SharedText::Codings, SharedText::DocumentsHeading, SharedText::DocumentVariables,
                            SharedText::GeoLinks}) {
        places.append(host.texts.indexOf(Line(work, LoadString(sheet))));
        EXPECT_GT(places.last(), 0) << sheet << ": " << host.texts.join(u'|').toStdString();
    }
    EXPECT_TRUE(std::is_sorted(places.begin(), places.end()));
    const QString codingsDone =
        Line(Line(work, LoadString(SharedText::Codings)), LoadString(SharedText::CountOfTotal).arg(6).arg(6));
    EXPECT_TRUE(host.texts.contains(codingsDone)) << host.texts.join(u'|').toStdString();
    EXPECT_EQ(host.texts.last(), Line(work, QStringLiteral("whole.xlsx")));
}

// A long list reads its sort values counted, then says it puts the rows in
// order; a short one sorts without the window.
TEST_F(WaitProgressTest, SortingALongListCountsTheRowsItReads)
{
    ClickMenuCommand(*frame, kWindowMenu, ListWindowCommand::CodingsList);
    ObjectListWindow* window = frame->ListWindows().Window(CListWindows::Codings);
    ASSERT_NE(window, nullptr);
    ObjectListCtrl* list = window->List1();
    ASSERT_EQ(list->RowCount(), 6);
    QHeaderView* header = list->horizontalHeader();
    const auto clickColumn = [&](qint32 field) {
        const int column = list->ColumnOfField(field);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                                 header->height() / 2));
        QCoreApplication::processEvents();
    };
    {
        testutil::RecordingWaitHost host;
        clickColumn(CodingField::Document);
        EXPECT_EQ(host.opened, 0);
    }
    ObjectListCtrl::SetWaitedSortRows(2);
    testutil::RecordingWaitHost host;
    clickColumn(CodingField::Document);   // the other way round
    EXPECT_EQ(host.opened, 1);
    EXPECT_EQ(host.closed, 1);
    EXPECT_EQ(host.texts, QStringList({LoadString(ListText::SortReading).arg(0).arg(6),
                                       LoadString(ListText::SortReading).arg(6).arg(6),
                                       LoadString(ListText::SortOrdering).arg(6)}));
}

// Thousands of codings deleted from the list's selection: the window counts
// them up to the last, then names what follows, and closes once.
TEST_F(WaitProgressTest, DeletingManyCodingsCountsThemAndNamesTheWindowsStep)
{
    constexpr int kDeleted = 2000;   // where a deletion starts to take seconds
    for (int i = 0; i < kDeleted - 6; ++i)
        ASSERT_NE(doctest::AddRow(db(), ObjectKind::Codings,
                                  {{CodingField::Document, documents[i % 3]}, {CodingField::Code, codes[i % 2]},
                                   {CodingField::StartChar, 0}, {CodingField::FinishChar, 3},
                                   {CodingField::StartPara, 1}, {CodingField::FinishPara, 1},
                                   {CodingField::Weight, 0}, {CodingField::Type, 0x0000C0}}),
                  0);
    ASSERT_TRUE(document.RecountCodings());
    ASSERT_EQ(db().GetRowCount(ObjectKind::Codings), kDeleted);
    ClickMenuCommand(*frame, kWindowMenu, ListWindowCommand::CodingsList);
    ObjectListWindow* window = frame->ListWindows().Window(CListWindows::Codings);
    ASSERT_NE(window, nullptr);
    ObjectListCtrl* list = window->List1();
    ASSERT_EQ(list->RowCount(), kDeleted);
    list->SelectAllRows();
    const QList<quint32> selected = list->SelectedIds();
    ASSERT_EQ(selected.size(), kDeleted);
    const bool asked = g_qdaOptions.GetBool(QdaOption::AskBeforeDeleting);
    g_qdaOptions.SetBool(QdaOption::AskBeforeDeleting, false);
    testutil::RecordingWaitHost host;
    QMenu* menu = RightClick(ObjectKind::Codings, qint32(selected.first()), list->ControlId(), selected);
    ASSERT_NE(menu, nullptr);
    ClickCommandIn(menu, ID_OBJ_CODING_DELETE);
    QCoreApplication::processEvents();
    g_qdaOptions.SetBool(QdaOption::AskBeforeDeleting, asked);

    EXPECT_EQ(db().GetRowCount(ObjectKind::Codings), 0);
    EXPECT_EQ(list->RowCount(), 0);
    EXPECT_EQ(host.opened, 1);
    EXPECT_EQ(host.closed, 1);
    const QString counted = LoadString(218950);
    ASSERT_GE(host.texts.size(), 3);
    EXPECT_EQ(host.texts.first(), counted.arg(0).arg(kDeleted));
    EXPECT_TRUE(host.texts.contains(counted.arg(kDeleted).arg(kDeleted))) << host.texts.join(u'\n').toStdString();
    // Then the windows' step, counting the changed objects they hear of.
    const qsizetype windows = host.texts.indexOf(LoadString(218951));
    ASSERT_GE(windows, 0) << host.texts.join(u'\n').toStdString();
    EXPECT_GT(windows, host.texts.indexOf(counted.arg(kDeleted).arg(kDeleted)));
    EXPECT_TRUE(host.texts.last().startsWith(LoadString(218951))) << host.texts.join(u'\n').toStdString();
}

// The print names itself before the first page and counts the pages.
TEST_F(WaitProgressTest, CodedTextPrintCountsItsPages)
{
    ASSERT_TRUE(document.SetOpenDocument(documents.first(), OpenMode::ActiveTab));
    QCoreApplication::processEvents();
    testutil::PrintCapture capture(dir.path());
    messages.AddAnswers({MessageAnswer::Yes});   // with the codes in the margin
    testutil::RecordingWaitHost host;
    ClickSubmenuCommand(*frame, kFileMenu, kPrintMenu, SharedCommand::PrintDocument);
    ASSERT_EQ(capture.files.size(), 1);
    EXPECT_EQ(host.opened, 1);
    EXPECT_EQ(host.closed, 1);
    EXPECT_EQ(host.texts, QStringList({LoadString(kPreparingPrint), LoadString(kPrintingPageOf).arg(1).arg(1)}));
}

TEST_F(WaitProgressTest, ImportsNameTheirWorkAndCountWhatTheyMade)
{
    // A structured text: the blocks found, then the documents coded.
    const QString rtf = dir.file(QStringLiteral("Interviews.rtf"));
    ASSERT_TRUE(testutil::WriteFile(rtf, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 #TEXT Dora\\par "
                                         "#CODE Mood\\par fine\\par #ENDCODE\\par #TEXT Emil\\par hello\\par}"));
    {
        messages.files.append({rtf});
        messages.AddAnswers({MessageAnswer::No});
        testutil::RecordingWaitHost host;
        ClickSubmenuCommand(*frame, kFileMenu, ImportsText::ImportMenu, ImportsCommand::StructuredTexts);
        ASSERT_FALSE(host.texts.isEmpty());
        EXPECT_EQ(host.texts.first(), LoadString(ImportsText::ReadingFile));
        const QStringList found = From(host.texts, LoadString(ImportsText::CreatingDocument).arg(1));
        EXPECT_TRUE(found.contains(LoadString(ImportsText::CreatingDocument).arg(2)))
            << host.texts.join(u'|').toStdString();
        EXPECT_TRUE(host.texts.contains(LoadString(ImportsText::CodingDocument).arg(2).arg(2)))
            << host.texts.join(u'|').toStdString();
    }
    // An XML project: each document counted.
    const QString folder = dir.file(QStringLiteral("export"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char* name : {"a", "b"})
        ASSERT_TRUE(testutil::WriteFile(folder + QStringLiteral("/%1.rtf").arg(QString::fromLatin1(name)),
                                        "{\\rtf1\\ansi hello\\par world\\par}"));
    const QString xml = folder + QStringLiteral("/Study.xml");
    ASSERT_TRUE(testutil::WriteFile(xml, R"(<?xml version="1.0"?>
<storedHU>
 <codes><code id="c1" name="Greeting" color="00FF00"/></codes>
 <dataSources><dataSource id="d1" loc="&lt;HUPATH&gt;\a.rtf" mime="text/rtf"/><dataSource id="d2" loc="&lt;HUPATH&gt;\b.rtf" mime="text/rtf"/></dataSources>
 <primDocs><primDoc id="p1" name="A" loc="d1"/><primDoc id="p2" name="B" loc="d2"/></primDocs>
</storedHU>
)"));
    messages.files.append({xml});
    testutil::RecordingWaitHost host;
    ClickSubmenuCommand(*frame, kFileMenu, ImportsText::ImportMenu, ImportsText::XmlImportCommand);
    EXPECT_EQ(OpenPath(), folder + QStringLiteral("/Study.kv4"));
    const QStringList imported = From(host.texts, LoadString(ImportsText::XmlImportWaiting));
    const QString document = LoadString(ImportsText::XmlDocumentsProgress);
    EXPECT_TRUE(imported.contains(document.arg(1).arg(2))) << host.texts.join(u'|').toStdString();
    EXPECT_TRUE(imported.contains(document.arg(2).arg(2))) << host.texts.join(u'|').toStdString();
}

// The report of the retrieved segments is built under a window that counts
// them from its first line on, before the print dialog (then the print's
// own window counts its pages) and before the RTF file is written (then
// under the heading alone).
TEST_F(WaitProgressTest, TheSegmentReportCountsItsSegmentsBeforeThePrintAndTheFile)
{
    RetrieveAll();
    {
        testutil::PrintCapture capture(dir.path());
        testutil::RecordingWaitHost host;
        ClickSubmenuCommand(*frame, kFileMenu, kPrintMenu, kSegmentsPrintWithMemos);
        ASSERT_EQ(capture.files.size(), 1);
        EXPECT_EQ(host.opened, 2);
        EXPECT_EQ(host.closed, 2);
        const QString heading = LoadString(kPreparingSegmentsPrint);
        EXPECT_EQ(host.texts.mid(0, 2), QStringList({heading, PrintLine(0)}));
        const qsizetype built = host.texts.indexOf(PrintLine(6));
        EXPECT_GT(built, 1) << host.texts.join(u'|').toStdString();
        EXPECT_GT(host.texts.indexOf(LoadString(kPreparingPrint)), built) << host.texts.join(u'|').toStdString();
    }
    const QString file = dir.file(QStringLiteral("segments.rtf"));
    messages.files.append({file});
    messages.AddAnswers({MessageAnswer::Yes});   // with the memos
    testutil::RecordingWaitHost host;
    ClickSubmenuCommand(*frame, kFileMenu, kExportMenu, kSegmentsExport);
    ASSERT_TRUE(QFile::exists(file)) << messages.texts.join(u'\n').toStdString();
    EXPECT_EQ(host.opened, 1);
    EXPECT_EQ(host.closed, 1);
    const QString heading = LoadString(TableWriterText::ExportListHeading).arg(LoadString(SharedText::Codings),
                                                                                QStringLiteral("segments.rtf"));
    EXPECT_EQ(host.texts.mid(0, 2), QStringList({heading, ExportLine(QStringLiteral("segments.rtf"), 0)}));
    EXPECT_TRUE(host.texts.contains(ExportLine(QStringLiteral("segments.rtf"), 6))) << host.texts.join(u'|').toStdString();
    EXPECT_EQ(host.texts.value(host.texts.size() - 1), heading);
}

// The report's window offers its Cancel from its first count on; a click on
// it, or Escape, stops the build: no print dialog and nothing printed, or
// no file written (an old one stays as it was) and the user told so. So
// does a Cancel taken at the last count, once the report is whole, and one
// taken while the RTF is written out, when the window names the file alone.
TEST_F(WaitProgressTest, TheSegmentReportStopsAtItsCancelAndPrintsOrWritesNothing)
{
    RetrieveAll();
    const QString name = QStringLiteral("segments.rtf");
    const QString target = dir.file(name);
    const QString writing = LoadString(TableWriterText::ExportListHeading).arg(LoadString(SharedText::Codings), name);
    enum class Stop { Button, Escape, LastCount, Writing };
    const struct {
        const char* name;
        int command;
        Stop stop;
        QByteArray before;   // the file there before the export; none when empty
    } cases[] = {
        {"print, the Cancel button", kSegmentsPrint, Stop::Button, {}},
        {"print with memos, Escape", kSegmentsPrintWithMemos, Stop::Escape, {}},
        {"print, a Cancel at the last count", kSegmentsPrint, Stop::LastCount, {}},
        {"RTF export, the Cancel button", kSegmentsExport, Stop::Button, {}},
        {"RTF export over an old file, Escape", kSegmentsExport, Stop::Escape, "{\\rtf1 the old report\\par}"},
        {"RTF export over an old file, a Cancel at the last count", kSegmentsExport, Stop::LastCount,
         "{\\rtf1 the old report\\par}"},
        {"RTF export over an old file, the Cancel button as the file is written", kSegmentsExport, Stop::Writing,
         "{\\rtf1 the old report\\par}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool print = c.command != kSegmentsExport;
        QFile::remove(target);
        if (!c.before.isEmpty()) {
            ASSERT_TRUE(testutil::WriteFile(target, c.before));
        }
        if (!print) {
            messages.files.append({target});
            // The command asks before it replaces the old file, then about
            // the memos.
            if (!c.before.isEmpty())
                messages.AddAnswers({MessageAnswer::Yes});
            messages.AddAnswers({MessageAnswer::Yes});   // with the memos
        }
        messages.texts.clear();
        testutil::PrintCapture capture(dir.path());
        const QString first = c.stop == Stop::Writing ? writing : print ? PrintLine(0) : ExportLine(name, 0);
        QString shown;
        std::optional<testutil::RecordingWaitHost> host;
        QTimer user;
        if (c.stop == Stop::LastCount) {
            host.emplace();
            host->cancelAt = print ? PrintLine(6) : ExportLine(name, 6);
        } else {
            QObject::connect(&user, &QTimer::timeout, [&] {
                if (!shown.isEmpty())
                    return;
                for (QWidget* widget : QApplication::topLevelWidgets())
                    if (auto* wait = qobject_cast<CWaitWnd*>(widget);
                        wait && wait->isVisible() && wait->CancelButton() && wait->CancelButton()->isVisible()
                        && (c.stop != Stop::Writing || wait->Text() == writing)) {
                        shown = wait->Text();
                        if (c.stop == Stop::Escape)
                            QTest::keyClick(frame.get(), Qt::Key_Escape);
                        else
                            QTest::mouseClick(wait->CancelButton(), Qt::LeftButton);
                        return;
                    }
            });
            user.start(0);
        }
        ClickSubmenuCommand(*frame, kFileMenu, print ? kPrintMenu : kExportMenu, c.command);
        user.stop();
        if (host) {
            EXPECT_TRUE(host->cancel) << host->texts.join(u'|').toStdString();
            EXPECT_EQ(host->opened, 1) << "the print's own window did not follow";
            EXPECT_EQ(host->texts.value(1), first);
            host.reset();
        } else {
            EXPECT_EQ(shown, first) << "the Cancel was offered with the first line";
        }
        EXPECT_EQ(capture.dialogs, 0);
        EXPECT_TRUE(capture.files.isEmpty());
        QStringList told;
        if (!print && !c.before.isEmpty())
            told.append(LoadString(FoundationText::ReplaceExistingFile).arg(name));
        if (!print)
            told << LoadString(RetrievalText::MemosInReport) << LoadString(TableWriterText::ExportCancelled).arg(name);
        EXPECT_EQ(messages.texts, told);
        if (c.before.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(target));
        } else {
            EXPECT_EQ(testutil::ReadFile(target), c.before);
        }
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("segments*"), QStringLiteral("*.pdf")},
                                             QDir::AllEntries | QDir::Hidden),
                  c.before.isEmpty() ? QStringList() : QStringList{name});
        EXPECT_EQ(GetWaitWindow(), nullptr);
    }
}
