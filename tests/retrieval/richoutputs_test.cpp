// The rich-text outputs: memo blocks, coding and memo lists written as RTF
// files (read back by LibreOffice when it is installed), the search hits in
// three context widths, and the category overviews with their markers.

#include "lexicalfixture.h"

#include "document/rowfields.h"
#include "document/codings.h"
#include "platform/office/officeconverter.h"
#include "platform/rtf/rtfreader.h"
#include "platform/rtf/rtfwriter.h"
#include "store/topicdatabase.h"

#include <QFileInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtEndian>

namespace lexicaltest {
namespace {

// Drives the writers of memos, codings, search hits and category overviews, and compares what they
// leave in a hidden edit control, an RTF file or the overview table with expected text. The
// helpers first put memos and codings into the fixture's project; a test then calls a writer and
// reads its output back through Plain, the RTF reader or LibreOffice. One control serves a whole
// test, so a test that makes several exact comparisons empties it in between. The file tests also
// check which files were opened and which messages were shown.
class RichOutputs : public LexicalTest {
protected:
    void SetUp() override
    {
        LexicalTest::SetUp();
        control = CreateHiddenRichEdit();
    }
    // Successive writes add to the control's text, as the segment memos below show, so an exact
    // comparison needs an empty control first.
    void Clear() { control->SetText(QStringLiteral("")); }

    /// The control's text with paragraph ends as "|".
    static QString Plain(const CRichEditCtrlEx& edit) { return QString(edit.TextMap().text()).replace(u'\r', u'|'); }

    // Adds a memo whose text is its title followed by " says hello" and returns its key. The
    // output tests count on the fixed author and date. A memo tied to no document is given
    // document 0 and position -1.
    qint32 Memo(const QString& title, qint32 document, qint32 position, qint32 paragraph, qint32 memoCode,
                const QList<qint32>& codes)
    {
        // The code keys are packed into one byte string, four little-endian bytes each, in the
        // order given: keys 1 and 258 become 01 00 00 00 02 01 00 00.
        QByteArray ids;
        for (const qint32 id : codes) {
            char bytes[4];
            qToLittleEndian<qint32>(id, bytes);
            ids.append(bytes, 4);
        }
        // Field 9 is what the outputs print after "Author"; field 12, added below, holds the
        // packed codes printed after "Codes".
        doctest::FieldValues values = {{MemoField::Title, title},
                                       {MemoField::Document, document},
                                       {MemoField::Pos, position},
                                       {MemoField::Paragraph, paragraph},
                                       {MemoField::Code, memoCode},
                                       {9, QStringLiteral("Ada")},
                                       {MemoField::Text, doctest::RtfOf({title + QStringLiteral(" says hello")})}};
        // A memo without codes gets no field 12 at all, rather than an empty one.
        if (!ids.isEmpty())
            values.push_back({12, ids});
        // The date goes in by a second step: the new row is read back, changed and committed. It
        // is fixed, so the expected output does not depend on the day the test runs.
        const qint32 memo = AddMemo(values);
        RowBuffer row;
        EXPECT_TRUE(db().ReadRow(ObjectKind::Memos, memo, row, false));
        EXPECT_TRUE(rowfields::SetDate(row, 10, QDateTime(QDate(2024, 5, 6), QTime(7, 8))));
        EXPECT_TRUE(row.Commit(RowBuffer::WithUserVariables));
        return memo;
    }
    // Codes part of the report with the fixture's code and takes the coding's text from the same
    // characters. The end is exclusive: start 10 and end 18 give the eight characters 10 to 17.
    qint32 CodeRange(qint32 start, qint32 end, qint32 weight = 50)
    {
        return CodeText(code, start, end, doctest::RtfOf({reportText.mid(start, end - start)}), weight);
    }
    /// A coding of the report that holds the given RTF as its text.
    qint32 CodeText(qint32 codeId, qint32 start, qint32 end, const QByteArray& rtf, qint32 weight = 50)
    {
        CodingRecord record;
        record.TextID = report;
        record.WordID = codeId;
        record.StartChar = start;
        record.FinishChar = end;
        // The paragraphs are fixed and not worked out from the range, so the coding list prints "2
        // - 3" as the position of any coding made here.
        record.StartPara = 2;
        record.FinishPara = 3;
        record.Weight = weight;
        record.Text = rtf;
        qint32 action = 0;
        // Starts as false, so the check below fails unless AddCoding itself reports that the
        // coding was written.
        bool written = false;
        doc.GetCodings().AddCoding(record, action, OverlapMode::Replace, &written, false);
        EXPECT_TRUE(written);
        // The key is read from the record after AddCoding has run; before that the record has not
        // been given one here.
        return record.ID;
    }
    /// The file as LibreOffice reads it, as plain text lines; empty (and
    /// the test skipped) without LibreOffice.
    QStringList OfficeText(const QString& file)
    {
        QString converted;
        QString error;
        if (ConvertWithOffice(file, QStringLiteral("txt:Text"), dir.path(), converted, error) !=
            OfficeConvertResult::Converted) {
            // A conversion that does not succeed counts as a failure, not as a skip. That is why
            // the callers ask FindOfficeProgram first and skip the rest of the test themselves.
            ADD_FAILURE() << error.toStdString();
            return {};
        }
        QString text = QString::fromUtf8(testutil::ReadFile(converted));
        // Without this, lines ending in CR LF would keep their CR and the exact line comparisons
        // of the callers would not match.
        text.remove(u'\r');
        return text.split(u'\n');
    }

    // Owned by the fixture, which gtest builds anew for each test; the writers get the bare
    // pointer.
    std::unique_ptr<CRichEditCtrlEx> control;
};

TEST_F(RichOutputs, SegmentMemosAreTheDocumentsMemosInsideTheRange)
{
    CodeRecord record;
    record.name = QStringLiteral("Other");
    const qint32 other = doc.NewCode(record);
    // The range asked for is 5 to 20. Positions 4 and 21 lie just outside it and 20 is its last
    // position, which still counts. The scan's memo has a position within the range but belongs to
    // another document.
    Memo(QStringLiteral("Before"), report, 4, 0, 0, {});
    Memo(QStringLiteral("At the end"), report, 20, 2, 0, {code, other});
    Memo(QStringLiteral("Elsewhere"), scan, 10, 0, 0, {});
    Memo(QStringLiteral("After"), report, 21, 0, 0, {});
    EXPECT_TRUE(doc.WriteSegmentMemos(control.get(), report, 5, 20));
    // The short date format depends on the locale, so the expected date is built the same way
    // instead of being spelled out.
    const QString date = QLocale().toString(QDate(2024, 5, 6), QLocale::ShortFormat);
    // The first code stands beside the label "Codes"; the second follows on a line of its own with
    // the label left blank.
    EXPECT_EQ(Plain(*control), QStringLiteral("Memo\t\tAt the end|Document\tReport|Paragraph\t\t2|Author\t\tAda|"
                                              "Date\t%1|Codes\tAuto|\t\tOther|||At the end says hello|||")
                                   .arg(date));
    EXPECT_FALSE(doc.WriteSegmentMemos(nullptr, report, 0, 100));
}

// The memo blocks of one report: a memo that several segments hold, also
// after a segment of another document, is written each time as the memo
// read afresh is written, with its formats, numbered list, table and
// picture; a report begun after the memo changed shows the change.
TEST_F(RichOutputs, AMemoInSeveralSegmentsIsWrittenAsItIsEachTime)
{
    const QByteArray picture = "{\\pict\\pngblip\\picw3\\pich3\\picwgoal45\\pichgoal45 "
                               "89504e470d0a1a0a0000000d4948445200000003000000030802000000d94a22e8000000104944415478da"
                               "63f8cfc000410c5858008f8e08f879626b360000000049454e44ae426082}";
    // Only the opening words vary. The rest covers what a copied memo could lose: bold, italic in
    // a second font, a numbered list, and a table with the picture in a cell.
    const auto richText = [&](const QByteArray& words) -> QByteArray {
        return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Times;}}\\pard\\f0\\fs20 " + words +
               " {\\b bold} and {\\i\\f1 italic}.\\par{\\*\\pn\\pnlvlbody\\pndec}\\fi-360\\li720 first\\par second\\par"
               "\\pard\\trowd\\cellx2000\\cellx4000\\intbl Theme\\cell " +
               picture + "\\cell\\row\\pard Last.}";
    };
    const qint32 rich = Memo(QStringLiteral("Rich"), report, 10, 1, 0, {code});
    Memo(QStringLiteral("Plain"), report, 12, 1, 0, {});
    Memo(QStringLiteral("Of the scan"), scan, 3, 0, 0, {});
    // Replaces title and text of a stored memo. The text is a blob, so the row is read with its
    // blobs and committed with them. A failed ASSERT leaves just this lambda; the test itself goes
    // on.
    const auto setMemo = [&](qint32 memo, const QString& title, const QByteArray& text) {
        RowBuffer row;
        ASSERT_TRUE(db().ReadRow(ObjectKind::Memos, memo, row, true));
        ASSERT_TRUE(rowfields::SetText(row, MemoField::Title, title));
        ASSERT_TRUE(rowfields::SetBlob(row, MemoField::Text, text));
        ASSERT_TRUE(row.Commit(RowBuffer::WithBlobs));
    };
    setMemo(rich, QStringLiteral("Rich"), richText("Said"));
    // (document, start, end) of the segments: the rich memo in four.
    const std::tuple<qint32, qint32, qint32> segments[] = {
        {report, 5, 20}, {report, 8, 11}, {scan, 0, 10}, {report, 10, 12}, {report, 0, 10}};
    // Writes all segments in one of two ways: through a single writer that lives for the whole
    // report, or through a separate WriteSegmentMemos call for each segment. Both must give the
    // same result. The writer ends with the lambda, so the next report starts with a new one.
    const auto write = [&](CRichEditCtrlEx& into, bool oneReport) {
        const std::unique_ptr<SegmentMemoWriter> writer = doc.SegmentMemos(into);
        for (const auto& [document, start, end] : segments) {
            if (oneReport)
                EXPECT_TRUE(writer->Write(document, start, end));
            else
                EXPECT_TRUE(doc.WriteSegmentMemos(&into, document, start, end));
        }
    };
    write(*control, true);
    std::unique_ptr<CRichEditCtrlEx> afresh = CreateHiddenRichEdit();
    write(*afresh, false);
    const QString text = Plain(*control);
    // Both ends of a segment count. The rich memo at 10 lies in 5-20, 8-11, 10-12 and 0-10 of the
    // report, which makes four; the plain one at 12 lies in 5-20 and 10-12, which makes two.
    EXPECT_EQ(text.count(QStringLiteral("Memo\t\tRich|")), 4);
    EXPECT_EQ(text.count(QStringLiteral("Said bold and italic.|first|second|")), 4);
    EXPECT_EQ(text.count(QStringLiteral("Memo\t\tPlain|")), 2);
    EXPECT_EQ(text.count(QStringLiteral("Memo\t\tOf the scan|")), 1);
    EXPECT_EQ(text.toStdString(), Plain(*afresh).toStdString());
    // Plain text shows neither formats nor the picture, so the two documents are also compared as
    // RTF.
    EXPECT_EQ(rtf::WriteRtf(*control->GetDocument()), rtf::WriteRtf(*afresh->GetDocument()));

    // The memo changes after the first report's writer is gone. A new writer must therefore show
    // the new title and words in all four places and nothing of the old title.
    setMemo(rich, QStringLiteral("Changed"), richText("Then said"));
    std::unique_ptr<CRichEditCtrlEx> next = CreateHiddenRichEdit();
    write(*next, true);
    const QString changed = Plain(*next);
    EXPECT_EQ(changed.count(QStringLiteral("Memo\t\tChanged|")), 4);
    EXPECT_EQ(changed.count(QStringLiteral("Then said bold and italic.|")), 4);
    EXPECT_FALSE(changed.contains(QStringLiteral("Rich")));
}

TEST_F(RichOutputs, MemoListIsAnRtfFileOpenedAfterwards)
{
    // The code is passed as the memo's own code, not in the list of codes, and so appears as a
    // "Code" line.
    const qint32 withCode = Memo(QStringLiteral("Of a code"), 0, -1, 0, code, {});
    const qint32 loose = Memo(QStringLiteral("Loose"), 0, -1, 0, 0, {});
    const QString file = dir.file(QStringLiteral("memos.rtf"));
    ASSERT_TRUE(doc.GetLexical().SaveMemosRtf(doc, file, {withCode, loose}));
    EXPECT_EQ(opened, QStringList{file});
    QTextDocument read;
    ASSERT_TRUE(rtf::ReadRtf(testutil::ReadFile(file), read).ok);
    const QString text = read.toPlainText();
    // A memo without document and code has no second line.
    EXPECT_TRUE(text.contains(QStringLiteral("Memo\t\tOf a code\nCode\tAuto\nAuthor\t\tAda\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Memo\t\tLoose\nAuthor\t\tAda\n")));
    // The checks above need no LibreOffice and have already run; the skip leaves out just the
    // second reading of the file.
    if (FindOfficeProgram().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    const QStringList lines = OfficeText(file);
    EXPECT_TRUE(lines.contains(QStringLiteral("Memo\t\tLoose")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Loose says hello")));
}

TEST_F(RichOutputs, CodingListHasAHeaderPerCodingAndTheCodedText)
{
    // The offset is looked up in the report's text. "A second" is eight characters long, hence the
    // end at second + 8.
    const qint32 second = qint32(reportText.indexOf(QStringLiteral("A second")));
    const qint32 one = CodeRange(second, second + 8, 40);
    const QString file = dir.file(QStringLiteral("one.rtf"));
    ASSERT_TRUE(doc.GetLexical().SaveSegmentListRtf(doc, file, {one}));
    QTextDocument read;
    ASSERT_TRUE(rtf::ReadRtf(testutil::ReadFile(file), read).ok);
    // One coding: no separating line before its header.
    EXPECT_EQ(read.toPlainText(),
              QStringLiteral("Document:\tReport\nWeight:\t40\nPosition:\t2 - 3\nCode:\t\tAuto\nA second\n"));
    // The first fragment of the first block is the start of the header, so this looks at the
    // header's format and not at the coded text.
    const QTextCharFormat header = read.begin().begin().fragment().charFormat();
    EXPECT_EQ(header.fontFamilies().toStringList().value(0), QStringLiteral("Arial"));
    EXPECT_EQ(header.fontWeight(), QFont::Bold);
    EXPECT_EQ(header.foreground().color(), ToQColor(0x404040));

    const qint32 two = CodeRange(second + 30, second + 40, 60);
    // No coding has the key 999. It must be passed over without a header or an extra blank line,
    // so the second coding follows the first after a single empty line.
    ASSERT_TRUE(doc.GetLexical().SaveSegmentListRtf(doc, file, {one, 999, two}));
    ASSERT_TRUE(rtf::ReadRtf(testutil::ReadFile(file), read).ok);
    EXPECT_TRUE(read.toPlainText().contains(QStringLiteral("A second\n\nDocument:\tReport\nWeight:\t60\n")));
    // Two successful saves, two files opened, even though both have the same name.
    EXPECT_EQ(opened.size(), 2);
    if (FindOfficeProgram().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    const QStringList lines = OfficeText(file);
    EXPECT_EQ(lines.count(QStringLiteral("Document:\tReport")), 2);
    EXPECT_TRUE(lines.contains(QStringLiteral("Weight:\t60")));
    EXPECT_TRUE(lines.contains(QStringLiteral("A second")));
}

// The coding list's file, byte for byte as the list writer made it when
// the reference was written: plain and formatted texts (bullets, a link,
// hidden text, Cyrillic), a table, a code whose name RTF must escape, a
// key that is gone. The way the list is put together may change; the file
// may not.
TEST_F(RichOutputs, CodingListFileKeepsItsBytes)
{
    CodeRecord record;
    record.name = QStringLiteral("\u00d6konomie {neu} \\ alt");
    const qint32 other = doc.NewCode(record);
    const qint32 second = qint32(reportText.indexOf(QStringLiteral("A second")));
    const qint32 plain = CodeRange(second, second + 8, 40);
    const qint32 formatted =
        CodeText(other, 0, 10, testutil::ReadFile(testutil::DataPath(QStringLiteral("rtf/richedit-5.rtf"))), 70);
    const qint32 table = CodeText(other, 12, 20,
                                  R"({\rtf1\ansi Before\par\trowd\cellx1000\cellx2000\intbl a\cell b\cell\row\pard after})");
    const qint32 last = CodeRange(second + 30, second + 40, 60);
    const QString file = dir.file(QStringLiteral("list.rtf"));
    // The list also names one coding twice, at its start and at its end; the reference file
    // settles how that is written.
    ASSERT_TRUE(doc.GetLexical().SaveSegmentListRtf(doc, file, {plain, formatted, 999, table, last, plain}));
    const QByteArray written = testutil::ReadFile(file);
    const QByteArray reference = testutil::ReadFile(testutil::DataPath(QStringLiteral("retrieval/codinglist.rtf")));
    // Without this check, an empty reference and an empty output would count as equal.
    ASSERT_FALSE(reference.isEmpty());
    // Ends as the number of leading bytes that agree. The message shows 100 bytes beginning 40
    // before the difference: for a difference at 300 it starts at 260, for one at 25 at the start
    // of the file.
    qsizetype at = 0;
    while (at < written.size() && at < reference.size() && written[at] == reference[at])
        ++at;
    // Needed beside the check below: a file that holds the whole reference and then more bytes
    // agrees up to the reference's end and differs only in size.
    EXPECT_EQ(written.size(), reference.size());
    EXPECT_EQ(at, reference.size()) << "first difference at byte " << at << ":\n  written:   "
                                    << written.mid(std::max<qsizetype>(0, at - 40), 100).toStdString()
                                    << "\n  reference: "
                                    << reference.mid(std::max<qsizetype>(0, at - 40), 100).toStdString();
}

TEST_F(RichOutputs, AFileThatCannotBeWrittenIsReportedAndNotOpened)
{
    // The folder does not exist, so the file cannot be created. Even an empty list must be
    // reported, with one message for each of the two attempts.
    const QString file = dir.file(QStringLiteral("no folder/list.rtf"));
    EXPECT_FALSE(doc.GetLexical().SaveMemosRtf(doc, file, {}));
    EXPECT_FALSE(doc.GetLexical().SaveSegmentListRtf(doc, file, {}));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(file));
    ASSERT_EQ(messages.texts.size(), 2);
    EXPECT_TRUE(messages.texts[0].contains(file));
}

// The overviews go to the dictionary's validation file as well; a file
// that cannot be written is said so, and the table stands.
TEST_F(RichOutputs, TheValidationFileHoldsTheOverviewsOrIsReportedNotWritten)
{
    g_dictioOptions.SetBool(DictioOption::UseStopList, true);
    g_dictioOptions.SetString(DictioOption::ValidationFile, QStringLiteral("Validate.txt"));
    for (const bool folderThere : {true, false}) {
        SCOPED_TRACE(folderThere);
        // The second pass expects exactly one message, so nothing may remain from the first.
        messages.texts.clear();
        // "." stands for the test's own folder, which exists.
        const QString folder = dir.file(folderThere ? QStringLiteral(".") : QStringLiteral("no folder"));
        g_dictioOptions.SetString(DictioOption::DictionaryFolder, folder);
        EXPECT_TRUE(doc.BuildOverviewTable(0, {report}, {}));
        QFile file(QDir(folder).filePath(QStringLiteral("Validate.txt")));
        if (folderThere) {
            EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(u'\n').toStdString();
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_TRUE(QString::fromUtf8(file.readAll()).startsWith(QStringLiteral("Report\r\n")));
        } else {
            ASSERT_EQ(messages.texts.size(), 1);
            EXPECT_TRUE(messages.texts[0].contains(QStringLiteral("Validate.txt"))) << messages.texts[0].toStdString();
            EXPECT_FALSE(file.exists());
        }
    }
}

TEST_F(RichOutputs, SearchHitsBySentenceHitAndParagraph)
{
    // Hits 1 and 2, counted from 0, lie in the same paragraph of the report, hit 3 in the scan,
    // and hit 4 is marked.
    const QList<qint32> hits = {ReportHit(1, 1), ReportHit(2, 2), ReportHit(3, 2), Hit(scan, 6, 10, 1, 1),
                                Hit(report, 0, 2, 1, 1, 1)};
    bool pdfSeen = false;
    // Three of five: the scan's hit is left out and reported through pdfSeen instead, and the
    // marked one is left out as well.
    EXPECT_EQ(doc.GetLexical().FormatSearchHitList(doc, hits, control.get(), pdfSeen), 3);
    EXPECT_TRUE(pdfSeen);
    EXPECT_EQ(Plain(*control), QStringLiteral("Report (1)|Is it work?||Report (2)|A second paragraph with work and more "
                                              "work.||Report (2)|A second paragraph with work and more work.||"));

    Clear();
    // Here the scan's hit is listed too, since just the found word is shown; the marked one is
    // still missing, which makes four.
    EXPECT_EQ(doc.GetLexical().FormatSearchHitCounts(doc, hits, control.get(), false), 4);
    EXPECT_EQ(Plain(*control), QStringLiteral("Report (1)|work||Report (2)|work||Report (2)|work||Scan (1)|work||"));
    Clear();
    EXPECT_EQ(doc.GetLexical().FormatSearchHitCounts(doc, hits, control.get(), true), 1);

    // Two hits in one paragraph give one block.
    Clear();
    // The earlier call has set this to true, so it must be reset for the check below to say
    // anything about this call.
    pdfSeen = false;
    EXPECT_EQ(doc.GetLexical().FormatSearchHitRanges(doc, hits, control.get(), pdfSeen), 2);
    EXPECT_TRUE(pdfSeen);
    EXPECT_EQ(Plain(*control), QStringLiteral("Report (1-1)|Dr. Who works at home. Is it work? Yes!|"
                                              "Report (2-2)|A second paragraph with work and more work.|"));

    // These return the text of a single hit as a string, without the heading line of the lists.
    EXPECT_EQ(doc.GetLexical().WriteSearchHitsInContext(doc, hits[0]), QStringLiteral("Is it work?"));
    EXPECT_EQ(doc.GetLexical().WriteSearchHitsByDocument(doc, hits[3]), QStringLiteral("work"));
    EXPECT_EQ(doc.GetLexical().WriteSearchHitsPlain(doc, hits[1]),
              QStringLiteral("A second paragraph with work and more work."));
    EXPECT_TRUE(doc.GetLexical().WriteSearchHitsPlain(doc, hits[4]).isEmpty());  // marked
    EXPECT_EQ(doc.GetLexical().FormatSearchHitList(doc, hits, nullptr, pdfSeen), 0);
}

TEST_F(RichOutputs, CategoryMarkersFollowEachHit)
{
    QList<qint32> counts;
    const QString text = QStringLiteral("alpha Work work Home home");
    EXPECT_EQ(engine.MarkCategoryHits(doc, report, 0, text, 100, {jobs, eco}, counts, control.get(), code), 4);
    EXPECT_EQ(counts, (QList<qint32>{2, 2}));
    EXPECT_EQ(Plain(*control), QStringLiteral("alpha[7] Work[5] work[5] Home[7] home"));
    // The markers on yellow, the text as it was.
    QTextCursor cursor(control->GetDocument());
    // A cursor reports the format of the character before it. In "alpha[7]" position 7 follows the
    // digit, so this is the marker's format; position 3 below is still within "alpha".
    cursor.setPosition(7);
    // The colour value keeps red in its lowest byte: 0x00FFFF is full red and green without blue,
    // which is yellow.
    EXPECT_EQ(cursor.charFormat().background().color(), ToQColor(0x00FFFF));
    EXPECT_EQ(cursor.charFormat().fontFamilies().toStringList().value(0), QStringLiteral("Tahoma"));
    cursor.setPosition(3);
    EXPECT_NE(cursor.charFormat().background().color(), ToQColor(0x00FFFF));
    // The hits carry the base position and the code.
    ASSERT_EQ(doc.GetLexicalState().overviewHits.size(), 4);
    EXPECT_EQ(doc.GetLexicalState().overviewHits[0].base, 100);
    EXPECT_EQ(doc.GetLexicalState().overviewHits[0].code, code);
    // Without a control only the counting.
    EXPECT_EQ(engine.MarkCategoryHits(doc, report, 0, text, 0, {eco}, counts, nullptr, 0), 2);
    // The counts are added to, not started afresh, and go by place in the list of categories. eco
    // is now the first, so its two hits raise the first number from 2 to 4.
    EXPECT_EQ(counts, (QList<qint32>{4, 2}));
}

TEST_F(RichOutputs, DocumentOverviewHasAHeadingAndTheMarkedTexts)
{
    EXPECT_EQ(engine.WriteOverview(doc, report, control.get()), 5);
    const QString text = Plain(*control);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Report||Dr. Who works at home. Is it work[5]? Yes!|"))) << text.toStdString();
    QTextCursor cursor(control->GetDocument());
    cursor.setPosition(1);
    // With red in the lowest byte, 0x800000 is blue at half strength: the heading is dark blue.
    EXPECT_EQ(cursor.charFormat().foreground().color(), ToQColor(0x800000));
    Clear();
    EXPECT_EQ(engine.WriteOverview(doc, scan, control.get()), 3);
    EXPECT_EQ(Plain(*control), QStringLiteral("Scan||Alpha[7] work[5] beta||More work[5]||"));
}

TEST_F(RichOutputs, OverviewRowsCountTheHitsInsideTheCodings)
{
    const qint32 with = qint32(reportText.indexOf(QStringLiteral("with work")));
    // The stored end is exclusive: "with wor" holds no hit.
    CodeRange(with, with + 8);
    // "more" begins 14 characters after "with", and the final k of "work" is character 22, so the
    // exclusive end of 23 takes in the whole word.
    CodeRange(with + 14, with + 23);  // "more work"
    EXPECT_TRUE(doc.BuildOverviewTable(1, {report, sheet}, {code}));
    TopicTable* table = db().GetTable(ObjectKind::OverviewTable);
    QList<qint32> rows;
    db().GetAllKeys(ObjectKind::OverviewTable, rows);
    ASSERT_EQ(rows.size(), 2);
    const auto value = [&](qint32 row, qint32 field) { return table->GetIntValue(row, field); };
    EXPECT_EQ(value(rows[0], OverviewField::Document), report);
    EXPECT_EQ(value(rows[0], OverviewField::Code), code);
    EXPECT_EQ(value(rows[0], OverviewField::Group), group);
    // Both codings count as segments, though just one holds a hit.
    EXPECT_EQ(value(rows[0], OverviewField::Segments), 2);
    EXPECT_EQ(value(rows[0], OverviewField::Result), 1);
    // A category's key also serves as the number of the field that holds its count.
    EXPECT_EQ(value(rows[0], jobs), 1);
    EXPECT_EQ(value(rows[0], eco), 0);
    EXPECT_EQ(value(rows[1], OverviewField::Result), 0);

    // The dictionary's switch leaves out rows where nothing was found.
    g_dictioOptions.SetBool(DictioOption::WholeWords, true);
    EXPECT_TRUE(doc.BuildOverviewTable(1, {report, sheet}, {code}));
    db().GetAllKeys(ObjectKind::OverviewTable, rows);
    EXPECT_EQ(rows.size(), 1);
    // The hits are those of the latest build: each of the two builds finds one, and they do not
    // add up to two.
    EXPECT_EQ(doc.GetLexicalState().overviewHits.size(), 1);

    // Above the target depth the rows come from the subcodes.
    EXPECT_EQ(engine.BuildOverviewRows(doc, report, 0, 0, 1, nullptr), 1);
}

}  // namespace
}  // namespace lexicaltest
