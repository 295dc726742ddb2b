// The print commands of the frame, reached through the caption buttons of
// the trees, the retrieved segments and the browser, printed into PDF files
// and read back.

#include "browser/scriptsamples.h"
#include "browser/studyframe.h"
#include "common/printcapture.h"
#include "document/documentids.h"
#include "document/memosandlinks.h"
#include "platform/rtf/rtfwriter.h"
#include "app/panecontroller.h"

#include <QRegularExpression>
#include <QTextDocument>

using namespace browsertest;

namespace {

// Drives the frame's print commands through their buttons or command numbers and checks the text
// read back from the captured PDF files. A click made by ClickCaption prints into the directory
// given to the capture member, and LastPrint then returns the newest file as one string per page.
// Questions asked on the way are answered by a ScriptedMessages object, which has to exist before
// the click and stay alive during it. A project must be open first, because without one the
// commands return without showing a dialog. The capture counts files and dialogs over the whole
// test, so a test that prints twice expects two files.
class Printing : public StudyFrame {
protected:
    void SetUp() override
    {
        StudyFrame::SetUp();
        // The capture member is built before SetUp runs and receives only the path, so the
        // directory itself has to exist before a test prints.
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("prints")));
    }
    /// Clicks the caption button of a command in the view that hosts a pane.
    void ClickCaption(PaneController::View view, int command)
    {
        QToolButton* button = frame->Panes().ViewAt(view)->PaneButton(command);
        ASSERT_NE(button, nullptr) << "command " << command;
        // A mouse click on a hidden or disabled button would print nothing, and the test would
        // fail later with a less telling message. A failed ASSERT here leaves only this helper,
        // not the calling test.
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << "command " << command;
        QTest::mouseClick(button, Qt::LeftButton);
        // Handles events the click left in the queue before the caller looks at the result.
        QCoreApplication::processEvents();
    }
    // Reads the newest file anew on each call, so pages fetched before a second print still
    // describe the first one.
    QStringList LastPrint() const { return testutil::PrintedPages(capture.LastFile()); }
    /// Codes "honey" in Anna with Honey by dragging the code onto the word.
    void CodeHoney()
    {
        // One past the position found, so that the selection and the drop both fall inside the
        // word and not on its edge.
        SelectWordAt(text(), At(QStringLiteral("honey")) + 1);
        ASSERT_TRUE(DragNodeToText(*frame->CodeTree(), ObjectKind::Codes, honey, At(QStringLiteral("honey")) + 1));
        // The segment shows up only while its document and code are activated, so callers run
        // OpenAnnaActivated first.
        ASSERT_EQ(Retrieved().size(), 1);
    }

    // The directory object belongs to the base class and is therefore built before this
    // initializer uses it.
    testutil::PrintCapture capture{dir.file(QStringLiteral("prints"))};
};

TEST_F(Printing, DocumentTreePrintsItsGroupsAndDocumentsUnderTheProjectTitle)
{
    OpenThroughMenu(path);
    ASSERT_EQ(OpenPath(), path);
    ClickCaption(PaneController::Blau, TreePaneWindow::Print);
    const QStringList pages = LastPrint();
    ASSERT_EQ(pages.size(), 1);
    for (const char* text : {"Project: Study", "Interviews", "Anna", "Ben"})
        EXPECT_TRUE(pages[0].contains(QString::fromLatin1(text))) << text;
}

TEST_F(Printing, CodeTreePrintsItsCodesWithTheirMemosOnlyWhenAsked)
{
    OpenThroughMenu(path);
    ASSERT_EQ(OpenPath(), path);
    QTextDocument memo;
    memo.setPlainText(QStringLiteral("Sweet things in the talks"));
    bool created = false;
    // The memo is stored before the first print, so its absence there comes from the answer No and
    // not from a missing memo.
    ASSERT_NE(document.GetMemosAndLinks().GetObjectMemo(ObjectKind::Codes, honey, created, true, rtf::WriteRtf(memo)), 0);

    {
        testutil::ScriptedMessages answers({MessageAnswer::No});
        ClickCaption(PaneController::Green, CObjTreeCtrl::Print);
        EXPECT_EQ(answers.texts, QStringList{LoadString(101042)});
    }
    QStringList pages = LastPrint();
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Honey")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Bees")));
    // Together with the Yes print below, this shows that the answer alone decides whether the memo
    // is printed.
    EXPECT_FALSE(pages[0].contains(QStringLiteral("Sweet things")));

    {
        testutil::ScriptedMessages answers({MessageAnswer::Yes});
        ClickCaption(PaneController::Green, CObjTreeCtrl::Print);
    }
    pages = LastPrint();
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Sweet things in the talks")));
    EXPECT_EQ(capture.files.size(), 2);
}

TEST_F(Printing, RetrievedSegmentsPrintTheirReportWithOrWithoutMemos)
{
    OpenAnnaActivated();
    CodeHoney();
    for (const MessageAnswer answer : {MessageAnswer::No, MessageAnswer::Yes}) {
        {
            testutil::ScriptedMessages answers({answer});
            ClickCaption(PaneController::Black, 606);
            EXPECT_EQ(answers.texts.size(), 1);
        }
        const QStringList pages = LastPrint();
        ASSERT_EQ(pages.size(), 1);
        // The search is case-sensitive: "Honey" finds the code's name and "honey" the coded word,
        // so neither can stand in for the other.
        for (const char* text : {"Project: Study", "Anna", "Honey", "honey"})
            EXPECT_TRUE(pages[0].contains(QString::fromLatin1(text))) << text;
    }
    EXPECT_EQ(capture.files.size(), 2);
}

TEST_F(Printing, ALongSegmentListPrintsEveryPageWhenLaidOutAStretchAtATime)
{
    // A document of many paragraphs, each coded with Honey.
    constexpr int kParagraphs = 90;
    qint32 interviews = 0;
    {
        QStringList paragraphs;
        // The repeat count runs from 1 to 4 (n = 1 gives 2, n = 3 gives 4, n = 4 gives 1), so the
        // segments differ in length.
        for (int n = 1; n <= kParagraphs; ++n)
            paragraphs.append(QStringLiteral("Paragraph %1 tells of honey. ").arg(n)
                              + QStringLiteral("The hives stood by the wall. ").repeated(1 + n % 4));
        // The rows are written before the project is opened, so the frame loads them like any
        // stored study.
        ChangeStudy([&](CKorDoc&, TopicDatabase& store) {
            interviews = doctest::AddRow(store, ObjectKind::Documents,
                                         {{DocumentField::Name, QStringLiteral("Long talk")},
                                          {DocumentField::Text, doctest::RtfOf(paragraphs)}});
            int start = 0;
            for (int n = 1; n <= kParagraphs; ++n) {
                const int length = int(paragraphs.at(n - 1).size());
                doctest::AddRow(store, ObjectKind::Codings,
                                {{CodingField::Document, interviews}, {CodingField::Code, honey},
                                 {CodingField::StartChar, start}, {CodingField::FinishChar, start + length},
                                 {CodingField::StartPara, n}, {CodingField::FinishPara, n}, {CodingField::IsText, 1}});
                // The extra 1 is the paragraph break. Paragraph 1 has 28 + 2 * 29 = 86 characters
                // and is coded from 0 to 86, so paragraph 2 starts at 87.
                start += length + 1;
            }
        });
    }
    OpenThroughMenu(path);
    ASSERT_EQ(OpenPath(), path);
    ClickNode(*frame->DocumentTree(), ObjectKind::Documents, interviews, Qt::ControlModifier);
    ClickNode(*frame->CodeTree(), ObjectKind::Codes, honey, Qt::ControlModifier);
    // Each coding gives one segment, so 90 confirms that both activations worked before anything
    // is printed.
    ASSERT_EQ(frame->Segments()->GetSegmentCount(), kParagraphs);

    const auto print = [&] {
        testutil::ScriptedMessages answers({MessageAnswer::No});
        ClickCaption(PaneController::Black, 606);
        EXPECT_EQ(answers.texts.size(), 1) << "only the question about memos";
        return LastPrint();
    };
    const QStringList whole = print();
    // Several pages are needed, or the comparison would say little about page ends.
    ASSERT_GE(whole.size(), 4);
    // The limits outlast this test, so the previous ones are put back right after the print,
    // before an ASSERT can leave the test.
    const PrintStretches::Limits previous = PrintStretches::SetLimits({600, 12, 16'000'000});
    const QStringList stretched = print();
    PrintStretches::SetLimits(previous);
    // The loop below uses one page index for both lists, so their sizes must agree.
    ASSERT_EQ(stretched.size(), whole.size());
    // One slot more than there are segments, so that segment n is counted at index n.
    QList<int> seen(kParagraphs + 1, 0);
    static const QRegularExpression told(QStringLiteral("Paragraph (\\d+) tells"));
    // Qt's layout of the whole text now and then leaves a line across a
    // page's end, as the text before it falls; a stretch laid out on its own
    // moves that line to the next page. So a page may end a line before the
    // whole text's page does: the lines are compared over all pages.
    static const QRegularExpression lineEnd(QStringLiteral("\\r?\\n"));
    QStringList wholeLines;
    QStringList stretchedLines;
    for (int page = 0; page < stretched.size(); ++page) {
        const QStringList lines = stretched[page].split(lineEnd);
        const QStringList wholePage = whole[page].split(lineEnd);
        // The header and the page number come first.
        EXPECT_EQ(lines.mid(0, 2), wholePage.mid(0, 2)) << "page " << page + 1;
        stretchedLines += lines.mid(2);
        wholeLines += wholePage.mid(2);
        EXPECT_TRUE(stretched[page].contains(QStringLiteral("Long talk"))) << "blank page " << page + 1;
        // A number above 90 is counted in slot 90, which keeps the index in range and shows up
        // there as a wrong count.
        for (auto it = told.globalMatch(stretched[page]); it.hasNext();)
            ++seen[std::min(kParagraphs, it.next().captured(1).toInt())];
    }
    // A line that ends page 2 in one print and opens page 3 in the other keeps its place in the
    // joined list, while a lost, doubled or reordered line does not.
    EXPECT_EQ(stretchedLines, wholeLines);
    // Catches what the comparison cannot: a segment missing from both prints, or doubled in both,
    // would leave the two lists equal.
    for (int n = 1; n <= kParagraphs; ++n)
        EXPECT_EQ(seen[n], 1) << "segment " << n;
}

TEST_F(Printing, BrowserPrintsTheShownDocumentWithItsCodesWhenAsked)
{
    OpenAnnaActivated();
    CodeHoney();
    QToolButton* button = frame->Panes().ViewAt(PaneController::White)->PaneButton(604);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), QStringLiteral("Print the document"));

    {
        testutil::ScriptedMessages answers({MessageAnswer::Yes});
        ClickCaption(PaneController::White, 604);
        EXPECT_EQ(answers.texts, QStringList{LoadString(3123)});
    }
    QStringList pages = LastPrint();
    ASSERT_EQ(pages.size(), 1);
    for (const QString& line : kStudyText)
        EXPECT_TRUE(pages[0].contains(line)) << line.toStdString();
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Honey")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Anna")));

    {
        testutil::ScriptedMessages answers({MessageAnswer::No});
        ClickCaption(PaneController::White, 604);
    }
    pages = LastPrint();
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(kStudyText.first()));
    // The printed text still holds "honey" in lower case; only the capitalised code name must be
    // gone.
    EXPECT_FALSE(pages[0].contains(QStringLiteral("Honey")));
}

// Scripts the document's fonts lack print with fonts that have them: the
// printed file's text holds every character, none lost to a missing glyph.
TEST_F(Printing, TheBrowserPrintsScriptsItsDocumentsFontsLack)
{
    OpenAnnaActivated();
    const qint32 group = document.NewDocumentGroupNamed(QStringLiteral("Scripts"));
    const qint32 scripts = document.NewDocument(group, QStringLiteral("Scripts"), ScriptSamplesRtf(), {});
    ASSERT_GT(scripts, 0);
    OpenFromTree(scripts);
    // The command prints the shown document, so the new one must be on view before the click.
    ASSERT_EQ(browser().GetShownDocument(), scripts);
    {
        testutil::ScriptedMessages answers({MessageAnswer::No});
        ClickCaption(PaneController::White, 604);
    }
    const QStringList pages = LastPrint();
    ASSERT_EQ(pages.size(), 1);
    for (const ScriptSample& sample : ScriptSamples())
        EXPECT_TRUE(pages[0].contains(sample.text)) << sample.script << ": " << pages[0].toStdString();
}

TEST_F(Printing, CancelledDialogOrNoProjectPrintsNothing)
{
    // Without a project the commands do nothing, not even the dialog.
    for (const int command : {600, 602, 604, 606, 608, 610})
        EXPECT_TRUE(frame->Commands().Execute(command)) << command;
    // Execute returned true for each command above, so its result tells that the command was
    // taken, not that something was printed.
    EXPECT_EQ(capture.dialogs, 0);

    OpenThroughMenu(path);
    ASSERT_EQ(OpenPath(), path);
    capture.cancel = true;
    ClickCaption(PaneController::Blau, TreePaneWindow::Print);
    EXPECT_EQ(capture.dialogs, 1);
    // Looks into the directory itself, since after a cancelled dialog there is no last file to
    // read.
    EXPECT_TRUE(QDir(dir.file(QStringLiteral("prints"))).entryList(QDir::Files).isEmpty());
}

TEST_F(Printing, ProjectStatisticsPrintThroughTheirCommand)
{
    OpenThroughMenu(path);
    ASSERT_EQ(OpenPath(), path);
    ASSERT_TRUE(frame->Commands().Execute(610));
    const QStringList pages = LastPrint();
    ASSERT_GE(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Project: Study")));
    // Two documents in the study.
    const QString documents = LoadString(DocumentText::StatisticsDocuments).simplified();
    ASSERT_FALSE(documents.isEmpty());
    // The gap between label and number may or may not come back as a space when the page is read,
    // so both forms are accepted.
    EXPECT_TRUE(pages[0].simplified().contains(documents + QStringLiteral(" 2")) ||
                pages[0].simplified().contains(documents + QStringLiteral("2")))
        << pages[0].toStdString();
}

}  // namespace
