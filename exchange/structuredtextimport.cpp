#include "exchange/structuredtextimport.h"

#include "document/codingrecord.h"
#include "document/documentfileimport.h"
#include "document/documentids.h"
#include "document/kordoc.h"
#include "document/codings.h"
#include "exchange/importtexts.h"
#include "foundation/ids.h"
#include "foundation/options.h"
#include "foundation/orderedwork.h"
#include "foundation/richtexthelpers.h"
#include "foundation/stringstore.h"
#include "foundation/waitwindow.h"
#include "platform/rtf/richeditctrlex.h"
#include "platform/rtf/richtextmap.h"
#include "platform/rtf/rtfreader.h"
#include "platform/rtf/rtfwriter.h"
#include "store/topicdatabase.h"

#include <QFile>
#include <QHash>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>

#include <algorithm>
#include <utility>
#include <vector>

namespace structuredtext {

namespace {

const QString kText = QStringLiteral("#TEXT");
const QString kEndText = QStringLiteral("#ENDTEXT");
const QString kCode = QStringLiteral("#CODE");
const QString kEndCode = QStringLiteral("#ENDCODE");
constexpr QChar kCr = u'\r';
constexpr QChar kHash = u'#';
/// What an empty region becomes, so that its coding has text to hold.
constexpr int kEmptyRegionBlanks = 10;
constexpr int kPreviewLength = 63;

/// @short The text of one block while its markers are taken out.
///
/// Every change the scan makes lies at or behind the position it reached,
/// and every search starts there too, so the text is a gap buffer whose gap
/// only moves forward: the finished front, then the gap, then the rest as
/// read (but for blanks written over a "#"). The changes are collected in
/// positions of the text as read, to be made in the control in one go.
/// A search remembers what it found: as the changes only put blanks into
/// the text, the searches together read the text about once.
class MarkerText {
public:
    explicit MarkerText(const QString& text) : m_buffer(text), m_end(text.size()) { m_buffer.detach(); }

    qsizetype size() const { return m_front + (m_end - m_rest); }
    QChar at(qsizetype position) const { return m_buffer.at(Physical(position)); }
    QString mid(qsizetype position, qsizetype length) const
    {
        return m_buffer.mid(Physical(position), length);
    }
    /// Positions from the scan's position on.
    qsizetype Find(const QString& word, qsizetype from) { return Found(word == kCode ? m_code : m_endCode, word, from); }

    /// The end of a marker's line from a position on: the next CR or "#",
    /// or the next mark of a table (a cell end or a row's start or end),
    /// which ends a line in a cell and stays; -1 when none follows.
    /// lineEnd tells a CR that goes with its marker.
    qsizetype LineEnd(qsizetype from, bool* atHash, bool* lineEnd) const
    {
        for (qsizetype p = Physical(from); p < m_end; ++p) {
            const char16_t c = m_buffer.at(p).unicode();
            if (c != kCr && c != kHash && c != rtf::kCellEnd && c != rtf::kRowStart && c != rtf::kRowEnd)
                continue;
            *atHash = c == kHash;
            // The paragraph end before a table is not the marker's.
            *lineEnd = c == kCr && !(p + 1 < m_end && m_buffer.at(p + 1).unicode() == rtf::kRowStart);
            return p - m_rest + m_front;
        }
        *atHash = false;
        *lineEnd = false;
        return -1;
    }

    void Remove(qsizetype from, qsizetype to) { Replace(from, to, QString()); }
    void Replace(qsizetype from, qsizetype to, const QString& text)
    {
        if (to <= from && text.isEmpty())
            return;
        Advance(from);
        m_changes.push_back({int(m_rest - m_shift), int(m_rest + (to - from) - m_shift), text});
        m_rest += to - from;
        if (m_rest - m_front < text.size())
            Widen(text.size());
        m_rest -= text.size();
        std::copy(text.cbegin(), text.cend(), m_buffer.begin() + m_rest);
    }
    /// A blank in place of one character behind the scan's position.
    void Blank(qsizetype position)
    {
        const qsizetype p = Physical(position);
        m_changes.push_back({int(p - m_shift), int(p + 1 - m_shift), QStringLiteral(" ")});
        m_buffer[p] = u' ';
    }

    /// The changes in positions of the text as read, in order.
    std::vector<CRichEditCtrlEx::TextReplacement> TakeChanges()
    {
        std::stable_sort(m_changes.begin(), m_changes.end(),
                         [](const auto& a, const auto& b) { return a.start < b.start; });
        return std::move(m_changes);
    }
    QString Text() const { return m_buffer.left(m_front) + m_buffer.mid(m_rest, m_end - m_rest); }

private:
    struct Search {
        qsizetype from = -1;   // physical; -1 before the first search
        qsizetype found = -1;  // physical; -1 none
    };

    qsizetype Physical(qsizetype position) const
    {
        return position < m_front ? position : position - m_front + m_rest;
    }

    /// Moves the finished text up to a position into the front.
    void Advance(qsizetype position)
    {
        const qsizetype count = position - m_front;
        if (count <= 0)
            return;
        if (m_rest != m_front)
            std::copy(m_buffer.cbegin() + m_rest, m_buffer.cbegin() + m_rest + count, m_buffer.begin() + m_front);
        m_front += count;
        m_rest += count;
    }

    /// Room for more text in the gap (the changes never add more than
    /// they removed before, but a gap is made if they do).
    void Widen(qsizetype needed)
    {
        const qsizetype room = std::max<qsizetype>(needed, 64);
        m_buffer.insert(m_rest, QString(room, u' '));
        m_rest += room;
        m_end += room;
        m_shift += room;
        m_code = Search{};
        m_endCode = Search{};
    }

    bool MatchesAt(qsizetype physical, QStringView word) const
    {
        return physical + word.size() <= m_end && QStringView(m_buffer).mid(physical, word.size()) == word;
    }

    qsizetype Found(Search& search, QStringView word, qsizetype position)
    {
        qsizetype p = Physical(position);
        const qsizetype asked = p;
        if (search.from >= 0 && p < search.from) {
            // Blanks came in before the last search: look at them alone.
            const qsizetype stop = std::min(m_end, search.from + word.size() - 1);
            const qsizetype hit = QStringView(m_buffer).mid(p, stop - p).indexOf(word);
            if (hit >= 0) {
                search = {asked, p + hit};
                return position + hit;
            }
            p = search.from;
        }
        if (search.from >= 0 && p >= search.from && (search.found < 0 || search.found >= p)) {
            if (search.found < 0 || MatchesAt(search.found, word)) {
                search.from = asked;
                return search.found < 0 ? -1 : search.found - m_rest + m_front;
            }
            // What was found was blanked; nothing came in before it.
            p = search.found + 1;
        }
        const qsizetype hit = QStringView(m_buffer).mid(p, m_end - p).indexOf(word);
        search = {asked, hit < 0 ? -1 : p + hit};
        return hit < 0 ? -1 : p + hit - m_rest + m_front;
    }

    QString m_buffer;
    qsizetype m_front = 0;  // the finished text is m_buffer[0, m_front)
    qsizetype m_rest = 0;   // the rest starts here
    qsizetype m_end = 0;
    qsizetype m_shift = 0;  // what widening moved the rest by
    Search m_code;
    Search m_endCode;
    std::vector<CRichEditCtrlEx::TextReplacement> m_changes;
};

/// The paths of a "#CODE" line, separated by two backslashes; each path's
/// parts trimmed, empty parts and paths dropped.
QStringList SplitPaths(const QString& text)
{
    QStringList paths;
    for (const QString& path : text.split(QStringLiteral("\\\\"))) {
        QStringList parts;
        for (const QString& part : path.split(u'\\')) {
            const QString trimmed = part.trimmed();
            if (!trimmed.isEmpty())
                parts.append(trimmed);
        }
        if (!parts.isEmpty())
            paths.append(parts.join(u'\\'));
    }
    return paths;
}

}  // namespace

bool ReadSource(QByteArray&& rtf, QTextDocument& document, QString& reason)
{
    if (!rtf::IsRtf(rtf)) {
        reason = LoadString(ImportText::NotRichText);
        return false;
    }
    const rtf::ReadResult read =
        rtf::ReadRtfReleasing(std::move(rtf), document, rtf::kRtfTextPieceUnits, [] { KeepWaitWindowPainted(); });
    if (!read.ok || read.damaged) {
        reason = LoadString(ImportsText::DamagedRichText).arg(read.error);
        return false;
    }
    return true;
}

namespace {

/// The markers of a text: where each "#TEXT" and "#ENDTEXT" starts and, for
/// a "#TEXT", the first CR after its keyword (-1 none) and the text up to
/// it. Positions are rich-edit positions.
struct Markers {
    struct Text {
        qsizetype position;
        qsizetype cr;
        QString name;
    };
    std::vector<Text> texts;
    std::vector<qsizetype> endTexts;
    qsizetype length = 0;
};

/// The markers of a rich-edit text held whole.
void FindMarkers(const QString& text, Markers& markers)
{
    markers.length = text.size();
    for (qsizetype at = text.indexOf(kText); at >= 0; at = text.indexOf(kText, at + 1)) {
        const qsizetype nameStart = at + kText.size();
        const qsizetype cr = text.indexOf(kCr, nameStart);
        markers.texts.push_back({at, cr, cr < 0 ? QString() : text.mid(nameStart, cr - nameStart)});
    }
    for (qsizetype at = text.indexOf(kEndText); at >= 0; at = text.indexOf(kEndText, at + 1))
        markers.endTexts.push_back(at);
}

/// The markers of a document without tables, read paragraph by paragraph:
/// its rich-edit text is then its paragraphs' texts, each but the last
/// followed by a CR, and a marker lies inside one paragraph. Holds no copy
/// of the whole text.
void FindMarkers(const QTextDocument& document, Markers& markers)
{
    qsizetype position = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QString text = block.text();
        for (QChar& c : text) {
            if (c == QChar::ParagraphSeparator)
                c = kCr;
            else if (c == QChar::LineSeparator)
                c = rtf::kLineBreak;
        }
        const bool last = !block.next().isValid();
        // The first CR from a position of this paragraph on.
        const auto crFrom = [&](qsizetype from) -> qsizetype {
            const qsizetype cr = text.indexOf(kCr, from);
            return cr >= 0 ? position + cr : last ? -1 : position + text.size();
        };
        for (qsizetype at = text.indexOf(kText); at >= 0; at = text.indexOf(kText, at + 1)) {
            const qsizetype nameStart = at + kText.size();
            const qsizetype cr = crFrom(nameStart);
            markers.texts.push_back(
                {position + at, cr, cr < 0 ? QString() : text.mid(nameStart, cr - position - nameStart)});
        }
        for (qsizetype at = text.indexOf(kEndText); at >= 0; at = text.indexOf(kEndText, at + 1))
            markers.endTexts.push_back(position + at);
        position += text.size() + (last ? 0 : 1);
    }
    markers.length = position;
}

/// The first marker at or after a position, or -1.
qsizetype FirstFrom(const std::vector<qsizetype>& positions, qsizetype from)
{
    const auto it = std::lower_bound(positions.begin(), positions.end(), from);
    return it == positions.end() ? -1 : *it;
}

}  // namespace

void FindBlocks(const QTextDocument& document, QList<BlockRange>& blocks)
{
    blocks.clear();
    // Without tables a rich-edit position is the cursor position, and the
    // text need not be copied whole.
    Markers markers;
    rtf::RichTextMap map;
    const bool tables = !document.rootFrame()->childFrames().isEmpty();
    if (tables) {
        map = rtf::RichTextMap(document);
        FindMarkers(map.text(), markers);
    } else {
        FindMarkers(document, markers);
    }
    const auto toDocument = [&](qsizetype position) {
        return tables ? map.toDocument(int(position)) : int(std::clamp<qsizetype>(position, 0, markers.length));
    };
    std::vector<qsizetype> textStarts;
    textStarts.reserve(markers.texts.size());
    for (const Markers::Text& marker : markers.texts)
        textStarts.push_back(marker.position);
    size_t marker = 0;
    qsizetype endText = -2;  // the first "#ENDTEXT" from the last block's start on; -2 not looked for
    while (marker < markers.texts.size()) {
        const qsizetype cr = markers.texts[marker].cr;
        if (cr < 0)
            break;
        const qsizetype start = cr + 1;
        const size_t nextMarker =
            size_t(std::lower_bound(textStarts.begin(), textStarts.end(), start) - textStarts.begin());
        const qsizetype next = nextMarker < textStarts.size() ? textStarts[nextMarker] : -1;
        // Starts only grow, so an "#ENDTEXT" found for a block before, or
        // none, holds for this one too.
        if (endText == -2 || (endText >= 0 && endText < start))
            endText = FirstFrom(markers.endTexts, start);
        // The CR of the line before a marker is not content.
        qsizetype end = markers.length;
        if (endText >= 0 && (next < 0 || endText < next))
            end = endText - 1;
        else if (next >= 0)
            end = next - 1;
        end = qMax(end, start);
        blocks.append({markers.texts[marker].name.trimmed(), toDocument(start), toDocument(end)});
        // The window repaints now and then by itself; a repaint per block
        // would cost more than the block.
        if (GetWaitWindow())
            SetWaitText(LoadString(ImportsText::CreatingDocument).arg(blocks.size()));
        marker = nextMarker;
    }
}

Block CutBlock(const QTextDocument& document, const BlockRange& range)
{
    Block block;
    block.name = range.name;
    block.rtf = rtf::WriteRtf(document, range.from, range.to);
    if (block.rtf.isEmpty())
        block.rtf = CRichEditCtrlEx::DefaultRtf();
    return block;
}

void CodeBlock(CRichEditCtrlEx& edit, Block& block, bool keepCodeNames)
{
    edit.StreamInRtf(&block.rtf, false);
    block.regions.clear();
    MarkerText text(edit.TextMap().text());
    qsizetype from = 0;
    for (;;) {
        const qsizetype keyword = text.Find(kCode, from);
        if (keyword < 0)
            break;
        const qsizetype afterKeyword = keyword + kCode.size();
        bool atHash = false;
        bool lineEnd = false;
        const qsizetype nameEnd = text.LineEnd(afterKeyword, &atHash, &lineEnd);
        if (nameEnd < 0 && !keepCodeNames) {
            // A marker without a line end takes the rest of the text along.
            text.Remove(keyword, text.size());
            break;
        }
        const qsizetype pathsEnd = nameEnd < 0 ? text.size() : nameEnd;
        const QStringList paths = SplitPaths(text.mid(afterKeyword, pathsEnd - afterKeyword));
        // The line end goes with the marker, a "#" as a blank; a table's
        // mark stays.
        qsizetype markerEnd = atHash || lineEnd ? nameEnd + 1 : nameEnd;
        if (keepCodeNames) {
            markerEnd = afterKeyword;
            while (markerEnd < text.size() && text.at(markerEnd) == u' ')
                ++markerEnd;
            if (atHash)
                text.Blank(nameEnd);
        }
        text.Remove(keyword, markerEnd);

        const qsizetype start = keyword;
        const qsizetype nextCode = text.Find(kCode, start);
        const qsizetype endCode = text.Find(kEndCode, start);
        qsizetype end = text.size();
        if (endCode >= 0 && (nextCode < 0 || endCode < nextCode)) {
            const qsizetype spanEnd = text.LineEnd(endCode + kEndCode.size(), &atHash, &lineEnd);
            const qsizetype cut = spanEnd < 0 ? text.size() : atHash || lineEnd ? spanEnd + 1 : spanEnd;
            end = endCode;
            if (end == start) {
                // An empty region keeps room for its coding: exactly these
                // blanks are coded.
                text.Replace(endCode, cut, QString(kEmptyRegionBlanks, u' '));
                if (!keepCodeNames)
                    end = start + kEmptyRegionBlanks;
            } else {
                text.Remove(endCode, cut);
            }
        } else if (nextCode >= 0) {
            end = nextCode;
        }
        if (!paths.isEmpty() && end > start) {
            Region region;
            region.paths = paths;
            region.start = qint32(start);
            region.end = qint32(end);
            block.regions.append(std::move(region));
        }
        from = end;
    }
    edit.ReplaceRanges(text.TakeChanges());
    Q_ASSERT(edit.TextMap().text() == text.Text());

    // Later markers lie behind every region, so the regions are taken from
    // the final text.
    const ParagraphMap ranges = GetParagraphRanges(edit);
    for (Region& region : block.regions) {
        region.startPara = ParagraphOfPosition(region.start, true, ranges);
        region.finishPara = ParagraphOfPosition(region.end, false, ranges);
        region.preview = GetRichEditTextRange(&edit, region.start, region.end, kPreviewLength);
        edit.SetSel(region.start, region.end);
        edit.StreamOutRtf(&region.rtf, RtfOutOption::Selection | RtfOutOption::WithObjects);
    }
    block.size = edit.GetTextLength();
    block.rtf.clear();
    edit.StreamOutRtf(&block.rtf, RtfOutOption::WithObjects);
}

}  // namespace structuredtext

using namespace structuredtext;

StructuredTextImport::StructuredTextImport(CKorDoc& doc) : m_doc(doc) {}

bool StructuredTextImport::ImportFile(const QString& path, qint32 group, bool keepCodeNames, QString& reason,
                                      QList<qint32>* documents)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reason = LoadString(ImportText::CannotRead);
        return false;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        reason = LoadString(ImportText::CannotRead);
        return false;
    }
    file.close();
    return Import(std::move(bytes), group, keepCodeNames, reason, documents);
}

bool StructuredTextImport::ImportRtf(const QByteArray& rtf, qint32 group, bool keepCodeNames, QString& reason,
                                     QList<qint32>* documents)
{
    return Import(rtf, group, keepCodeNames, reason, documents);
}

bool StructuredTextImport::Import(QByteArray rtf, qint32 group, bool keepCodeNames, QString& reason,
                                  QList<qint32>* documents)
{
    reason.clear();
    if (documents)
        documents->clear();
    // The text is held once, in the document, until the blocks are cut out
    // of it; they are then coded and written one by one.
    QList<Block> cut;
    {
        QTextDocument source;
        if (!ReadSource(std::move(rtf), source, reason))
            return false;
        QList<BlockRange> blocks;
        FindBlocks(source, blocks);
        if (blocks.isEmpty())
            return true;
        // The whole source goes before the blocks are coded: the document
        // is the largest thing the import holds, and the rows it writes
        // would come on top of it.
        cut = CutBlocks(source, blocks);
    }
    QList<qint32> made;
    bool written = false;
    {
        // Windows hear nothing of the import; once it is in the file they
        // start afresh. After a rollback the colour filters follow the rows.
        const bool outermost = !m_doc.InTransaction();
        CKorDoc::Transaction transaction(m_doc, CKorDoc::Transaction::Undo::RowsAndLists);
        // Nothing reads the counters before the commit: each row takes its
        // count once, and a new document's codings are checked against the
        // import's own.
        if (outermost && transaction.IsActive())
            m_doc.CountNewCodingsAtCommit();
        written = transaction.IsActive() && Write(cut, group, keepCodeNames, reason, made) &&
                  transaction.CommitAndRestartWindows(true);
    }
    if (!written) {
        if (reason.isEmpty())
            reason = LoadString(ImportText::NotWritten);
        return false;
    }
    if (documents)
        *documents = made;
    return true;
}

namespace {

/// Fast packing: the cut blocks are held only until they are coded.
constexpr int kPackLevel = 1;

struct CodingWorker {
    CodingWorker() : edit(CreateHiddenRichEdit()) {}
    std::unique_ptr<CRichEditCtrlEx> edit;
};

struct CodingJob {
    Block block;
    QList<PreparedBlob> prepared;  // the regions' stored forms, made ahead
};

}  // namespace

QList<Block> StructuredTextImport::CutBlocks(const QTextDocument& source, const QList<BlockRange>& blocks)
{
    // Cut on this thread, which alone reads the document; packed by the
    // helpers. Packed, the blocks hold a fraction of the document.
    struct Packer {};
    QList<Block> cut(blocks.size());
    const qsizetype count = blocks.size();
    const int threads = OrderedWorkThreads(count);
    RunOrderedWork<Block, Packer>(
        count, threads, 2 * (threads + 1), [] { return std::make_unique<Packer>(); },
        [&](qsizetype i, Block& block) {
            block = CutBlock(source, blocks[i]);
            return true;
        },
        [](Packer&, Block& block) {
            block.rtf = qCompress(block.rtf, kPackLevel);
            // Made as long as the bound of the packed size.
            block.rtf.squeeze();
        },
        [&](qsizetype i, Block& block) {
            cut[i] = std::move(block);
            KeepWaitWindowPainted();
        });
    return cut;
}

bool StructuredTextImport::Write(QList<Block>& blocks, qint32 group, bool keepCodeNames, QString& reason,
                                 QList<qint32>& made)
{
    const qint32 weight = g_qdaOptions.GetInt(QdaOption::DefaultWeight);
    const QString progress = LoadString(ImportsText::CodingDocument);
    QHash<QString, qint32> codes;  // path, without case, to the code made or found
    bool failed = false;
    const auto codeOf = [&](const QString& path) {
        const QString key = path.toLower();
        if (const auto found = codes.constFind(key); found != codes.cend())
            return *found;
        // A new code goes behind those there, in the order the texts name them.
        const qint32 code = m_doc.AddCodeByPath(0, path, true, nullptr, 0, nullptr, nullptr, 0, -1);
        if (code)
            codes.insert(key, code);
        return code;
    };
    const auto writeBlock = [&](Block& block, QList<PreparedBlob>& prepared) {
        DocumentImportBatch batch;
        ImportedDocument document;
        document.group = group;
        document.name = block.name;
        document.kind = DocumentKind::RichText;
        document.content = std::move(block.rtf);
        document.size = block.size;
        batch.documents.append(std::move(document));
        QList<qint32> ids;
        if (!m_doc.AddImportedDocuments(batch, ids) || ids.size() != 1)
            return false;
        made.append(ids.first());
        for (qsizetype r = 0; r < block.regions.size(); ++r) {
            Region& region = block.regions[r];
            for (const QString& path : std::as_const(region.paths)) {
                CodingRecord record;
                record.TextID = ids.first();
                record.WordID = codeOf(path);
                if (!record.WordID)
                    return false;
                record.StartChar = region.start;
                record.FinishChar = region.end;
                record.StartPara = region.startPara;
                record.FinishPara = region.finishPara;
                record.Weight = weight;
                record.Preview = region.preview;
                record.Text = region.rtf;
                record.PreparedText = prepared.value(r);
                record.Area = region.end - region.start;
                record.Coverage = block.size > 0 ? record.Area * 100.0 / block.size : 0.0;
                qint32 action = 0;
                bool written = false;
                m_doc.GetCodings().AddCoding(record, action, OverlapMode::Union, &written, false);
                // Not written is right only where the same coding is there
                // already (a path named twice on one line). The refused add
                // named that coding in ID, which the test would skip.
                if (!written) {
                    record.ID = 0;
                    if (m_doc.GetCodings().FindOverlappingCoding(record, OverlapMode::Drop) != OverlapResult::Drop)
                        return false;
                }
            }
        }
        return true;
    };

    const qsizetype count = blocks.size();
    const int threads = OrderedWorkThreads(count);
    RunOrderedWork<CodingJob, CodingWorker>(
        count, threads, 2 * (threads + 1), [] { return std::make_unique<CodingWorker>(); },
        [&](qsizetype i, CodingJob& job) {
            if (failed)
                return false;
            // Each block is let go of as it is taken.
            job.block = std::exchange(blocks[i], Block());
            return true;
        },
        [keepCodeNames](CodingWorker& worker, CodingJob& job) {
            job.block.rtf = qUncompress(job.block.rtf);
            CodeBlock(*worker.edit, job.block, keepCodeNames);
            for (const Region& region : std::as_const(job.block.regions))
                job.prepared.append(PreparedBlob(region.rtf));
        },
        [&](qsizetype i, CodingJob& job) {
            if (failed)
                return;
            if (GetWaitWindow())
                SetWaitText(progress.arg(i + 1).arg(count));
            failed = !writeBlock(job.block, job.prepared);
            // The block's texts are in the project now (or never will be).
            job = CodingJob();
        });
    if (failed)
        reason = LoadString(ImportText::NotWritten);
    return !failed;
}
