// The texts of retrieved segments are cut from the run text where the run
// reader takes a document, on helper threads: they must be the bytes the
// control writes for the same selection, for every kind of formatting,
// range and document the control path takes.

#include "retrievalfixture.h"

#include "foundation/orderedwork.h"
#include "foundation/richtexthelpers.h"
#include "platform/rtf/richeditctrlex.h"
#include "retrieval/segmenttexts.h"
#include "store/fieldvalue.h"
#include "store/rowbuffer.h"

#include <QScopeGuard>

#include <array>

namespace retrievaltest {
namespace {

class SegmentTexts : public RetrievalTest {
protected:
    /// The texts and paragraphs as the control gives them: each document
    /// loaded, each range selected and streamed out.
    void ControlTexts(const CSegmentArray& rows, QList<QByteArray>& texts,
                      std::vector<retrieval::ParagraphPair>& paragraphs)
    {
        texts = QList<QByteArray>(rows.GetSize());
        paragraphs.clear();
        std::unique_ptr<CRichEditCtrlEx> edit = CreateHiddenRichEdit();
        for (qsizetype i = 0; i < rows.GetSize(); ++i) {
            const CSegmentRow& row = rows[i];
            paragraphs.push_back({row.start, row.end});
            const QByteArray content = ContentOf(row.document);
            if (db().GetIntValue(ObjectKind::Documents, row.document, DocumentField::DocType) != DocumentKind::RichText
                || content.isEmpty())
                continue;
            edit->StreamInRtf(&content, false);
            const ParagraphMap map = GetParagraphRanges(*edit);
            const qint32 length = edit->GetTextLength();
            edit->SetSel(qBound(0, row.start, length), qBound(0, row.end, length));
            edit->StreamOutRtf(&texts[i], RtfOutOption::Selection | RtfOutOption::WithObjects);
            paragraphs.back() = ParagraphsOfExtent(row.start, row.end, map);
        }
    }
    /// Reads the texts with each number of helper threads, with and without
    /// paragraphs, and expects the control's.
    void ExpectControlTexts(const CSegmentArray& rows, const QList<QByteArray>& expected,
                            const std::vector<retrieval::ParagraphPair>& expectedParagraphs,
                            std::initializer_list<int> helperCounts)
    {
        const auto restore = qScopeGuard([] { SetOrderedWorkThreadLimit(-1); });
        for (const int helpers : helperCounts) {
            SCOPED_TRACE(helpers);
            SetOrderedWorkThreadLimit(helpers);
            QList<QByteArray> texts;
            std::vector<retrieval::ParagraphPair> paragraphs;
            retrieval::ReadSegmentTexts(db(), rows, texts, &paragraphs);
            ASSERT_EQ(texts.size(), expected.size());
            for (qsizetype i = 0; i < texts.size(); ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(texts[i].toStdString(), expected[i].toStdString());
                EXPECT_EQ(paragraphs[size_t(i)], expectedParagraphs[size_t(i)]);
            }
            QList<QByteArray> withoutParagraphs;
            retrieval::ReadSegmentTexts(db(), rows, withoutParagraphs);
            EXPECT_TRUE(withoutParagraphs == expected);
        }
    }
    QByteArray ContentOf(qint32 document)
    {
        RowBuffer row;
        FieldValue value;
        if (!db().ReadRow(ObjectKind::Documents, document, row, true) || !row.GetFieldValue(DocumentField::Text, value)
            || !value.GetBlob())
            return {};
        return *value.GetBlob();
    }
    static CSegmentRow Row(qint32 document, qint32 start, qint32 end)
    {
        CSegmentRow row;
        row.document = document;
        row.start = start;
        row.end = end;
        return row;
    }
};

TEST_F(SegmentTexts, RichTextRangesAreTheBytesTheControlWrites)
{
    // Formats that change inside a range, hidden text, tabs, line breaks,
    // characters beyond Latin-1, and a table the run reader refuses.
    const QByteArray formatted =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}{\\colortbl;\\red200\\green0\\blue0;}"
        "\\f0\\fs20 Plain start \\b bold \\i both\\b0  italic\\i0  \\f1\\fs28 serif\\f0\\fs20  and "
        "\\cf1 red\\cf0 .\\par\\pard\\qc Centred\\tab after a tab\\line next line\\par"
        "\\pard Hidden \\v secret\\v0 shown \\u8364? euro \\u1488? alef.\\par Last paragraph}";
    const QByteArray table =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Before\\par"
        "\\trowd\\cellx2000\\cellx4000 one\\cell two\\cell\\row\\pard After the table\\par}";
    const qint32 rich = Document(QStringLiteral("F"), 5, true, formatted, DocumentKind::RichText);
    const qint32 withTable = Document(QStringLiteral("T"), 6, true, table, DocumentKind::RichText);
    const qint32 empty = Document(QStringLiteral("E"), 7, true, QByteArray(), DocumentKind::RichText);
    const qint32 picture = Document(QStringLiteral("P"), 8, true, QByteArray("not a picture"), DocumentKind::Picture);

    CSegmentArray rows;
    // Many documents, so that helpers take some of them.
    for (qint32 n = 0; n < 12; ++n)
        rows.Add(Row(d1, 10 * n, 10 * n + 7));
    for (const auto& [start, end] : std::vector<std::pair<qint32, qint32>>{
             {0, 5}, {6, 30}, {12, 60}, {0, 1000}, {40, 20}, {-5, 8}, {70, 140}, {95, 130}, {500, 600}, {33, 33}})
        rows.Add(Row(rich, start, end));
    rows.Add(Row(d2, 0, 1));
    rows.Add(Row(withTable, 0, 9));
    rows.Add(Row(withTable, 3, 20));
    rows.Add(Row(empty, 0, 4));
    rows.Add(Row(picture, 0, 4));
    rows.Add(Row(d1, 3, 44));  // the first document again, after the others

    QList<QByteArray> expected;
    std::vector<retrieval::ParagraphPair> expectedParagraphs;
    ControlTexts(rows, expected, expectedParagraphs);
    ASSERT_FALSE(expected[12].isEmpty());
    ASSERT_TRUE(expected[12 + 9].isEmpty());  // an empty range

    ExpectControlTexts(rows, expected, expectedParagraphs, {0, -1});
}

TEST_F(SegmentTexts, ReadingStopsAfterTheLastRangeWithTheSameBytes)
{
    // Documents the reading of a range may stop early in: what comes after
    // the ranges would send the whole document to the control, or change
    // the formats of what comes before; escapes and characters of several
    // bytes sit right at paragraph marks.
    const QByteArray head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}"
                            "{\\colortbl;\\red200\\green0\\blue0;}\\f0\\fs20 First \\cf1 red\\cf0 line\\par "
                            "Second \\b bold\\b0  line\\par ";
    struct Case {
        const char* name;
        QByteArray rtf;
    };
    const std::vector<Case> cases = {
        {"table after", head + "\\trowd\\cellx2000\\pard\\intbl one\\cell\\row\\pard after\\par}"},
        {"picture after", head + "a{\\pict\\pngblip\\picw1\\pich1 89504e470d0a1a0a}b\\par}"},
        {"link after", head + "see {\\field{\\*\\fldinst{HYPERLINK \"https://example.org\"}}{\\fldrslt{here}}}\\par}"},
        {"colours redefined after", head + "{\\colortbl;\\red0\\green0\\blue200;}\\cf1 blue\\par}"},
        {"fonts redefined after", head + "{\\fonttbl{\\f0 Courier New;}}later\\par}"},
        {"escapes at marks",
         head + "caf\\'e9\\par \\u8364?\\par \\u-10179?\\u-8704?\\par{\\uc2\\u8364?\\par} kept\\par "
                "\\'93q\\'94\\par\\par end}"},
        {"double bytes at marks",
         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fcharset128 MS Gothic;}}\\f0 \\'82\\'a0\\par \\'82\\'a2x\\par "
         "\\'88\\'9f\\par last\\par}"},
    };
    std::vector<qint32> documents;
    for (const Case& c : cases)
        documents.push_back(
            Document(QString::fromLatin1(c.name), 20 + qint32(documents.size()), true, c.rtf, DocumentKind::RichText));

    std::unique_ptr<CRichEditCtrlEx> edit = CreateHiddenRichEdit();
    for (size_t d = 0; d < cases.size(); ++d) {
        SCOPED_TRACE(cases[d].name);
        edit->StreamInRtf(&cases[d].rtf, false);
        const qint32 length = edit->GetTextLength();
        // Every end, the range's start just before it or at the start; the
        // very end and past it; the ends in the other order.
        CSegmentArray rows;
        for (qint32 end = 0; end <= length + 2; ++end) {
            rows.Add(Row(documents[d], std::max(0, end - 3), end));
            rows.Add(Row(documents[d], 0, end));
        }
        rows.Add(Row(documents[d], length, 4));
        QList<QByteArray> expected;
        std::vector<retrieval::ParagraphPair> expectedParagraphs;
        ControlTexts(rows, expected, expectedParagraphs);
        // Each range read alone, which stops after it; then all together.
        for (qsizetype i = 0; i < rows.GetSize(); ++i) {
            CSegmentArray one;
            one.Add(rows[i]);
            QList<QByteArray> texts;
            retrieval::ReadSegmentTexts(db(), one, texts);
            ASSERT_EQ(texts.size(), 1);
            EXPECT_EQ(texts[0].toStdString(), expected[i].toStdString()) << rows[i].start << ".." << rows[i].end;
        }
        QList<QByteArray> texts;
        retrieval::ReadSegmentTexts(db(), rows, texts);
        EXPECT_TRUE(texts == expected);
    }
}

TEST_F(SegmentTexts, DocumentsHandedToHelpersSeveralAtATimeKeepTheirRows)
{
    // Enough documents that one helper takes them a few at a time, mixed
    // with ones the control must cut, empty ones, other kinds and missing
    // ones, each in the middle of a batch; rows not in document order.
    const QByteArray table =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 Before\\par"
        "\\trowd\\cellx2000 one\\cell\\row\\pard After\\par}";
    std::vector<qint32> documents;
    for (qint32 n = 0; n < 48; ++n) {
        const qint32 index = 30 + n;
        const QString name = QStringLiteral("B%1").arg(n);
        if (n % 11 == 3)
            documents.push_back(Document(name, index, true, table, DocumentKind::RichText));
        else if (n % 11 == 6)
            documents.push_back(Document(name, index, true, QByteArray(), DocumentKind::RichText));
        else if (n % 11 == 9)
            documents.push_back(Document(name, index, true, QByteArray("not a picture"), DocumentKind::Picture));
        else if (n % 11 == 10)
            documents.push_back(100000 + n);  // no such document
        else
            documents.push_back(Document(name, index, true,
                                         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Document " +
                                             QByteArray::number(n) + " \\b bold\\b0  text\\par second " +
                                             QByteArray(n % 7 + 1, 'x') + "\\par}",
                                         DocumentKind::RichText));
    }
    CSegmentArray rows;
    for (qint32 n = 47; n >= 0; --n) {
        rows.Add(Row(documents[size_t(n)], n % 5, 12 + n % 9));
        if (n % 4 == 0)
            rows.Add(Row(documents[size_t(n)], 20, 3));
    }
    QList<QByteArray> expected;
    std::vector<retrieval::ParagraphPair> expectedParagraphs;
    ControlTexts(rows, expected, expectedParagraphs);

    ExpectControlTexts(rows, expected, expectedParagraphs, {0, 1, 2, -1});
}

TEST_F(SegmentTexts, PdfRangesAreCutFromTheirPageAndMissingPagesGiveNothing)
{
    CSegmentArray rows;
    for (const auto& [page, start, end] :
         std::vector<std::array<qint32, 3>>{{1, 0, 5}, {2, 0, 6}, {3, 0, 4}, {0, 0, 4}, {1, 6, 100}})
    {
        CSegmentRow row = Row(d3, start, end);
        row.page = page;
        rows.Add(row);
    }
    rows.Add(Row(d1, 0, 7));
    QList<QByteArray> texts;
    retrieval::ReadSegmentTexts(db(), rows, texts);
    ASSERT_EQ(texts.size(), 6);
    EXPECT_TRUE(texts[0].contains("Alpha"));
    EXPECT_TRUE(texts[1].contains("Second"));
    EXPECT_TRUE(texts[2].isEmpty());
    EXPECT_TRUE(texts[3].isEmpty());
    EXPECT_TRUE(texts[4].contains("beta"));
    EXPECT_TRUE(texts[5].contains("L01-abc"));
}

}  // namespace
}  // namespace retrievaltest
