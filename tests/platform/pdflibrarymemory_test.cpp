// The memory the PDF library frees, kept in the process: a PDF LibreOffice
// made reads as it did while that memory went back to the system (texts,
// counts, rectangles, character boxes and hits, in this process and in the
// workers); only the library's own calls are served so.

#include "common/testutil.h"
#include "platform/pdf/pdfengine.h"
#include "platform/pdf/pdflibrarymemory.h"
#include "platform/pdf/pdfmemorydocument.h"
#include "platform/pdf/pdftextworkers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

namespace {

/// One sampled character of the fixture: its box (points, y downwards)
/// and the selection QtPdf made from the box's centre to far off the page.
struct SampledChar {
    int index = 0;
    QRectF box;
    int start = 0;
    int end = 0;
};

/// What QtPdf read from a page of the fixture before the memory was kept.
struct ReadBefore {
    PdfPageText text;
    double height = 0;
    QList<SampledChar> chars;
};

QRectF RectOf(const QJsonValue& value)
{
    const QJsonArray a = value.toArray();
    return QRectF(a[0].toDouble(), a[1].toDouble(), a[2].toDouble(), a[3].toDouble());
}

QByteArray Fixture(const QString& name)
{
    QFile file(testutil::DataPath(QStringLiteral("pdf/") + name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<ReadBefore> LoadReadBefore()
{
    QList<ReadBefore> pages;
    for (const QJsonValue& value : QJsonDocument::fromJson(Fixture(QStringLiteral("libreoffice-scripts.json")))
                                       .object()[QStringLiteral("pages")]
                                       .toArray()) {
        const QJsonObject page = value.toObject();
        ReadBefore read;
        read.text.text = page[QStringLiteral("text")].toString();
        read.text.count = page[QStringLiteral("count")].toInteger();
        read.height = page[QStringLiteral("height")].toDouble();
        for (const QJsonValue& box : page[QStringLiteral("boxes")].toArray())
            read.text.boxes.append(RectOf(box));
        for (const QJsonValue& sampled : page[QStringLiteral("chars")].toArray()) {
            const QJsonObject c = sampled.toObject();
            read.chars.append({c[QStringLiteral("index")].toInt(), RectOf(c[QStringLiteral("box")]),
                               c[QStringLiteral("start")].toInt(), c[QStringLiteral("end")].toInt()});
        }
        pages.append(read);
    }
    return pages;
}

/// The setting for a scope, restored at its end.
class KeptFor {
public:
    explicit KeptFor(bool keep) : m_before(KeepPdfLibraryMemory(keep)) {}
    ~KeptFor() { KeepPdfLibraryMemory(m_before); }
    KeptFor(const KeptFor&) = delete;
    KeptFor& operator=(const KeptFor&) = delete;

private:
    bool m_before;
};

/// Time enough for a worker on a loaded machine.
constexpr int kPatientMs = 180000;

}  // namespace

TEST(PdfLibraryMemory, TheProgramKeepsFromItsStart)
{
    EXPECT_TRUE(IsPdfLibraryMemoryKept());
}

TEST(PdfLibraryMemory, ALibreOfficePdfReadsAsWhileTheMemoryWentBack)
{
    const QByteArray bytes = Fixture(QStringLiteral("libreoffice-scripts.pdf"));
    const QList<ReadBefore> before = LoadReadBefore();
    ASSERT_EQ(before.size(), 2);
    SetPdfTextWorkerProgram(QString(), kPatientMs);
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "memory kept" : "memory returned");
        const KeptFor setting(keep);
        const qint64 keptBefore = PdfLibraryMemoryKept();

        // In this process and in a worker (which does as this process does).
        PdfMemoryDocument pdf(bytes);
        for (const int workers : {0, 1}) {
            QList<PdfPageText> texts;
            EXPECT_EQ(ReadPdfPageTexts(pdf, workers, texts), workers);
            ASSERT_EQ(texts.size(), before.size());
            for (qsizetype page = 0; page < texts.size(); ++page)
                EXPECT_EQ(texts[page], before[page].text) << workers << " workers, page " << page;
        }

        // The engine's texts, boxes and hits, by which codings are stored.
        PdfEngine engine;
        ASSERT_TRUE(engine.Load(bytes));
        for (int page = 0; page < engine.PageCount(); ++page) {
            const ReadBefore& read = before[page];
            EXPECT_EQ(engine.PageText(page), read.text.text) << page;
            EXPECT_EQ(engine.CountChars(page), read.text.count) << page;
            ASSERT_FALSE(read.chars.isEmpty());
            // Each box asked for reads the page anew: while the memory goes
            // back that is slow, and a few boxes show the fixture matches.
            for (qsizetype i = 0; i < read.chars.size(); i += keep ? 1 : 10) {
                const SampledChar& c = read.chars[i];
                const PdfPageRect upwards{c.box.left(), read.height - c.box.top(), c.box.right(),
                                          read.height - c.box.bottom()};
                EXPECT_EQ(engine.CharBox(page, c.index), upwards) << page << " " << c.index;
                const QPointF centre(c.box.center().x(), read.height - c.box.center().y());
                const int hit = engine.CharIndexAtPos(page, centre);
                if (c.start < 0 && c.end == c.index)
                    EXPECT_EQ(hit, c.index) << page;
                else
                    EXPECT_TRUE(hit == -1 || hit == c.end) << page << " " << c.index << " " << hit;
            }
        }
        // Reading such pages is where the library hands spans back.
        if (keep)
            EXPECT_GT(PdfLibraryMemoryKept(), keptBefore);
        else
            EXPECT_EQ(PdfLibraryMemoryKept(), keptBefore);
    }
    SetPdfTextWorkerProgram(QString());
}

TEST(PdfLibraryMemory, OtherCallersStillGiveMemoryBack)
{
    const KeptFor setting(true);
    // Shared memory keeps its bytes when given back; zeroed, it would not.
    const int fd = memfd_create("korvan-test", 0);
    ASSERT_GE(fd, 0);
    const long page = sysconf(_SC_PAGESIZE);
    ASSERT_EQ(ftruncate(fd, page), 0);
    void* shared = mmap(nullptr, size_t(page), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ASSERT_NE(shared, MAP_FAILED);
    std::memcpy(shared, "trust", 6);
    const qint64 kept = PdfLibraryMemoryKept();
    EXPECT_EQ(madvise(shared, size_t(page), MADV_DONTNEED), 0);
    EXPECT_STREQ(static_cast<const char*>(shared), "trust");
    EXPECT_EQ(PdfLibraryMemoryKept(), kept);
    // Other advice and bad calls reach the system, errors and all.
    EXPECT_EQ(madvise(shared, size_t(page), MADV_WILLNEED), 0);
    EXPECT_EQ(madvise(static_cast<char*>(shared) + 1, size_t(page), MADV_DONTNEED), -1);
    EXPECT_EQ(errno, EINVAL);
    munmap(shared, size_t(page));
    close(fd);
}
