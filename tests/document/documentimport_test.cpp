// Document file import: each kind of file against the documents it makes,
// folders as groups, bad input reported and skipped, the large-file
// question, transcripts with their media file, and one transaction.

#include "objectstest.h"

#include "common/fakeoffice.h"
#include "common/pdfbuilder.h"
#include "common/recordingwaithost.h"
#include "common/wordfiles.h"
#include "document/documentfileimport.h"
#include "document/mediamarks.h"
#include "document/wordconversion.h"
#include "foundation/externalfiles.h"
#include "foundation/richtexthelpers.h"
#include "platform/files/zippart.h"
#include "platform/office/officeconverter.h"
#include "platform/pdf/pdfmemorydocument.h"
#include "platform/rtf/richeditctrlex.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTimer>

using namespace doctest;

namespace {

QByteArray Utf16File(const QString& text)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

QByteArray PngOf(QSize size, bool noise)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    if (noise) {
        QRandomGenerator random(7);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, random.generate());
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

/// Every file below the folder with its bytes, to prove that nothing was
/// written beside the sources.
QMap<QString, QByteArray> Snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path, testutil::ReadFile(path));
    }
    return files;
}

/// Copies the Word file `from` to `to` with its document part cut in half.
bool WriteWithDocumentPartCut(const QString& from, const QString& to)
{
    unzFile zip = unzOpen64(QFile::encodeName(from).constData());
    if (!zip)
        return false;
    QList<QByteArray> names;
    QList<QByteArray> parts;
    bool ok = unzGoToFirstFile(zip) == UNZ_OK;
    while (ok) {
        char name[512];
        ok = unzGetCurrentFileInfo64(zip, nullptr, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK;
        if (ok)
            names.append(name);
        if (!ok || unzGoToNextFile(zip) != UNZ_OK)
            break;
    }
    for (const QByteArray& name : std::as_const(names)) {
        QByteArray bytes;
        ok = ok && ReadZipPart(zip, name.constData(), bytes, 1 << 24);
        parts.append(name == "word/document.xml" ? bytes.left(bytes.size() / 2) : bytes);
    }
    unzClose(zip);
    QList<QPair<const char*, QByteArray>> written;
    for (qsizetype i = 0; i < names.size() && i < parts.size(); ++i)
        written.append({names[i].constData(), parts[i]});
    return ok && names.contains("word/document.xml") && testutil::WriteStoredZip(to, written);
}

}  // namespace

class DocumentImportTest : public ObjectsTest {
protected:
    void SetUp() override
    {
        ObjectsTest::SetUp();
        BuildOptionDefinitions();
        ASSERT_TRUE(QDir().mkpath(Source(QString())));
        g_qdaOptions.SetString(QdaOption::ExternalsFolder, dir.file(QStringLiteral("externals")));
        g_qdaOptions.SetInt(QdaOption::LargeFileQuestionMB, 1);
        g_qdaOptions.SetBool(QdaOption::KeepEmbeddedObjects, false);
    }

    QString Source(const QString& name) const { return dir.file(QStringLiteral("sources/") + name); }
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString file = Source(name);
        QDir().mkpath(QFileInfo(file).absolutePath());
        EXPECT_TRUE(testutil::WriteFile(file, bytes));
        return file;
    }
    QList<qint32> Import(qint32 group, QStringList paths, bool noSizeQuestion = false)
    {
        QList<qint32> ids;
        DocumentFileImport(doc).Run(group, &paths, &ids, noSizeQuestion);
        return ids;
    }
    QString TextOf(qint32 document)
    {
        const QByteArray rtf = BlobOf(db(), ObjectKind::Documents, document, DocumentField::Text);
        const std::unique_ptr<CRichEditCtrlEx> edit = CreateHiddenRichEdit();
        edit->StreamInRtf(&rtf, false);
        return edit->GetTextRange(0, edit->GetTextLength());
    }
    qint32 Int(qint32 document, qint32 field) { return Value(ObjectKind::Documents, document, field).toInt(); }
    /// The parts of the shown texts that report a skipped file, in order:
    /// the import names them all in one message, a blank line apart.
    QStringList Refusals() const
    {
        QStringList found;
        for (const QString& text : messages.texts)
            for (const QString& part : text.split(QStringLiteral("\n\n")))
                if (part.startsWith(LoadString(ImportText::CannotImport)))
                    found.append(part);
        return found;
    }
};

TEST_F(DocumentImportTest, EachFileBecomesADocumentOfItsKindOrIsReportedAndSkipped)
{
    const QByteArray pdf = testutil::MakePdf(QSizeF(300, 200), {testutil::TextLines({QStringLiteral("Scan text")})});
    const QByteArray png = PngOf(QSize(20, 10), false);
    struct Case {
        const char* name;
        QByteArray bytes;
        qint32 kind;     // -1: refused
        QString text;    // rich text: the document's text
    };
    const Case cases[] = {
        {"notes.rtf", RtfOf({QStringLiteral("Rich one"), QStringLiteral("two")}), DocumentKind::RichText,
         QStringLiteral("Rich one\rtwo")},
        {"wide.txt", Utf16File(QStringLiteral("Grüße\r\nzwei")), DocumentKind::RichText, QStringLiteral("Grüße\rzwei")},
        {"utf8.txt", QByteArray("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC"), DocumentKind::RichText,
         QStringLiteral("Grüße €")},
        {"ansi.TXT", QByteArray("Gr\xFC\xDF" "e \x80"), DocumentKind::RichText, QStringLiteral("Grüße €")},
        // The mark is no part of the text.
        {"marked.txt", QByteArray("\xEF\xBB\xBF" "Gr\xC3\xBC\xC3\x9F" "e"), DocumentKind::RichText,
         QStringLiteral("Grüße")},
        {"scan.pdf", pdf, DocumentKind::Pdf, {}},
        {"photo.png", png, DocumentKind::Picture, {}},
        {"cut.pdf", pdf.left(pdf.size() / 2), -1, {}},
        {"text.jpg", "this is no picture", -1, {}},
        {"plain.rtf", "no rich text here", -1, {}},
    };
    QStringList paths;
    for (const Case& c : cases)
        paths.append(Write(QLatin1String(c.name), c.bytes));
    // Not accepted: left out of the list and of the ids.
    paths.insert(2, Write(QStringLiteral("setup.exe"), "MZ"));
    const QMap<QString, QByteArray> before = Snapshot(Source(QString()));

    const qint32 group = doc.NewDocumentGroupNamed(QStringLiteral("Target"));
    log.Take();
    const QList<qint32> ids = Import(group, paths);

    ASSERT_EQ(ids.size(), std::size(cases));
    QStringList refused;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        if (c.kind < 0) {
            EXPECT_EQ(ids[i], 0);
            refused.append(Source(QLatin1String(c.name)));
            continue;
        }
        ASSERT_NE(ids[i], 0);
        EXPECT_EQ(Value(ObjectKind::Documents, ids[i], DocumentField::Name),
                  QFileInfo(QLatin1String(c.name)).completeBaseName());
        EXPECT_EQ(Int(ids[i], DocumentField::GroupID), group);
        EXPECT_EQ(Int(ids[i], DocumentField::DocType), c.kind);
        if (c.kind == DocumentKind::RichText) {
            EXPECT_EQ(TextOf(ids[i]), c.text);
            EXPECT_EQ(Int(ids[i], DocumentField::Size), c.text.size());
        } else {
            EXPECT_EQ(BlobOf(db(), ObjectKind::Documents, ids[i], DocumentField::Text), c.bytes);
            EXPECT_EQ(Int(ids[i], DocumentField::Size), c.bytes.size());
        }
    }
    // One message names the file of a kind not taken under its heading,
    // then each refused file, in the order of the files.
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].startsWith(LoadString(ImportText::KindNotTaken) + QStringLiteral("\nsetup.exe\n\n")))
        << messages.texts[0].toStdString();
    const QStringList shown = Refusals();
    ASSERT_EQ(shown.size(), refused.size());
    for (qsizetype i = 0; i < refused.size(); ++i)
        EXPECT_TRUE(shown[i].contains(refused[i])) << shown[i].toStdString();
    // The documents are announced in the order of the files, once written.
    const Calls calls = log.Take();
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_EQ(calls.front(), "pane.OnObjectAdded(" + N(ObjectKind::Documents) + "," + N(ids[0]) + ",-1," +
                                 N(ObjectKind::DocumentGroups) + "," + N(group) + ",0)");
    EXPECT_EQ(Snapshot(Source(QString())), before);
}

TEST_F(DocumentImportTest, APdfsTextIsReadAtImportSoTheFirstSearchReadsNothing)
{
    // The search keeps the page texts it read; the import reads them for
    // it, so that the first search after an import costs what the next does.
    const QByteArray pdf =
        testutil::MakePdf(QSizeF(300, 200), {testutil::TextLines({QStringLiteral("Read ahead")}),
                                             testutil::TextLines({QStringLiteral("Second page")})});
    ForgetExtractedPdfTexts();
    testutil::RecordingWaitHost waits;
    const QList<qint32> ids = Import(0, {Write(QStringLiteral("ahead.pdf"), pdf)});
    ASSERT_EQ(ids.size(), 1);
    ASSERT_NE(ids[0], 0);
    EXPECT_TRUE(HasExtractedPdfText(BlobOf(db(), ObjectKind::Documents, ids[0], DocumentField::Text)));
    // The line counts the pages read, from none to all, never back.
    const auto line = [](int read) {
        return LoadString(ImportText::ReadingPdfText).arg(QStringLiteral("ahead.pdf")).arg(read).arg(2);
    };
    ASSERT_FALSE(waits.texts.isEmpty());
    EXPECT_EQ(waits.texts.first(), line(0));
    EXPECT_EQ(waits.texts.last(), line(2));
    for (qsizetype i = 1; i < waits.texts.size(); ++i) {
        const QString shown = waits.texts[i];
        EXPECT_TRUE(shown == line(1) || shown == line(2)) << shown.toStdString();
        EXPECT_NE(shown, waits.texts[i - 1]);
    }
    EXPECT_EQ(waits.opened, waits.closed);
}

TEST_F(DocumentImportTest, AFolderBecomesAGroupOfItsAcceptedFiles)
{
    Write(QStringLiteral("Interviews/b.rtf"), RtfOf({QStringLiteral("B")}));
    Write(QStringLiteral("Interviews/a.txt"), "A");
    Write(QStringLiteral("Interviews/tool.exe"), "MZ");
    const QString single = Write(QStringLiteral("single.txt"), "S");
    QStringList paths{Source(QStringLiteral("Interviews")), single};
    QList<qint32> ids;
    DocumentFileImport(doc).Run(0, &paths, &ids, false);

    // The folder left the list; the id list holds the remaining file.
    EXPECT_EQ(paths, QStringList{single});
    ASSERT_EQ(ids.size(), 1);
    EXPECT_EQ(Int(ids[0], DocumentField::GroupID), 0);
    QList<qint32> groups;
    db().GetAllKeys(ObjectKind::DocumentGroups, groups);
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(Value(ObjectKind::DocumentGroups, groups[0], GroupField::Name), QStringLiteral("Interviews"));
    QList<qint32> documents;
    db().GetAllKeys(ObjectKind::Documents, documents);
    ASSERT_EQ(documents.size(), 3);
    EXPECT_EQ(Value(ObjectKind::Documents, documents[0], DocumentField::Name), QStringLiteral("a"));
    EXPECT_EQ(Value(ObjectKind::Documents, documents[1], DocumentField::Name), QStringLiteral("b"));
    EXPECT_EQ(Int(documents[0], DocumentField::GroupID), groups[0]);
    EXPECT_EQ(Int(documents[1], DocumentField::GroupID), groups[0]);
    EXPECT_TRUE(Refusals().isEmpty());
}

TEST_F(DocumentImportTest, WordFilesAreConvertedOutsideTheirFolderOrReported)
{
    if (FindOfficeProgram().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    // A Word file made by LibreOffice, named in capitals, an .rtf of the
    // same name beside it that a conversion there would overwrite, and a
    // broken Word file, reported and skipped.
    testutil::TempDir work;
    const QString rtfSource = work.file(QStringLiteral("memo.rtf"));
    ASSERT_TRUE(testutil::WriteFile(rtfSource, RtfOf({QStringLiteral("From Word")})));
    QString made;
    QString error;
    ASSERT_EQ(ConvertWithOffice(rtfSource, QStringLiteral("docx:MS Word 2007 XML"), work.path(), made, error),
              OfficeConvertResult::Converted)
        << error.toStdString();
    const QByteArray docx = testutil::ReadFile(made);
    const QString word = Write(QStringLiteral("memo.DOCX"), docx);
    const QString beside = Write(QStringLiteral("memo.rtf"), RtfOf({QStringLiteral("Beside")}));
    // A Word file by its bytes whose document part is cut in half: it
    // passes the check before conversion, but LibreOffice cannot load it.
    const QString broken = Source(QStringLiteral("cut.docx"));
    ASSERT_TRUE(WriteWithDocumentPartCut(made, broken));
    const QMap<QString, QByteArray> before = Snapshot(Source(QString()));

    const QList<qint32> ids = Import(0, {word, beside, broken});
    ASSERT_EQ(ids.size(), 3);
    ASSERT_NE(ids[0], 0);
    EXPECT_EQ(TextOf(ids[0]).trimmed(), QStringLiteral("From Word"));
    EXPECT_EQ(Value(ObjectKind::Documents, ids[0], DocumentField::Name), QStringLiteral("memo"));
    ASSERT_NE(ids[1], 0);
    EXPECT_EQ(TextOf(ids[1]), QStringLiteral("Beside"));
    EXPECT_EQ(ids[2], 0);
    ASSERT_EQ(messages.texts.size(), 1);
    const QStringList shown = Refusals();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(broken)) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(LoadString(ImportText::NotConverted))) << shown[0].toStdString();
    EXPECT_EQ(db().GetRowCount(ObjectKind::Documents), 2);
    EXPECT_EQ(Snapshot(Source(QString())), before);
}

TEST_F(DocumentImportTest, EmbeddedPicturesAreKeptOrTheirCountIsToldOnce)
{
    // The hidden option that keeps embedded objects is off unless set: the
    // stored texts then hold a blank for each picture, and one message says
    // how many of the whole import were left out.
    const QByteArray png = PngOf(QSize(3, 2), false);
    const QByteArray pict = "{\\pict\\pngblip\\picw3\\pich2 " + png.toHex() + "}";
    const QByteArray one = "{\\rtf1\\ansi a" + pict + "b\\par}";
    const QByteArray two = "{\\rtf1\\ansi " + pict + "x{\\object\\objemb{\\*\\objdata 0102}{\\result" + pict + "}}\\par}";
    struct Case {
        const char* name;
        bool keep;
        QString first;
        QString second;
        QStringList told;
    };
    const Case cases[] = {
        {"dropped", false, QStringLiteral("a b"), QStringLiteral(" x "),
         {LoadString(ImportText::PicturesLeftOut).arg(3)}},
        {"kept", true, QStringLiteral("a\ufffcb"), QStringLiteral("\ufffcx\ufffc"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_qdaOptions.SetBool(QdaOption::KeepEmbeddedObjects, c.keep);
        messages.texts.clear();
        const QList<qint32> ids = Import(0, {Write(QStringLiteral("one.rtf"), one), Write(QStringLiteral("two.rtf"), two),
                                             Write(QStringLiteral("plain.txt"), "no pictures")});
        ASSERT_EQ(ids.size(), 3);
        ASSERT_NE(ids[0], 0);
        ASSERT_NE(ids[1], 0);
        EXPECT_EQ(TextOf(ids[0]), c.first);
        EXPECT_EQ(TextOf(ids[1]), c.second);
        EXPECT_EQ(messages.texts, c.told);
    }
}

TEST_F(DocumentImportTest, WhileWordFilesConvertTheCountFollowsEachFileAndCancelImportsNothing)
{
    // The stand-in converter writes each output only when the test lets it,
    // and the test lets the next one go only once the window counts the one
    // before: an import that blocked the window, or counted only at the
    // end, would never get there. A text file renamed ".docx" never reaches
    // the converter; a Word file the converter cannot load is named.
    struct Case {
        const char* name;
        int cancelAfter;   // files converted when the user cancels; -1: never
    };
    const Case cases[] = {{"counted file by file", -1}, {"cancelled after the first file", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testutil::FakeOffice office;
        testutil::RecordingWaitHost waits;
        messages.texts.clear();
        const qint64 before = db().GetRowCount(ObjectKind::Documents);
        const QString docx = Source(QStringLiteral("Brief.docx"));
        ASSERT_TRUE(testutil::WriteDocx(docx, "Brief"));
        const QString memo = Write(QStringLiteral("Memo.doc"), testutil::CompoundFileBytes("Memo"));
        const QString cut = Source(QStringLiteral("cut.docx"));
        ASSERT_TRUE(testutil::WriteDocx(cut, "refuse: LibreOffice cannot load it"));
        const QString renamed = Write(QStringLiteral("renamed.docx"), "a text file renamed");
        const QString rtf = Write(QStringLiteral("plain.rtf"), RtfOf({QStringLiteral("Plain")}));
        const QString counting = LoadString(ImportText::ConvertingWordFiles);

        int released = 0;
        bool offered = false;   // the Cancel was there when the user asked
        QTimer stepper;
        QObject::connect(&stepper, &QTimer::timeout, [&] {
            if (!office.Started() || waits.texts.isEmpty() || waits.cancel)
                return;
            // The line may carry the seconds so far besides the count.
            const QString shown = testutil::Untimed(waits.texts.last());
            if (released == c.cancelAfter && shown == counting.arg(released).arg(3)) {
                offered = waits.cancelOffered;
                waits.cancel = true;
                return;
            }
            if (released < 3 && shown == counting.arg(released).arg(3))
                office.ReleaseFile(++released);
        });
        stepper.start(0);
        const QList<qint32> ids = Import(0, {docx, memo, cut, renamed, rtf});
        stepper.stop();

        const QString shown = messages.texts.join(u'\n');
        ASSERT_EQ(messages.texts.size(), 1) << shown.toStdString();
        ASSERT_FALSE(waits.texts.isEmpty());
        const QStringList lines = testutil::Untimed(waits.texts);
        EXPECT_EQ(waits.texts.first(), counting.arg(0).arg(3));
        EXPECT_EQ(waits.opened, waits.closed);
        if (c.cancelAfter >= 0) {
            // Stopped at once: the launcher and what it started are gone,
            // and nothing of the batch is in the project.
            EXPECT_TRUE(offered);
            EXPECT_TRUE(testutil::FakeOffice::Ended(office.LauncherId()));
            EXPECT_TRUE(testutil::FakeOffice::Ended(office.ChildId()));
            EXPECT_EQ(messages.texts.first(), LoadString(ImportText::ConversionCancelled));
            EXPECT_EQ(ids, QList<qint32>(5, 0));
            EXPECT_EQ(db().GetRowCount(ObjectKind::Documents), before);
            EXPECT_FALSE(lines.contains(counting.arg(2).arg(3))) << waits.texts.join(u'\n').toStdString();
            continue;
        }
        // Each count was shown before the next file was let go.
        qsizetype at = 0;
        for (int n = 1; n <= 3; ++n) {
            const qsizetype found = lines.indexOf(counting.arg(n).arg(3), at);
            EXPECT_GT(found, at) << n << "\n" << waits.texts.join(u'\n').toStdString();
            at = qMax(at, found);
        }
        ASSERT_EQ(ids.size(), 5);
        ASSERT_NE(ids[0], 0);
        EXPECT_EQ(TextOf(ids[0]), QStringLiteral("converted Brief"));
        ASSERT_NE(ids[1], 0);
        EXPECT_EQ(TextOf(ids[1]), QStringLiteral("converted Memo"));
        EXPECT_EQ(ids[2], 0);
        EXPECT_EQ(ids[3], 0);
        EXPECT_NE(ids[4], 0);
        EXPECT_EQ(db().GetRowCount(ObjectKind::Documents), before + 3);
        // One message names both refused files, each with its reason.
        EXPECT_TRUE(shown.contains(cut + u'\n' + LoadString(ImportText::NotConverted))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(renamed + u'\n' + LoadString(ImportText::NotWordDocument))) << shown.toStdString();
        EXPECT_EQ(testutil::ReadFile(renamed), QByteArray("a text file renamed"));
    }
}

// While LibreOffice makes no file the count stands still: the line tells
// the seconds so far, so that the window shows the work goes on; the count
// moves on with each file made.
TEST_F(DocumentImportTest, WhileNoWordFileIsMadeTheLineCountsTheSeconds)
{
    testutil::FakeOffice office;
    testutil::RecordingWaitHost waits;
    testutil::TempDir out;
    const QString first = Source(QStringLiteral("First.docx"));
    const QString second = Source(QStringLiteral("Second.docx"));
    ASSERT_TRUE(testutil::WriteDocx(first, "First") && testutil::WriteDocx(second, "Second"));
    const QString counting = LoadString(ImportText::ConvertingWordFiles);
    // Played as the user: the first file is let go once seconds have been
    // told with none made, the second once one was counted.
    const QString none = counting.arg(0).arg(2);
    QString stillNone;
    bool releasedFirst = false;
    bool releasedAll = false;
    waits.onText = [&](const QString& line) {
        if (!releasedFirst && line != none && testutil::Untimed(line) == none) {
            releasedFirst = true;
            stillNone = line;
            office.ReleaseFile(1);
        } else if (releasedFirst && !releasedAll && testutil::Untimed(line) == counting.arg(1).arg(2)) {
            releasedAll = true;
            office.Release();
        }
    };
    QList<WordFileConversion> outcomes;
    ASSERT_TRUE(ConvertWordFilesToRtf({first, second}, out.path(), 600000, outcomes));
    ASSERT_EQ(outcomes.size(), 2);
    EXPECT_EQ(outcomes[0].result, OfficeConvertResult::Converted);
    EXPECT_EQ(outcomes[1].result, OfficeConvertResult::Converted);
    const QStringList lines = testutil::Untimed(waits.texts);
    ASSERT_FALSE(stillNone.isEmpty()) << waits.texts.join(u'|').toStdString();
    const qsizetype still = waits.texts.indexOf(stillNone);
    ASSERT_GT(still, 0) << waits.texts.join(u'|').toStdString();
    const qsizetype one = lines.indexOf(counting.arg(1).arg(2));
    EXPECT_GT(one, still) << waits.texts.join(u'|').toStdString();
    EXPECT_GT(lines.indexOf(counting.arg(2).arg(2)), one) << waits.texts.join(u'|').toStdString();
    EXPECT_EQ(waits.opened, waits.closed);
}

// Every file the import leaves out is named in its one message, whatever
// the mix of the batch: kinds not taken, files that are not what their
// name says, and files of a taken kind that cannot be read. The others are
// imported; no file left out changes.
TEST_F(DocumentImportTest, EveryFileLeftOutIsNamedInOneMessageWhateverTheMix)
{
    const QString docx = Source(QStringLiteral("real.docx"));
    ASSERT_TRUE(testutil::WriteDocx(docx, "x"));
    const QString odt = Source(QStringLiteral("real.odt"));
    ASSERT_TRUE(testutil::WriteOdt(odt, "x"));
    const QMap<QString, QByteArray> files = {
        {QStringLiteral("one.txt"), "one"},
        {QStringLiteral("two.rtf"), RtfOf({QStringLiteral("two")})},
        {QStringLiteral("renamed.docx"), "a text file renamed"},
        {QStringLiteral("renamed.doc"), "another text file"},
        {QStringLiteral("zip.docx"), QByteArray("PK\x03\x04 no Word document inside")},
        {QStringLiteral("scan.pdf"), "no PDF"},
        {QStringLiteral("sheet.xlsx"), "PK sheet"},
    };
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        Write(it.key(), it.value());
    const QString notWord = LoadString(ImportText::NotWordDocument);
    const QString notTaken = LoadString(ImportText::KindNotTaken);
    struct Case {
        const char* name;
        QStringList batch;
        QStringList imported;
        QMap<QString, QString> named;   // file, the reason or heading it is named under
    };
    const Case cases[] = {
        {"an OpenDocument file alone", {QStringLiteral("real.odt")}, {}, {{QStringLiteral("real.odt"), notTaken}}},
        {"an OpenDocument file among others",
         {QStringLiteral("one.txt"), QStringLiteral("real.odt"), QStringLiteral("two.rtf")},
         {QStringLiteral("one"), QStringLiteral("two")},
         {{QStringLiteral("real.odt"), notTaken}}},
        {"renamed files alone", {QStringLiteral("renamed.docx")}, {}, {{QStringLiteral("renamed.docx"), notWord}}},
        {"everything at once",
         {QStringLiteral("real.odt"), QStringLiteral("renamed.docx"), QStringLiteral("one.txt"),
          QStringLiteral("renamed.doc"), QStringLiteral("sheet.xlsx"), QStringLiteral("zip.docx"),
          QStringLiteral("scan.pdf")},
         {QStringLiteral("one")},
         {{QStringLiteral("real.odt"), notTaken},
          {QStringLiteral("sheet.xlsx"), notTaken},
          {QStringLiteral("renamed.docx"), notWord},
          {QStringLiteral("renamed.doc"), notWord},
          {QStringLiteral("zip.docx"), notWord},
          {QStringLiteral("scan.pdf"), LoadString(ImportText::NotPdf)}}},
        {"nothing left out", {QStringLiteral("one.txt")}, {QStringLiteral("one")}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.texts.clear();
        const qint32 group = doc.NewDocumentGroupNamed(QString::fromLatin1(c.name));
        QStringList paths;
        for (const QString& name : c.batch)
            paths.append(Source(name));
        Import(group, paths);

        QStringList imported;
        QList<qint32> keys;
        db().GetAllKeys(ObjectKind::Documents, keys);
        for (const qint32 key : std::as_const(keys))
            if (Int(key, DocumentField::GroupID) == group)
                imported.append(Value(ObjectKind::Documents, key, DocumentField::Name));
        EXPECT_EQ(imported, c.imported);
        if (c.named.isEmpty()) {
            EXPECT_EQ(messages.texts, QStringList());
            continue;
        }
        ASSERT_EQ(messages.texts.size(), 1) << messages.texts.join(u'\n').toStdString();
        const QString text = messages.texts.first();
        for (const QString& name : c.batch) {
            const bool named = text.contains(name);
            EXPECT_EQ(named, c.named.contains(name)) << name.toStdString() << "\n" << text.toStdString();
            if (!c.named.contains(name))
                continue;
            // A refused file is followed by its reason; the kinds not
            // taken follow their heading.
            const QString reason = c.named.value(name);
            if (reason == notTaken)
                EXPECT_TRUE(text.startsWith(notTaken)) << text.toStdString();
            else
                EXPECT_TRUE(text.contains(Source(name) + u'\n' + reason)) << name.toStdString() << "\n" << text.toStdString();
        }
    }
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        EXPECT_EQ(testutil::ReadFile(Source(it.key())), it.value()) << it.key().toStdString();
}

TEST_F(DocumentImportTest, TheLargeFileQuestionEmbedsLinksOrSkips)
{
    const QByteArray big = PngOf(QSize(700, 700), true);
    ASSERT_GE(big.size(), 1048576);
    struct Case {
        const char* name;
        QList<MessageAnswer> answers;
        bool noSizeQuestion;
        bool made;
        bool linked;
    };
    const Case cases[] = {
        {"Yes stores the file", {MessageAnswer::Yes}, false, true, false},
        {"No links it", {MessageAnswer::No}, false, true, true},
        {"Cancel skips it", {MessageAnswer::Cancel}, false, false, false},
        {"the flag stores it unasked", {}, true, true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("big%1.png").arg(++n);
        const QString file = Write(name, big);
        const QString copy = QDir(dir.file(QStringLiteral("externals"))).filePath(name);
        testutil::ScriptedMessages answers(c.answers);
        const QList<qint32> ids = Import(0, {file}, c.noSizeQuestion);
        EXPECT_EQ(answers.texts.size(), c.answers.size());
        ASSERT_EQ(ids.size(), 1);
        EXPECT_EQ(ids[0] != 0, c.made);
        if (!c.made)
            continue;
        const QByteArray content = BlobOf(db(), ObjectKind::Documents, ids[0], DocumentField::Text);
        EXPECT_EQ(Int(ids[0], DocumentField::DocType), DocumentKind::Picture);
        // The store reads a linked file's bytes through its link: the size
        // tells a link (no size) from a stored file.
        EXPECT_TRUE(content == big);
        if (c.linked) {
            EXPECT_EQ(Int(ids[0], DocumentField::Size), 0);
            EXPECT_TRUE(testutil::ReadFile(copy) == big);
        } else {
            EXPECT_EQ(Int(ids[0], DocumentField::Size), big.size());
            EXPECT_FALSE(QFile::exists(copy));
        }
    }
}

TEST_F(DocumentImportTest, ATranscriptBringsItsMediaFileAndTimeMarks)
{
    const QString sox = QStandardPaths::findExecutable(QStringLiteral("sox"));
    if (sox.isEmpty())
        GTEST_SKIP() << "sox is not installed";
    const QString wav = Source(QStringLiteral("talk.wav"));
    ASSERT_EQ(QProcess::execute(sox, {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("8000"),
                                      QStringLiteral("-c"), QStringLiteral("1"), wav, QStringLiteral("trim"),
                                      QStringLiteral("0"), QStringLiteral("2")}),
              0);
    Write(QStringLiteral("empty.wav"), QByteArray());
    const auto transcript = [](const char* media) {
        return QByteArray("{\\rtf1\\ansi Start {\\field{\\*\\fldinst HYPERLINK \"file=") + media +
               " time=1500\"}{\\fldrslt [1]}}\\par Second}";
    };
    const QString talk = Write(QStringLiteral("talk.rtf"), transcript("talk.wav"));
    const QString silent = Write(QStringLiteral("silent.rtf"), transcript("empty.wav"));

    const QList<qint32> ids = Import(0, {talk, silent});
    ASSERT_EQ(ids.size(), 2);
    ASSERT_NE(ids[0], 0);
    EXPECT_EQ(Value(ObjectKind::Documents, ids[0], DocumentField::MediaFile), wav);
    EXPECT_EQ(TextOf(ids[0]), QStringLiteral("Start [1]\rSecond"));
    QList<MediaTimestamp> marks;
    ASSERT_TRUE(doc.GetMediaMarks().Load(ids[0], marks));
    ASSERT_EQ(marks.size(), 2);
    EXPECT_EQ(marks[0].end, 1500);
    EXPECT_EQ(marks[1].startChar, 10);
    EXPECT_EQ(marks[1].begin, 1500);
    EXPECT_EQ(marks[1].end, 2000);  // the last segment ends with the media
    EXPECT_TRUE(QFile::exists(QDir(dir.file(QStringLiteral("externals"))).filePath(QStringLiteral("talk.wav"))));

    // An empty media file: reported after its name, no media, no marks.
    ASSERT_NE(ids[1], 0);
    EXPECT_EQ(Value(ObjectKind::Documents, ids[1], DocumentField::MediaFile), QString());
    ASSERT_TRUE(doc.GetMediaMarks().Load(ids[1], marks));
    EXPECT_TRUE(marks.isEmpty());
    ASSERT_FALSE(messages.texts.isEmpty());
    EXPECT_EQ(messages.texts.last(),
              Source(QStringLiteral("empty.wav")) + QLatin1Char(' ') + LoadString(ImportText::MediaEmpty));
}

TEST_F(DocumentImportTest, AMissingMediaFileIsAskedForThenTheQuestionDecides)
{
    const QString lost = Write(QStringLiteral("lost.rtf"),
                               "{\\rtf1\\ansi A {\\field{\\*\\fldinst HYPERLINK \"file=gone.mp3 time=900\"}"
                               "{\\fldrslt [1]}}\\par B}");
    for (const MessageAnswer answer : {MessageAnswer::No, MessageAnswer::Yes}) {
        testutil::ScriptedMessages answers({answer});
        const QList<qint32> ids = Import(0, {lost});
        ASSERT_EQ(answers.prompts.size(), 1);  // the file prompt, cancelled
        EXPECT_EQ(answers.prompts[0].path, QFileInfo(lost).absolutePath());
        ASSERT_EQ(answers.texts, QStringList{LoadString(ImportText::MediaNotFound)});
        ASSERT_EQ(ids.size(), 1);
        if (answer == MessageAnswer::No) {
            EXPECT_EQ(ids[0], 0);
            continue;
        }
        ASSERT_NE(ids[0], 0);
        EXPECT_EQ(Value(ObjectKind::Documents, ids[0], DocumentField::MediaFile), QString());
    }
}

TEST_F(DocumentImportTest, AFailedWriteLeavesProjectAndPanesAsTheyWere)
{
    Write(QStringLiteral("Folder/one.txt"), "one");
    const QString two = Write(QStringLiteral("two.txt"), "two");
    const QString big = Write(QStringLiteral("big.png"), PngOf(QSize(700, 700), true));
    const QString copy = QDir(dir.file(QStringLiteral("externals"))).filePath(QStringLiteral("big.png"));
    // The second document is refused: the group and the first go too, and
    // the copy made for the linked picture is removed again.
    ExpectRefusedWrite(
        QStringLiteral("CREATE TRIGGER [refuse] BEFORE INSERT ON [Texts] WHEN NEW.[Name] = 'two' "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END;"),
        [&] {
            testutil::ScriptedMessages answers({MessageAnswer::No});
            const QList<qint32> ids = Import(0, {Source(QStringLiteral("Folder")), two, big});
            EXPECT_EQ(ids, (QList<qint32>{0, 0}));
            EXPECT_EQ(db().GetRowCount(ObjectKind::Documents), 0);
            EXPECT_EQ(db().GetRowCount(ObjectKind::DocumentGroups), 0);
            EXPECT_EQ(answers.texts.last(), LoadString(ImportText::NotWritten));
            EXPECT_FALSE(QFile::exists(copy));
        });
}

