// Maintenance of the derived fields of codings: weights, paragraphs,
// previews and segments, counters, the sources of codings and the picture
// of an area coding.

#include "objectstest.h"

#include "foundation/imageexport.h"
#include "foundation/richtexthelpers.h"
#include "platform/rtf/richeditctrlex.h"

#include <QBuffer>
#include <QImage>

using namespace doctest;

namespace {

// Checks the calls that recompute stored fields of codings, documents and codes in bulk, and the
// export of an area coding as a picture. The tests make rows through the inherited helpers, run an
// operation of doc and read the fields back from the database as text. Where broadcasts matter,
// log.Take() empties the log just before the call, so that the next Take holds only what this call
// told. The default weight is a global option, so the fixture saves it before each test and puts
// it back afterwards.
class MaintenanceTest : public ObjectsTest {
protected:
    void SetUp() override
    {
        ObjectsTest::SetUp();
        BuildOptionDefinitions();
        // Read only after the option definitions are built, so that the text kept here is the one
        // TearDown writes back.
        m_savedWeight = g_qdaOptions.GetString(QdaOption::DefaultWeight);
    }
    void TearDown() override
    {
        g_qdaOptions.SetValueText(QdaOption::DefaultWeight, m_savedWeight);
        ObjectsTest::TearDown();
    }

private:
    QString m_savedWeight;
};

}  // namespace

// The call takes the new weight only; the old one comes from the DefaultWeight option. With the
// option at 0, the codings of weight 0 become 50 and the one of 90 stays.
TEST_F(MaintenanceTest, CodingsOfTheDefaultWeightTakeTheNewOne)
{
    const qint32 d = doc.NewDocument(0, QStringLiteral("D"), {}, QString());
    const qint32 code = AddCode(QStringLiteral("C"));
    const qint32 light = AddCoding(d, code, 0, 1, {{CodingField::Weight, 0}});
    const qint32 heavy = AddCoding(d, code, 2, 3, {{CodingField::Weight, 90}});
    const qint32 also = AddCoding(d, code, 4, 5, {{CodingField::Weight, 0}});
    g_qdaOptions.SetValueText(QdaOption::DefaultWeight, QStringLiteral("0"));
    log.Take();
    ASSERT_TRUE(doc.ReplaceCodingWeight(50));
    // Kind 10 is a coding. Each changed coding is told to the pane and then to the owner, in key
    // order; the one of weight 90 is not told at all.
    EXPECT_EQ(log.Take(), (Calls{"pane.OnObjectChanged(10," + N(light) + ")", "owner.OnObjectChanged(10," + N(light) + ")",
                                 "pane.OnObjectChanged(10," + N(also) + ")", "owner.OnObjectChanged(10," + N(also) + ")"}));
    EXPECT_EQ(Value(ObjectKind::Codings, light, CodingField::Weight), QStringLiteral("50"));
    EXPECT_EQ(Value(ObjectKind::Codings, heavy, CodingField::Weight), QStringLiteral("90"));
    // This also shows that the option itself still reads 0: had the first call moved it to 50,
    // this one would find two codings and return true.
    EXPECT_FALSE(doc.ReplaceCodingWeight(70));  // none has weight 0 any more
    EXPECT_EQ(log.Take(), Calls{});
}

// Four codings lie on three kinds of document, and only the text coding in the stored rich text
// may be rebuilt. The others carry the preview "kept", which a rebuild would overwrite.
TEST_F(MaintenanceTest, RebuildingGivesParagraphsPreviewsAndSegmentsOfOwnRichTextOnly)
{
    const QByteArray rtf = RtfOf({QStringLiteral("First paragraph"), QStringLiteral("Second one"), QStringLiteral("Third")});
    const qint32 d = doc.NewDocument(0, QStringLiteral("D"), rtf, QString());
    const qint32 pdf = doc.NewExternalDocument(0, QStringLiteral("P"), "%PDF-1.4", DocumentKind::Pdf);
    const QString reference = QStringLiteral("EXTERN:/nowhere/file.rtf");
    // The reference is stored as the raw UTF-16 bytes of the string, two per character, hence
    // size() * 2.
    const QByteArray referenceBytes(reinterpret_cast<const char*>(reference.utf16()), reference.size() * 2);
    const qint32 linked = doc.NewExternalDocument(0, QStringLiteral("L"), referenceBytes, DocumentKind::RichText);
    EXPECT_EQ(Value(ObjectKind::Documents, linked, DocumentField::Size), QStringLiteral("0"));
    const qint32 code = AddCode(QStringLiteral("C"));
    // "First paragraph\rSecond one\rThird": 16 + 11 + 5 = 32 positions.
    const qint32 text = AddCoding(d, code, 6, 22, {{CodingField::IsText, 1}});
    const qint32 area = AddCoding(d, code, 6, 22, {{CodingField::IsText, 0}, {CodingField::Preview, QStringLiteral("kept")}});
    const qint32 onPdf = AddCoding(pdf, code, 1, 2, {{CodingField::IsText, 1}, {CodingField::Preview, QStringLiteral("kept")}});
    const qint32 onLink = AddCoding(linked, code, 1, 2, {{CodingField::IsText, 1}, {CodingField::Preview, QStringLiteral("kept")}});

    ASSERT_TRUE(doc.RebuildAllCodings());
    // Positions 6 to 22 run from "paragraph" in the first paragraph to "Second" in the next, so
    // the paragraphs are 1 and 2, counted from 1.
    EXPECT_EQ(Value(ObjectKind::Codings, text, CodingField::StartPara), QStringLiteral("1"));
    EXPECT_EQ(Value(ObjectKind::Codings, text, CodingField::FinishPara), QStringLiteral("2"));
    EXPECT_EQ(Value(ObjectKind::Codings, text, CodingField::Preview), QStringLiteral("paragraph Second"));
    // The area is the length in positions, 22 - 6 = 16, and the coverage its share of the whole
    // text, 16 * 100 / 32 = 50.
    EXPECT_EQ(Value(ObjectKind::Codings, text, CodingField::Area), QStringLiteral("16"));
    EXPECT_EQ(Value(ObjectKind::Codings, text, CodingField::Coverage), QStringLiteral("50"));
    const std::unique_ptr<CRichEditCtrlEx> edit = CreateHiddenRichEdit();
    // The stored segment is read back through a rich edit control because only its text matters
    // here. It keeps the paragraph mark as \r, where the preview shows a space.
    const QByteArray segment = BlobOf(db(), ObjectKind::Codings, text, CodingField::Text);
    edit->StreamInRtf(&segment, false);
    EXPECT_EQ(edit->GetTextRange(0, edit->GetTextLength()), QStringLiteral("paragraph\rSecond"));
    for (const qint32 untouched : {area, onPdf, onLink})
        EXPECT_EQ(Value(ObjectKind::Codings, untouched, CodingField::Preview), QStringLiteral("kept")) << untouched;

    // The browser's control after an edit: the text gained a paragraph in front.
    const QByteArray edited = RtfOf({QStringLiteral("New"), QStringLiteral("First paragraph"), QStringLiteral("Second one"),
                                     QStringLiteral("Third")});
    edit->StreamInRtf(&edited, false);
    // The coding keeps its positions 6 to 22. With "New\r" in front, the old first paragraph
    // starts at 4 and the old second at 20, so the coding now spans paragraphs 2 and 3 of a text
    // of 36 positions.
    ASSERT_TRUE(doc.RecomputeDocumentCodings(d, *edit));
    EXPECT_EQ(Value(ObjectKind::Codings, text, CodingField::StartPara), QStringLiteral("2"));
    EXPECT_EQ(Value(ObjectKind::Codings, text, CodingField::FinishPara), QStringLiteral("3"));
    EXPECT_EQ(Value(ObjectKind::Codings, text, CodingField::Coverage), QString::number(16 * 100.0 / 36));
}

// AddCoding and AddMemo of the fixture leave the counters alone, so the recount has something to
// correct and to announce.
TEST_F(MaintenanceTest, RecountingSkipsCodeZeroRowsAndAnnouncesWhatChanged)
{
    const qint32 d = doc.NewDocument(0, QStringLiteral("D"), {}, QString());
    const qint32 e = doc.NewDocument(0, QStringLiteral("E"), {}, QString());
    const qint32 code = AddCode(QStringLiteral("C"));
    AddCoding(d, code, 0, 1);
    AddCoding(d, code, 2, 3);
    // A third coding of the document, but with code 0: the document's count below is 2, not 3.
    AddCoding(d, 0, 0, 1);
    AddMemo({{MemoField::Document, d}});
    log.Take();
    ASSERT_TRUE(doc.RecountCodings());
    // Kind 5 is a document and kind 8 a code. The document E had no codings and keeps its count of
    // 0, so nothing is told about it.
    EXPECT_EQ(log.Take(), (Calls{"pane.OnObjectChanged(5," + N(d) + ")", "owner.OnObjectChanged(5," + N(d) + ")",
                                 "pane.OnObjectChanged(8," + N(code) + ")", "owner.OnObjectChanged(8," + N(code) + ")"}));
    EXPECT_EQ(Value(ObjectKind::Documents, d, DocumentField::Codes), QStringLiteral("2"));
    EXPECT_EQ(Value(ObjectKind::Documents, d, DocumentField::Memos), QStringLiteral("1"));
    EXPECT_EQ(Value(ObjectKind::Documents, e, DocumentField::Codes), QStringLiteral("0"));
    EXPECT_EQ(Value(ObjectKind::Codes, code, CodeField::Codes), QStringLiteral("2"));
    Reopen();
    EXPECT_EQ(Value(ObjectKind::Codes, code, CodeField::Codes), QStringLiteral("2"));
}

TEST_F(MaintenanceTest, SourcesOfCodingsCountDocumentsAndTheirGroups)
{
    const qint32 g = doc.NewDocumentGroupNamed(QStringLiteral("G"));
    const qint32 a = doc.NewDocument(g, QStringLiteral("A"), {}, QString());
    const qint32 b = doc.NewDocument(g, QStringLiteral("B"), {}, QString());
    const qint32 top = doc.NewDocument(0, QStringLiteral("T"), {}, QString());
    const qint32 code = AddCode(QStringLiteral("C"));
    const QList<qint32> codings = {AddCoding(a, code, 0, 1), AddCoding(a, code, 2, 3), AddCoding(b, code, 0, 1),
                                   AddCoding(top, code, 0, 1), 9999};
    // Starting at -1 shows that the call sets both results itself.
    qint32 documents = -1, groups = -1;
    doc.CountCodingSources(codings, documents, groups);
    EXPECT_EQ(documents, 3);  // the absent coding is no document
    // A and B share one group, which counts once. T lies at the top with group 0 and adds a
    // document but no group.
    EXPECT_EQ(groups, 1);
}

TEST_F(MaintenanceTest, AnAreaCodingOfAPictureBecomesAPicture)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    const qint32 picture = doc.NewExternalDocument(0, QStringLiteral("P"), png, DocumentKind::Picture);
    const qint32 text = doc.NewDocument(0, QStringLiteral("T"), RtfOf({QStringLiteral("x")}), QString());
    CodingRecord coding;
    coding.TextID = picture;
    // For an area, the x extent is in PosX1 and PosX2 and the vertical extent in StartChar and
    // FinishChar. The picture cut out is therefore 25 - 5 = 20 wide and 15 - 5 = 10 high.
    coding.PosX1 = 5;
    coding.StartChar = 5;
    coding.PosX2 = 25;
    coding.FinishChar = 15;
    coding.IsText = 0;
    int height = 0, width = 0;
    ASSERT_TRUE(doc.SaveCodingImage(coding, height, width, true));
    EXPECT_EQ(QImage(TemporaryPictureFile()).size(), QSize(20, 10));
    coding.TextID = text;
    // A coding of a text document gives no picture, and neither does one whose document is absent.
    EXPECT_FALSE(doc.SaveCodingImage(coding, height, width, true));
    coding.TextID = text + 10;
    EXPECT_FALSE(doc.SaveCodingImage(coding, height, width, true));
}
