#include "retrieval/segmenttexts.h"

#include "retrieval/documenttexts.h"

#include "foundation/orderedwork.h"
#include "foundation/richtexthelpers.h"
#include "platform/pdf/pdfmemorydocument.h"
#include "platform/rtf/richeditctrlex.h"
#include "platform/rtf/rtfreader.h"
#include "platform/rtf/rtfruns.h"
#include "platform/rtf/rtfwriter.h"
#include "store/fieldvalue.h"
#include "store/projectdataengine.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"

#include <QHash>
#include <QStringList>
#include <QTextDocument>

#include <algorithm>
#include <numeric>

namespace retrieval {

namespace {

/// RTF of a plain text, as the control writes it.
QByteArray PlainToRtf(QTextDocument& scratch, const QString& text)
{
    scratch.setPlainText(text);
    return rtf::WriteRtf(scratch);
}

/// One document's rows: its content, read on the calling thread, and the
/// texts of its rows once cut.
struct DocumentJob {
    size_t first = 0;  ///< the document's rows in the visiting order
    size_t last = 0;
    qint32 kind = 0;
    QByteArray content;
    bool stored = false;  ///< content as the project stores it (FinishDocumentContent)
    bool cut = false;  ///< texts and paragraphs hold the rows' results
    QList<QByteArray> texts;
    std::vector<ParagraphPair> paragraphs;
};

/// Documents next to each other in the visiting order, handed to a helper
/// together: one hand-over each would cost the threads more waking and
/// waiting than a small document's cutting.
struct DocumentBatch {
    std::vector<DocumentJob> documents;
};

/// A helper thread's control, for the default font the control writes
/// ranges with.
struct CutState {
    CutState() : edit(CreateHiddenRichEdit()), font(edit->GetDocument()->defaultFont()) {}
    std::unique_ptr<CRichEditCtrlEx> edit;
    QFont font;
};

/// Cuts the rows of a rich-text document from its run text, with the bytes
/// the control writes for the same ranges; false when the reader cannot
/// give the control's text, which then has to be loaded.
bool CutFromRuns(const CutState& state, const CSegmentArray& rows, const std::vector<qint32>& order,
                 bool withParagraphs, DocumentJob& job)
{
    QString text;
    ParagraphMap map;
    rtf::RunText runs;
    // The paragraph map costs a reading of the whole text: only when asked.
    if (withParagraphs) {
        if (!PlainTextOfRtf(job.content, text, map, &runs))
            return false;
    } else {
        // The text after the paragraph of the last range end is not read.
        qint32 last = 0;
        for (size_t k = job.first; k < job.last; ++k)
            last = std::max({last, rows[order[k]].start, rows[order[k]].end});
        rtf::PlainText plain;
        if (!rtf::ReadRtfPlainText(job.content, plain, &runs, last))
            return false;
        text = std::move(plain.text);
    }
    if (runs.paragraphs.empty() || runs.End() != text.size())
        return false;
    const qint32 length = qint32(text.size());
    job.texts = QList<QByteArray>(qsizetype(job.last - job.first));
    if (withParagraphs)
        job.paragraphs.resize(job.last - job.first);
    for (size_t k = job.first; k < job.last; ++k) {
        const CSegmentRow& row = rows[order[k]];
        // As the control's selection: clamped, its ends in either order.
        const qint32 start = qBound(0, row.start, length);
        const qint32 end = qBound(0, row.end, length);
        job.texts[qsizetype(k - job.first)] =
            rtf::WriteRtf(runs, text, state.font, std::min(start, end), std::max(start, end));
        if (withParagraphs)
            job.paragraphs[k - job.first] = ParagraphsOfExtent(row.start, row.end, map);
    }
    return true;
}

}  // namespace

void ReadSegmentTexts(const TopicDatabase& db, const CSegmentArray& rows, QList<QByteArray>& texts,
                      std::vector<ParagraphPair>* paragraphs)
{
    const qsizetype count = rows.GetSize();
    texts = QList<QByteArray>(count);
    if (paragraphs) {
        paragraphs->resize(size_t(count));
        for (qsizetype i = 0; i < count; ++i)
            (*paragraphs)[size_t(i)] = {rows[i].start, rows[i].end};
    }
    // Visit the rows by document, so that each is parsed once.
    std::vector<qint32> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&rows](qint32 a, qint32 b) { return rows[a].document < rows[b].document; });
    std::vector<std::pair<size_t, size_t>> groups;  // [first, last) in order
    for (size_t first = 0; first < order.size();) {
        size_t last = first;
        while (last < order.size() && rows[order[last]].document == rows[order[first]].document)
            ++last;
        groups.emplace_back(first, last);
        first = last;
    }

    // The contents are read here, rich text is cut on helper threads; PDF
    // pages and what the run reader refuses are cut here, in the control.
    std::unique_ptr<CRichEditCtrlEx> edit;
    QTextDocument scratch;
    const auto control = [&edit]() -> CRichEditCtrlEx& {
        if (!edit)
            edit = CreateHiddenRichEdit();
        return *edit;
    };
    // The stored contents of the next documents, read in one statement for
    // many: a statement each would cost about as much as its blob.
    const TopicTable* table = db.GetTable(ObjectKind::Documents);
    auto* engine = table ? dynamic_cast<ProjectDataEngine*>(table->GetListener()) : nullptr;
    QHash<qint32, QByteArray> ahead;
    size_t aheadEnd = 0;  // the groups up to here were read ahead
    const auto readAhead = [&](size_t g) {
        if (!engine || g < aheadEnd)
            return;
        ahead.clear();
        aheadEnd = std::min(groups.size(), g + size_t(ProjectDataEngine::kStoredBlobsPerQuery));
        QList<qint32> documents;
        for (size_t k = g; k < aheadEnd; ++k)
            documents.append(rows[order[groups[k].first]].document);
        engine->ReadStoredBlobsOf(*table, documents, DocumentField::Text,
                                  [&](qint32 key, QByteArray&& stored) { ahead.insert(key, std::move(stored)); });
    };

    // Some eight batches per thread, so that the last ones end together;
    // a batch for each thread and one more read ahead hold about as many
    // documents as the window of one document each did.
    const int helpers = OrderedWorkThreads(qsizetype(groups.size()));
    const size_t documentWindow = 8 * size_t(helpers + 1);
    const size_t perBatch = std::clamp<size_t>(groups.size() / documentWindow, 1, documentWindow / size_t(helpers + 2));
    const size_t batches = (groups.size() + perBatch - 1) / perBatch;
    const int threads = std::min(helpers, OrderedWorkThreads(qsizetype(batches)));
    const auto read = [&](size_t g, DocumentJob& job) {
        job.first = groups[g].first;
        job.last = groups[g].second;
        const qint32 document = rows[order[job.first]].document;
        // As stored: a helper makes it whole.
        readAhead(g);
        if (const auto found = ahead.find(document); found != ahead.end()) {
            job.stored = false;
            if (!ReadDocumentKind(db, document, job.kind))
                return false;
            job.content = std::move(*found);
            job.stored = true;
            return true;
        }
        return ReadStoredDocumentContent(db, document, job.kind, job.content, job.stored);
    };
    const auto work = [&](CutState& state, DocumentJob& job) {
        if (job.kind == DocumentKind::RichText && FinishDocumentContent(job.content, job.stored) &&
            !job.content.isEmpty())
            job.cut = CutFromRuns(state, rows, order, paragraphs != nullptr, job);
        // Released by the thread that made it.
        if (job.cut)
            job.content = QByteArray();
    };
    const auto apply = [&](DocumentJob& job) {
        if (job.cut) {
            for (size_t k = job.first; k < job.last; ++k) {
                texts[order[k]] = std::move(job.texts[k - job.first]);
                if (paragraphs)
                    (*paragraphs)[size_t(order[k])] = job.paragraphs[k - job.first];
            }
            return;
        }
        const qint32 document = rows[order[job.first]].document;
        if (!FinishDocumentContent(job.content, job.stored) &&
            !ReadDocumentContent(db, document, job.kind, job.content))
            return;
        if (job.content.isEmpty())
            return;
        if (job.kind == DocumentKind::RichText) {
            CRichEditCtrlEx& rich = control();
            rich.StreamInRtf(&job.content, false);
            const ParagraphMap map = paragraphs ? GetParagraphRanges(rich) : ParagraphMap();
            const qint32 length = rich.GetTextLength();
            for (size_t k = job.first; k < job.last; ++k) {
                const CSegmentRow& row = rows[order[k]];
                rich.SetSel(qBound(0, row.start, length), qBound(0, row.end, length));
                rich.StreamOutRtf(&texts[order[k]], RtfOutOption::Selection | RtfOutOption::WithObjects);
                if (paragraphs)
                    (*paragraphs)[size_t(order[k])] = ParagraphsOfExtent(row.start, row.end, map);
            }
        } else if (job.kind == DocumentKind::Pdf) {
            // Engine character indexes of the page, without inserted blanks.
            QStringList pages;
            ExtractPdfText(job.content, pages, false);
            for (size_t k = job.first; k < job.last; ++k) {
                const CSegmentRow& row = rows[order[k]];
                if (row.page < 1 || row.page > pages.size())
                    continue;
                const QString& page = pages[row.page - 1];
                const qint32 start = qBound(0, row.start, qint32(page.size()));
                const qint32 end = qBound(start, row.end, qint32(page.size()));
                texts[order[k]] = PlainToRtf(scratch, page.mid(start, end - start));
            }
        }
    };
    RunOrderedWork<DocumentBatch, CutState>(
        qsizetype(batches), threads, qsizetype(std::max<size_t>(size_t(threads) + 2, documentWindow / perBatch)),
        [] { return std::make_unique<CutState>(); },
        [&](qsizetype b, DocumentBatch& batch) {
            const size_t first = size_t(b) * perBatch;
            const size_t last = std::min(groups.size(), first + perBatch);
            batch.documents.reserve(last - first);
            for (size_t g = first; g < last; ++g) {
                DocumentJob job;
                if (read(g, job))
                    batch.documents.push_back(std::move(job));
            }
            return !batch.documents.empty();
        },
        [&](CutState& state, DocumentBatch& batch) {
            for (DocumentJob& job : batch.documents)
                work(state, job);
        },
        [&](qsizetype, DocumentBatch& batch) {
            for (DocumentJob& job : batch.documents)
                apply(job);
        });
}

}  // namespace retrieval
