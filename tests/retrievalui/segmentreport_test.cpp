// The report of the retrieved segments with their memos, as the print and
// the RTF export build it: its text and its memo blocks, with their places
// and formats, are those of the reference the report builder wrote when the
// reference was made. Segments and memos hold formatted text, tables and
// pictures. The way the report is put together may change; what it holds
// may not.

#include "common/eventwait.h"
#include "segmentsfixture.h"

#include "document/rowfields.h"
#include "foundation/programpaths.h"
#include "platform/rtf/richeditctrlex.h"
#include "platform/rtf/rtfwriter.h"
#include "retrieval/lexicalengine.h"
#include "retrieval/segmentsctrl.h"
#include "store/topicdatabase.h"

#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

using segmentstest::DocumentOwner;

/// A 3 by 3 red PNG, as RTF carries a picture.
constexpr char kPicture[] =
    R"({\pict\pngblip\picw3\pich3\picwgoal45\pichgoal45 )"
    "89504e470d0a1a0a0000000d4948445200000003000000030802000000d94a22e8000000104944415478da63f8cfc000410c58"
    "58008f8e08f879626b360000000049454e44ae426082}";

QByteArray Rtf(const QByteArray& body)
{
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}{\\f1\\fnil\\fcharset0 Times New "
           "Roman;}}{\\colortbl ;\\red192\\green0\\blue0;}\\viewkind4\\uc1\\pard\\f0\\fs20 " +
           body + "}";
}

/// The first bytes where two files differ, for the failure message.
std::string FirstDifference(const QByteArray& written, const QByteArray& reference)
{
    qsizetype at = 0;
    while (at < written.size() && at < reference.size() && written[at] == reference[at])
        ++at;
    if (at == written.size() && at == reference.size())
        return {};
    return "first difference at byte " + std::to_string(at) + ":\n  written:   " +
           written.mid(std::max<qsizetype>(0, at - 60), 140).toStdString() +
           "\n  reference: " + reference.mid(std::max<qsizetype>(0, at - 60), 140).toStdString();
}

/// The project of the pane's tests, and beside it a document whose coded
/// texts hold a table and a picture, and memos as researchers write them:
/// formatted, with a table or a picture, linked to codes, with author and
/// date, on the documents' texts and at the start of codings.
class SegmentReport : public segmentstest::SegmentsProject {
protected:
    void SetUp() override
    {
        SegmentsProject::SetUp();
        g_program.ProfilePath = dir.file(QStringLiteral("KORVAN10.ini"));
        doc.SetLexicalService(&lexical);
        const QByteArray table = R"(\trowd\cellx2000\cellx4000\intbl Theme\cell Count\cell\row)"
                                 R"(\trowd\cellx2000\cellx4000\intbl\b Anger\b0\cell 3\cell\row\pard )";
        d4 = Document(QStringLiteral("Dora"), 4, true,
                      Rtf("Before the table.\\par " + table + "After it\\par " + QByteArray(kPicture) +
                          " and a picture."));
        c6 = Coding(d4, anger, 0, 40, 1, 60);
        SetCodingText(c6, Rtf("Before the table.\\par " + table + "After it"));
        c7 = Coding(d4, places, 41, 58, 5, 10);
        SetCodingText(c7, Rtf(QByteArray(kPicture) + " and a picture."));

        RichMemo(d1, 2, 1, QStringLiteral("Formatted"), {anger},
                 Rtf("A {\\b bold} and {\\i italic} thought,\\par {\\cf1 in red} and\\line broken.\\par "
                     "\\f1\\fs28 Larger in Times."));
        RichMemo(d1, 30, 2, QStringLiteral("With a table"), {places, anger}, Rtf("Counted:\\par " + table + "Done."));
        RichMemo(d2, 6, 1, QStringLiteral("Coding memo"), {anger}, Rtf("At the start of the coding."));
        RichMemo(d4, 0, 1, QStringLiteral("Table opens it"), {}, Rtf(table + "After the memo's table."));
        RichMemo(d4, 45, 5, QStringLiteral("A picture"), {places},
                 Rtf("See " + QByteArray(kPicture) + " here.\\par\\trowd\\cellx2000\\intbl " + QByteArray(kPicture) +
                     "\\cell\\row\\pard Last."));

        pane = std::make_unique<SegmentsCtrl>();
        pane->SetOwner(&owner);
        pane->SetDocument(&doc);
        pane->resize(520, 420);
        pane->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get(), testutil::kEventWaitMs));
        doc.GetRegistry().Register(pane.get());
        Run();
        ASSERT_EQ(pane->GetSegmentCount(), 6);
    }
    void TearDown() override
    {
        doc.GetRegistry().Unregister(pane.get());
        pane.reset();
        doc.SetLexicalService(nullptr);
        g_program = {};
        SegmentsProject::TearDown();
    }

    void SetCodingText(qint32 coding, const QByteArray& rtf)
    {
        RowBuffer row;
        ASSERT_TRUE(db().ReadRow(ObjectKind::Codings, coding, row, true));
        FieldValue text;
        ASSERT_TRUE(row.GetFieldValue(CodingField::Text, text));
        text.SetBlob(rtf);
        ASSERT_TRUE(row.Commit(RowBuffer::WithBlobs));
    }
    void RichMemo(qint32 document, qint32 position, qint32 paragraph, const QString& title,
                  const QList<qint32>& codes, const QByteArray& rtf)
    {
        QByteArray ids;
        for (const qint32 code : codes) {
            char bytes[4];
            qToLittleEndian<qint32>(code, bytes);
            ids.append(bytes, 4);
        }
        doctest::FieldValues values = {{MemoField::Document, document},
                                       {MemoField::Pos, position},
                                       {MemoField::Paragraph, paragraph},
                                       {MemoField::Title, title},
                                       {MemoField::Author, QStringLiteral("Ada")},
                                       {MemoField::Text, rtf}};
        if (!ids.isEmpty())
            values.push_back({MemoField::Codewords, ids});
        const qint32 memo = AddMemo(values);
        ASSERT_NE(memo, 0) << title.toStdString();
        RowBuffer row;
        ASSERT_TRUE(db().ReadRow(ObjectKind::Memos, memo, row, false));
        ASSERT_TRUE(rowfields::SetDate(row, MemoField::Date, QDateTime(QDate(2024, 5, 6), QTime(7, 8))));
        ASSERT_TRUE(row.Commit(RowBuffer::WithUserVariables));
    }

    retrieval::LexicalEngine lexical;
    DocumentOwner owner{doc};
    std::unique_ptr<SegmentsCtrl> pane;
    qint32 d4 = 0, c6 = 0, c7 = 0;
};

// The report the print builds, its text (paragraph by paragraph) and its
// RTF, and the file the RTF export writes with the memos: all three as the
// references hold them.
TEST_F(SegmentReport, TextAndMemoBlocksAreThoseOfTheReference)
{
    CRichEditCtrlEx report;
    report.LimitText(10'000'000);
    ASSERT_TRUE(pane->BuildReport(report, true, &doc));
    const QString text = testutil::ShowControls(report.TextMap().text()).replace(QStringLiteral("<000d>"),
                                                                                   QStringLiteral("<000d>\n"));
    const QString expectedText =
        QString::fromUtf8(testutil::ReadFile(testutil::DataPath(QStringLiteral("retrieval/segmentreport.txt"))));
    ASSERT_FALSE(expectedText.isEmpty());
    EXPECT_EQ(text.toStdString(), expectedText.toStdString());

    const QByteArray reference = testutil::ReadFile(testutil::DataPath(QStringLiteral("retrieval/segmentreport.rtf")));
    ASSERT_FALSE(reference.isEmpty());
    const QByteArray written = rtf::WriteRtf(*report.GetDocument());
    EXPECT_EQ(written.size(), reference.size());
    EXPECT_EQ(FirstDifference(written, reference), std::string());

    const QString path = dir.file(QStringLiteral("segments.rtf"));
    pane->SetFileOpener([](const QString&) { return true; });
    messages.AddAnswers({MessageAnswer::Yes});
    ASSERT_TRUE(pane->ExportRtf(path, &doc));
    EXPECT_EQ(FirstDifference(testutil::ReadFile(path), reference), std::string());
}

}  // namespace
