#include "platform/pdf/pdfmemorydocument.h"

#include "platform/pdf/pdftextworkers.h"

#include <QCache>

#include <limits>
#include <mutex>

PdfMemoryDocument::PdfMemoryDocument(const QByteArray& bytes) : m_bytes(bytes), m_buffer(&m_bytes)
{
    // A random-access device is read at once, so the status is final when
    // load returns.
    if (!m_bytes.isEmpty() && m_buffer.open(QIODevice::ReadOnly))
        m_document.load(&m_buffer);
}

namespace {

/// What one extraction read: the document's bytes (a shared copy, to tell
/// documents apart exactly), its page texts and their count.
struct ExtractedTexts {
    QByteArray bytes;
    QStringList pages;
    qint32 total = 0;
};

/// @short The page texts of documents read before, by their bytes.
///
/// QtPdf reads a page's text in some milliseconds, one call at a time in
/// the whole program, and the same documents are read again and again
/// (each retrieval, search and count reads every page of every PDF it
/// touches). Bounded by the memory of texts and bytes kept; any thread.
class ExtractedTextCache {
public:
    static ExtractedTextCache& Instance()
    {
        static ExtractedTextCache cache;
        return cache;
    }

    bool Find(const QByteArray& bytes, QStringList& pages, qint32& total)
    {
        const std::lock_guard lock(m_mutex);
        const ExtractedTexts* found = m_texts.object(qHash(bytes));
        if (!found || found->bytes != bytes)
            return false;
        pages = found->pages;
        total = found->total;
        return true;
    }

    void Insert(const QByteArray& bytes, const QStringList& pages, qint32 total)
    {
        qsizetype cost = bytes.size();
        for (const QString& page : pages)
            cost += page.size() * qsizetype(sizeof(QChar));
        const std::lock_guard lock(m_mutex);
        // A document larger than the whole cache is not kept (QCache drops it).
        m_texts.insert(qHash(bytes), new ExtractedTexts{bytes, pages, total}, qMax<qsizetype>(1, cost / 1024));
    }

    void Clear()
    {
        const std::lock_guard lock(m_mutex);
        m_texts.clear();
    }

private:
    /// In kilobytes: the texts of a few dozen dense documents of 300 pages.
    static constexpr int kMaxKb = 96 * 1024;

    ExtractedTextCache() { m_texts.setMaxCost(kMaxKb); }

    std::mutex m_mutex;
    QCache<size_t, ExtractedTexts> m_texts;
};

}  // namespace

qint32 ExtractPdfText(const QByteArray& bytes, QStringList& pages, bool insertBlanks, std::atomic<int>* pagesRead)
{
    pages.clear();
    qint32 count = 0;
    if (ExtractedTextCache::Instance().Find(bytes, pages, count)) {
        if (pagesRead)
            pagesRead->store(int(pages.size()));
    } else {
        PdfMemoryDocument pdf(bytes);
        QList<PdfPageText> texts;
        // The search and the counts need no rectangles.
        ReadPdfPageTexts(pdf, PdfTextWorkerCount(pdf.PageCount()), texts, false, pagesRead);
        qint64 total = 0;
        pages.reserve(texts.size());
        for (PdfPageText& page : texts) {
            total += page.count;
            pages.append(std::move(page.text));
        }
        count = qint32(qMin<qint64>(total, std::numeric_limits<qint32>::max()));
        if (!pages.isEmpty())
            ExtractedTextCache::Instance().Insert(bytes, pages, count);
    }
    if (insertBlanks)
        for (QString& text : pages)
            text.replace(QStringLiteral("\r\n"), QStringLiteral(" \r\n"));
    return count;
}

bool HasExtractedPdfText(const QByteArray& bytes)
{
    QStringList pages;
    qint32 count = 0;
    return ExtractedTextCache::Instance().Find(bytes, pages, count);
}

void ForgetExtractedPdfTexts()
{
    ExtractedTextCache::Instance().Clear();
}

qint32 CountPdfCharacters(const QByteArray& bytes)
{
    QStringList pages;
    return ExtractPdfText(bytes, pages, false);
}
