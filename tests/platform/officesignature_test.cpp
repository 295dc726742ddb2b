// A Word or OpenDocument file is judged by its own bytes before a converter
// sees it: a converter takes any file as text.
#include "platform/office/officesignature.h"

#include "common/testutil.h"
#include "common/wordfiles.h"

#include <gtest/gtest.h>

// Samples are built once as byte arrays, then written under chosen names and put to two checks:
// WordProcessorContentOf, which tells the kind from the bytes, and HoldsWhatItsNameSays, which
// sets that kind against the file's extension. The table gives both answers for each pairing of
// name and bytes, so the same bytes can pass under one name and fail under another.
TEST(OfficeSignature, AFileHoldsWhatItsNameSaysOnlyByItsOwnBytes)
{
    testutil::TempDir dir;
    // The lambda returns a value, so it has to use EXPECT_TRUE: a failing ASSERT_TRUE returns void
    // and would not compile here.
    const QByteArray docx = [&] {
        EXPECT_TRUE(testutil::WriteDocx(dir.file(QStringLiteral("made.zip")), "Hello"));
        return testutil::ReadFile(dir.file(QStringLiteral("made.zip")));
    }();
    const QByteArray odt = [&] {
        EXPECT_TRUE(testutil::WriteOdt(dir.file(QStringLiteral("made2.zip")), "Hello"));
        return testutil::ReadFile(dir.file(QStringLiteral("made2.zip")));
    }();
    // The main part lies at /main.xml and only its content type marks it as a Word document, so
    // looking for a fixed part name would miss it.
    const QByteArray movedPart = [&] {
        EXPECT_TRUE(testutil::WriteStoredZip(
            dir.file(QStringLiteral("made3.zip")),
            {{"[Content_Types].xml",
              "<Types><Override PartName=\"/main.xml\" ContentType=\"application/"
              "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
             {"main.xml", "<w:document/>"}}));
        return testutil::ReadFile(dir.file(QStringLiteral("made3.zip")));
    }();
    // A sound ZIP with an Office part in it, but a workbook: being a ZIP is not enough for a
    // .docx.
    const QByteArray sheet = [&] {
        EXPECT_TRUE(testutil::WriteStoredZip(dir.file(QStringLiteral("made4.zip")), {{"xl/workbook.xml", "<workbook/>"}}));
        return testutil::ReadFile(dir.file(QStringLiteral("made4.zip")));
    }();
    // It has a content.xml as a text document does; only the mimetype entry tells that it is a
    // spreadsheet.
    const QByteArray wrongMime = [&] {
        EXPECT_TRUE(testutil::WriteStoredZip(dir.file(QStringLiteral("made5.zip")),
                                             {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                                              {"content.xml", "<office:document-content/>"}}));
        return testutil::ReadFile(dir.file(QStringLiteral("made5.zip")));
    }();
    const QByteArray ole = testutil::CompoundFileBytes("Word");
    const QByteArray rtf = "{\\rtf1\\ansi Hello\\par}";
    const QByteArray text = "a text file renamed";

    // The two answers are independent: "odt named.docx" is recognised as OpenDocumentText and
    // still fails its name, while a .doc passes with a compound file, RTF or Word XML. The cut ZIP
    // keeps 20 bytes, less than the 30 of a ZIP entry's fixed header, so its opening signature
    // alone must not count.
    const struct {
        const char* name;
        QByteArray bytes;
        WordProcessorContent content;
        bool holds;
    } cases[] = {
        {"word.docx", docx, WordProcessorContent::WordXml, true},
        {"WORD.DOCX", docx, WordProcessorContent::WordXml, true},
        {"moved.docx", movedPart, WordProcessorContent::WordXml, true},
        {"old.doc", ole, WordProcessorContent::CompoundFile, true},
        {"saved as rtf.doc", rtf, WordProcessorContent::RichText, true},
        {"new format.doc", docx, WordProcessorContent::WordXml, true},
        {"text.odt", odt, WordProcessorContent::OpenDocumentText, true},
        {"renamed.docx", text, WordProcessorContent::Other, false},
        {"renamed.doc", text, WordProcessorContent::Other, false},
        {"renamed.odt", text, WordProcessorContent::Other, false},
        {"empty.docx", QByteArray(), WordProcessorContent::Other, false},
        {"cut zip.docx", docx.left(20), WordProcessorContent::Other, false},
        {"sheet.docx", sheet, WordProcessorContent::Other, false},
        {"odt named.docx", odt, WordProcessorContent::OpenDocumentText, false},
        {"docx named.odt", docx, WordProcessorContent::WordXml, false},
        {"spreadsheet.odt", wrongMime, WordProcessorContent::Other, false},
        {"word.rtf", docx, WordProcessorContent::WordXml, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.file(QString::fromLatin1(c.name));
        ASSERT_TRUE(testutil::WriteFile(path, c.bytes));
        EXPECT_EQ(WordProcessorContentOf(path), c.content);
        EXPECT_EQ(HoldsWhatItsNameSays(path), c.holds);
        // Judging a file must leave its bytes as they were.
        EXPECT_EQ(testutil::ReadFile(path), c.bytes);
    }
    // A file that does not exist gives false, like one with the wrong content.
    EXPECT_FALSE(HoldsWhatItsNameSays(dir.file(QStringLiteral("missing.docx"))));
}
