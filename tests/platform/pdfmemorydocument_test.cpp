// Page texts and character counts of PDF documents held in memory.

#include "common/pdfbuilder.h"
#include "platform/pdf/pdfmemorydocument.h"

#include <gtest/gtest.h>

// PDFs built in memory are read through ExtractPdfText, which fills a list with one text per page
// and returns the character count, and through CountPdfCharacters, which returns the count alone.
// The tests cover page order, unreadable input and repeated reads, where kept texts must not
// change a result. Lists start with "old" where it matters that earlier entries are replaced.
TEST(PdfMemoryDocument, PageTextsInPageOrder)
{
    const QByteArray pdf = testutil::MakePdf(
        QSizeF(400, 300), {testutil::TextLines({QStringLiteral("Alpha trust"), QStringLiteral("beta")}), nullptr,
                           testutil::TextLines({QStringLiteral("Grüße")})});
    QStringList pages{QStringLiteral("old")};
    // The engine separates lines with CR LF, which count as characters.
    EXPECT_EQ(ExtractPdfText(pdf, pages, false), 11 + 2 + 4 + 5);
    EXPECT_EQ(pages, (QStringList{QStringLiteral("Alpha trust\r\nbeta"), QString(), QStringLiteral("Grüße")}));
    EXPECT_EQ(CountPdfCharacters(pdf), 22);

    // The flag keeps the blank before a line break in the text but not in the count: the strings
    // now hold 18 + 0 + 5 = 23 characters, the result stays 22.
    EXPECT_EQ(ExtractPdfText(pdf, pages, true), 22);
    EXPECT_EQ(pages.first(), QStringLiteral("Alpha trust \r\nbeta"));
}

TEST(PdfMemoryDocument, UnreadableBytesGiveNoPages)
{
    const QByteArray pdf = testutil::MakePdf(QSizeF(200, 200), {testutil::TextLines({QStringLiteral("x")})});
    // The last entry has a PDF's header and end marker but no objects between them, so a check of
    // the header alone would accept it.
    const QByteArray damaged[] = {QByteArray(), QByteArray("not a PDF at all"), pdf.left(pdf.size() / 2),
                                  QByteArray("%PDF-1.4\n%%EOF\n")};
    for (const QByteArray& bytes : damaged) {
        // Filled anew for each input, so an empty list afterwards shows that the failed call
        // cleared it.
        QStringList pages{QStringLiteral("old")};
        EXPECT_EQ(ExtractPdfText(bytes, pages, false), 0) << bytes.left(20).toStdString();
        EXPECT_TRUE(pages.isEmpty());
        EXPECT_EQ(CountPdfCharacters(bytes), 0);
        EXPECT_FALSE(PdfMemoryDocument(bytes).IsOpen());
    }
}

TEST(PdfMemoryDocument, TextsReadAgainAreTheSame)
{
    const QByteArray first = testutil::MakePdf(QSizeF(400, 300), {testutil::TextLines({QStringLiteral("One"),
                                                                                       QStringLiteral("two")})});
    const QByteArray second = testutil::MakePdf(QSizeF(400, 300), {testutil::TextLines({QStringLiteral("Three")})});
    // Starts with nothing kept, so the next call really reads the PDF.
    ForgetExtractedPdfTexts();
    QStringList pages;
    // Blanks asked for once are not kept for the next caller.
    EXPECT_EQ(ExtractPdfText(first, pages, true), 8);
    EXPECT_EQ(pages, QStringList{QStringLiteral("One \r\ntwo")});
    // The count is 3 + 2 + 3 = 8 with or without the blank, so only the text shows which form came
    // back.
    EXPECT_EQ(ExtractPdfText(first, pages, false), 8);
    EXPECT_EQ(pages, QStringList{QStringLiteral("One\r\ntwo")});
    // Equal bytes in another array, and other bytes, are told apart by content.
    const QByteArray copy(first.constData(), first.size());
    // Constructing from pointer and size copies the bytes; plain assignment would share the first
    // array's data.
    EXPECT_EQ(ExtractPdfText(copy, pages, false), 8);
    EXPECT_EQ(pages, QStringList{QStringLiteral("One\r\ntwo")});
    EXPECT_EQ(ExtractPdfText(second, pages, false), 5);
    EXPECT_EQ(pages, QStringList{QStringLiteral("Three")});
    // Once forgotten, the text has to be read from the bytes again and come out equal.
    ForgetExtractedPdfTexts();
    EXPECT_EQ(ExtractPdfText(first, pages, false), 8);
    EXPECT_EQ(pages, QStringList{QStringLiteral("One\r\ntwo")});
}
