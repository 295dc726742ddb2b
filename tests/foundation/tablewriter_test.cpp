// The HTML table page as the list and coding exports write it: its bytes
// stay those of the recorded page, markup in cell texts is escaped and line
// breaks become <BR/>.

#include "foundation/tablewriter.h"

#include "common/testutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(HtmlTablePage, RowsAreWrittenAsRecorded)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("page.htm"));
    HtmlTablePage page;
    ASSERT_TRUE(page.Begin(path, QStringLiteral("Codings & <memos>"), 0xFFE0B4,
                           {QStringLiteral("Code"), QStringLiteral("Text"), QString()}, {20, 55, 25}));
    const QList<QStringList> rows = {
        {QStringLiteral("Joy"), QStringLiteral("plain"), QStringLiteral("1")},
        {QStringLiteral("A<B>&\"C\" 'd'"), QStringLiteral("one\r\ntwo\rthree\nfour"), QString()},
        {QString(), QString(), QString()},
        {QStringLiteral("\u00e4\u00f6\u00fc \u4e2d"), QStringLiteral("  spaced  "), QStringLiteral("\t")},
        {QStringLiteral("short row")},
    };
    for (const QStringList& row : rows)
        ASSERT_TRUE(page.AddRow(row));
    ASSERT_TRUE(page.Finish()) << page.Error().toStdString();
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    const QString recorded = testutil::DataPath(QStringLiteral("foundation/htmltable_page.htm"));
    if (qEnvironmentVariableIsSet("KORVAN_RECORD")) {
        QFile out(recorded);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    QFile expected(recorded);
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    EXPECT_EQ(bytes, expected.readAll());
}

}  // namespace

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Pages of several megabytes, so rows go out in more than one block: rows
// added one by one and rows made apart and added in two parts give the same
// bytes; a lone surrogate is written as "?", a pair as its character.
TEST(HtmlTablePage, RowsMadeApartAndInBlocksMatchRowsAddedOneByOne)
{
    QTemporaryDir dir;
    const QStringList captions{QStringLiteral("Code"), QStringLiteral("Text"), QStringLiteral("Page")};
    const QString filler = QString(400, u'x') + QStringLiteral(" <&> \r\n ");
    const auto cellsOf = [&](int r) {
        QString text = QString::number(r) + filler;
        if (r % 7 == 0)
            text += QChar(0xD800);   // lone high surrogate
        if (r % 11 == 0)
            text += QStringLiteral("\U0001F600") + QChar(0xDC00) + QStringLiteral("\u00e9\u4e2d");
        return QStringList{QStringLiteral("code %1").arg(r % 13), text, r % 5 ? QString::number(r) : QString()};
    };
    constexpr int kRows = 4000;

    const QString onePath = QDir(dir.path()).filePath(QStringLiteral("one.htm"));
    HtmlTablePage one;
    ASSERT_TRUE(one.Begin(onePath, QStringLiteral("T"), 0xFFE0B4, captions, {20, 70, 10}));
    for (int r = 0; r < kRows; ++r)
        ASSERT_TRUE(one.AddRow(cellsOf(r)));
    ASSERT_TRUE(one.Finish()) << one.Error().toStdString();

    const QString madePath = QDir(dir.path()).filePath(QStringLiteral("made.htm"));
    HtmlTablePage made;
    ASSERT_TRUE(made.Begin(madePath, QStringLiteral("T"), 0xFFE0B4, captions, {20, 70, 10}));
    HtmlTableRows rows(int(captions.size()));
    for (int r = 0; r < kRows; ++r) {
        rows.BeginRow();
        for (const QString& cell : cellsOf(r))
            rows.AddCell(cell);
        rows.EndRow();
        if (r == kRows / 3) {
            ASSERT_TRUE(made.AddRows(rows.Take()));
        }
    }
    ASSERT_TRUE(made.AddRows(rows.Take()));
    ASSERT_TRUE(made.Finish()) << made.Error().toStdString();

    const QByteArray bytes = ReadAll(onePath);
    ASSERT_GT(bytes.size(), 2 << 20);
    EXPECT_EQ(bytes, ReadAll(madePath));
    EXPECT_EQ(bytes.count("<TR>"), kRows + 2);
    EXPECT_TRUE(bytes.endsWith("</TR>\r\n\r\n</TBODY>\r\n</TABLE>\r\n</CENTER>\r\n</BODY>\r\n</HTML>\r\n"));
    EXPECT_TRUE(bytes.contains(">7" + QString(400, u'x').toUtf8() + " &lt;&amp;&gt; <BR/> ?</FONT>"));
    EXPECT_TRUE(bytes.contains("\xF0\x9F\x98\x80?\xC3\xA9\xE4\xB8\xAD</FONT>"));
    EXPECT_FALSE(QString::fromUtf8(bytes).contains(QChar(0xFFFD)));
}

}  // namespace
