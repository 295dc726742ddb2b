/*
 * Reads documents as searchable texts and works out the sentence or paragraph around a position in
 * them. Content arrives either ready to use or in its stored form; the stored form has to pass
 * FinishDocumentContent before DocumentTextsOf or HitTextLoader::TakeDocument can take it.
 * DocumentTextsOf returns the texts of a document together, while HitTextLoader keeps one document
 * and one page or cell at a time. A Load must succeed before the loader's Text, SentenceText and
 * Paragraphs mean anything, since they are derived on demand from what the control holds and
 * dropped at the next fill.
 */
#include "retrieval/documenttexts.h"

#include "document/documentids.h"
#include "document/projectqueries.h"
#include "foundation/searchsettings.h"
#include "foundation/segmentarray.h"
#include "foundation/tabledata.h"
#include "platform/pdf/pdfmemorydocument.h"
#include "platform/rtf/richeditctrlex.h"
#include "platform/rtf/rtfformat.h"
#include "platform/rtf/rtfreader.h"
#include "platform/rtf/rtfruns.h"
#include "store/compressedblob.h"
#include "store/fieldvalue.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"
#include "store/topictable.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>

#include <algorithm>

namespace retrieval {

namespace {

/// The kind and content of a document row read with its long fields.
void ContentOfRow(RowBuffer& row, qint32& kind, QByteArray& content)
{
    FieldValue field;
    kind = row.GetFieldValue(DocumentField::DocType, field) ? field.GetInt() : DocumentKind::RichText;
    const QByteArray* blob = row.GetFieldValue(DocumentField::Text, field) ? field.GetBlob() : nullptr;
    content = blob ? *blob : QByteArray();
}

}  // namespace

bool ReadDocumentContent(const TopicDatabase& db, qint32 document, qint32& kind, QByteArray& content)
{
    return ProjectQueries(db).DocumentContent(document, kind, content);
}

bool ReadDocumentKind(const TopicDatabase& db, qint32 document, qint32& kind)
{
    // From the stored row in place: runs ask this for thousands of
    // documents, and a copy of each row cost more than the rest.
    const TopicTable* documents = db.GetTable(ObjectKind::Documents);
    if (!documents || !documents->HasKey(document))
        return false;
    // The position check covers a table that has no kind column at all; its documents count as
    // rich text.
    kind = documents->Fields().PositionOf(DocumentField::DocType) >= 0
               ? documents->GetIntValue(document, DocumentField::DocType)
               : DocumentKind::RichText;
    return true;
}

bool ReadStoredDocumentContent(const TopicDatabase& db, qint32 document, qint32& kind, QByteArray& content, bool& stored)
{
    stored = false;
    qint32 rowKind = 0;
    if (!ReadDocumentKind(db, document, rowKind))
        return false;
    // When the blob cannot be had in its stored form, the full read takes over and stored stays
    // false, so the caller's FinishDocumentContent has nothing left to do.
    if (!db.ReadStoredBlob(ObjectKind::Documents, document, DocumentField::Text, content))
        return ReadDocumentContent(db, document, kind, content);
    kind = rowKind;
    stored = true;
    return true;
}

bool ReadStoredDocumentContent(const ProjectQueries& queries, qint32 document, qint32& kind, QByteArray& content,
                               bool& stored)
{
    stored = false;
    if (!queries.HasRow(ObjectKind::Documents, document))
        return false;
    // A row without a kind reads 0, rich text, as ReadDocumentKind has it.
    static_assert(DocumentKind::RichText == 0);
    const qint32 rowKind = queries.IntValue(ObjectKind::Documents, document, DocumentField::DocType);
    if (!queries.ReadStoredBlob(ObjectKind::Documents, document, DocumentField::Text, content)) {
        RowBuffer row;
        // The last argument asks for the long fields, which ContentOfRow needs to find the
        // document's content.
        if (!queries.ReadRow(ObjectKind::Documents, document, row, true))
            return false;
        ContentOfRow(row, kind, content);
        return true;
    }
    kind = rowKind;
    stored = true;
    return true;
}

bool FinishDocumentContent(QByteArray& content, bool& stored)
{
    if (!stored)
        return true;
    // Decoding into a separate value keeps content intact on failure. Clearing stored afterwards
    // makes a repeated call harmless: it returns true without decoding twice.
    QByteArray value;
    if (!DecodeStoredBlob(content, value))
        return false;
    content = std::move(value);
    stored = false;
    return true;
}

QList<DocumentText> ReadDocumentTexts(const TopicDatabase& db, qint32 document, CRichEditCtrlEx& edit, bool textOnly)
{
    qint32 kind = 0;
    QByteArray content;
    if (!ReadDocumentContent(db, document, kind, content))
        return {};
    return DocumentTextsOf(kind, content, edit, textOnly);
}

QList<DocumentText> DocumentTextsOf(qint32 kind, const QByteArray& content, CRichEditCtrlEx& edit, bool textOnly)
{
    QList<DocumentText> texts;
    if (content.isEmpty())
        return texts;
    switch (kind) {
    case DocumentKind::RichText:
        // The condition tests textOnly first, so a caller that needs the control filled never gets
        // the shortcut. If the plain reader fails, the control below does the work.
        if (rtf::PlainText plain; textOnly && rtf::ReadRtfPlainText(content, plain)) {
            texts.append({0, std::move(plain.text)});
            break;
        }
        edit.StreamInRtf(&content, false);
        texts.append({0, edit.TextMap().text()});
        break;
    case DocumentKind::Pdf: {
        QStringList pages;
        ExtractPdfText(content, pages, false);
        for (qsizetype page = 0; page < pages.size(); ++page) {
            // Skipped pages keep their numbers: with page 2 empty, a three-page document gives
            // texts for pages 1 and 3.
            if (!pages[page].isEmpty())
                texts.append({qint32(page + 1), WithBlankLineEnds(pages[page])});
        }
        break;
    }
    case DocumentKind::Table: {
        CTableData table;
        if (!table.LoadFromBytes(content))
            break;
        const qint32 columns = table.GetColumnCount();
        for (qint32 r = 0; r < table.GetRowCount(); ++r) {
            for (qint32 c = 0; c < columns; ++c) {
                QString cell = table.GetCell(r, c);
                // In a table of 3 columns, r = 2 and c = 0 give cell number 2 * 3 + 0 + 1 = 7,
                // with row 2 counted from 0 and column 1 counted from 1.
                if (!cell.isEmpty())
                    texts.append({r * columns + c + 1, WithBlankLineEnds(std::move(cell)), r, c + 1});
            }
        }
        break;
    }
    default: break;
    }
    return texts;
}

bool SegmentOnText(const CSegmentRow& row, const DocumentText& text)
{
    // For table cells the segment keeps the row in areaLeft and the column in page. Otherwise page
    // 0, the whole rich text, matches whatever page the segment names.
    if (text.tableRow >= 0)
        return text.tableRow == row.areaLeft && text.column == row.page;
    return text.page == 0 || text.page == row.page;
}

// The result is the half-open range from start to end. In "Yes. No way!" with position 7, the
// backward scan stops at 4, just after the ".", the blank is skipped to 5, and the forward scan
// ends at 12, after the "!": the range holds "No way!".
void SentenceAround(const QString& text, qint32 position, qint32& start, qint32& end)
{
    const qint32 length = qint32(text.size());
    position = qBound(0, position, length);
    const auto isMark = [](QChar c) {
        return c == u'\r' || c == u'\n' || c == u'.' || c == u'!' || c == u'?';
    };
    start = position;
    while (start > 0 && !isMark(text[start - 1]))
        --start;
    // Stopping at the position keeps start from passing it when the position itself lies among
    // blanks or marks, so start never exceeds end.
    while (start < position && (text[start] == u' ' || isMark(text[start])))
        ++start;
    end = position;
    while (end < length) {
        const QChar c = text[end];
        if (c == u'\r' || c == u'\n')
            break;
        if (c == u'!' || c == u'?') {
            ++end;
            break;
        }
        if (c == u'.') {
            int next = -1;
            // A next that does not lie beyond end also counts as a sentence end; continuing from
            // it would leave the loop standing still or moving backwards.
            if (FindSentenceEnd(text, end + 1, next) || next <= end) {
                ++end;
                break;
            }
            end = next;  // after the abbreviation's last "."
            continue;
        }
        ++end;
    }
}

// Each hidden character is replaced one for one, so the length stays the same and positions found
// in the result also hold in the control's text.
QString TextWithoutHiddenMarks(const CRichEditCtrlEx& edit)
{
    QString text = edit.TextMap().text();
    for (QTextBlock block = edit.GetDocument()->begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!rtf::IsHidden(fragment.charFormat()))
                continue;
            for (int k = 0; k < fragment.length(); ++k) {
                // Document positions and rich-edit positions can differ, so each character is
                // mapped by itself, and a result outside the text is skipped.
                const int position = edit.FromDocumentPosition(fragment.position() + k);
                if (position >= 0 && position < text.size())
                    text[position] = QChar(0xE000);
            }
        }
    }
    return text;
}

QString TextWithoutHiddenMarks(const QString& text, const rtf::RunText& runs)
{
    QString marked = text;
    for (const rtf::RunText::Run& run : runs.runs) {
        if (!rtf::IsHidden(runs.charFormats[size_t(run.format)]))
            continue;
        for (qint32 k = run.start; k < run.start + run.length && k < marked.size(); ++k)
            marked[k] = QChar(0xE000);
    }
    return marked;
}

bool ParagraphStretch(const ParagraphMap& map, const QString& text, qint32 first, qint32 last, qint32& start,
                      qint32& end)
{
    // The map is flat, two numbers per paragraph: paragraph n, counted from 1, has its start at 2
    // * (n - 1) and its end in the next element.
    const qint32 count = qint32(map.size() / 2);
    if (count == 0)
        return false;
    first = qBound(1, first, count);
    // A last before first is raised to first, so the stretch covers at least one paragraph.
    last = qBound(first, last, count);
    start = map[2 * (first - 1)];
    const qint32 lastEnd = map[2 * (last - 1) + 1];
    // A paragraph's end is its CR, the last paragraph's its last unit.
    const bool atBreak = lastEnd >= 0 && lastEnd < text.size() && text[lastEnd] == u'\r';
    // For "ab\rcd" with the map 0, 2, 3, 4, paragraph 1 gives 0 to 2, leaving out the CR at 2, and
    // paragraph 2 gives 3 to 5, because its end 4 is the "d" itself and has to be included.
    end = qBound(start, atBreak ? lastEnd : lastEnd + 1, qint32(text.size()));
    return true;
}

bool ReadHitRow(const TopicDatabase& db, qint32 id, HitRow& hit)
{
    RowBuffer row;
    if (!db.ReadRow(ObjectKind::SearchHits, id, row, false))
        return false;
    // A field the row does not have reads as 0, so a row without a Type passes the check below.
    const auto value = [&row](qint32 field) {
        FieldValue v;
        return row.GetFieldValue(field, v) ? v.GetInt() : 0;
    };
    // Rejected before anything is assigned, so the caller's hit is unchanged whenever the result
    // is false.
    if (value(SearchHitField::Type) != 0)
        return false;
    hit.id = id;
    hit.document = value(SearchHitField::Document);
    hit.start = value(SearchHitField::Start);
    hit.end = value(SearchHitField::End);
    hit.page = value(SearchHitField::Page);
    hit.paragraph = value(SearchHitField::Paragraph);
    FieldValue word;
    hit.word = row.GetFieldValue(SearchHitField::Text, word) ? word.GetText() : QString();
    return true;
}

HitTextLoader::HitTextLoader(const TopicDatabase& db, CRichEditCtrlEx& edit)
    : m_queries(std::in_place, db), m_edit(edit)
{
}

// The queries are copied into the loader, but the control is held by reference and must outlive
// it.
HitTextLoader::HitTextLoader(const ProjectQueries& queries, CRichEditCtrlEx& edit) : m_queries(queries), m_edit(edit) {}

// With no queries, ReadDocument fails for a document other than the one last handed over.
HitTextLoader::HitTextLoader(CRichEditCtrlEx& edit) : m_edit(edit) {}

// Defined here, where CTableData is a complete type, as the unique_ptr to it requires for
// deletion.
HitTextLoader::~HitTextLoader() = default;

// A failure is remembered like a success: m_document is set either way, so further hits in an
// unreadable document return false without another read.
bool HitTextLoader::ReadDocument(qint32 document)
{
    if (document == m_document)
        return m_kind >= 0;
    qint32 kind = -1;
    QByteArray content;
    if (!m_queries || !m_queries->DocumentContent(document, kind, content))
        kind = -1;
    return TakeDocument(document, kind, std::move(content));
}

bool HitTextLoader::TakeDocument(qint32 document, qint32 kind, QByteArray content)
{
    m_document = document;
    m_kind = kind;
    m_pages.clear();
    m_table.reset();
    // Forces the next Load to fill the control again, even when the same document number is handed
    // over with new content.
    m_loadedDocument = 0;
    m_content = std::move(content);
    if (m_kind < 0 || m_content.isEmpty()) {
        m_kind = -1;
        return false;
    }
    if (m_kind == DocumentKind::Pdf) {
        ExtractPdfText(m_content, m_pages, false);
    } else if (m_kind == DocumentKind::Table) {
        m_table = std::make_unique<CTableData>();
        // A table that cannot be parsed is treated like an unreadable document, with kind -1.
        if (!m_table->LoadFromBytes(m_content))
            m_kind = -1;
    } else if (m_kind != DocumentKind::RichText) {
        m_kind = -1;
    }
    return m_kind >= 0;
}

bool HitTextLoader::HasTables() const
{
    // Qt keeps a document's tables as child frames of its root frame, so no child frames means no
    // table.
    return !m_edit.GetDocument()->rootFrame()->childFrames().isEmpty();
}

// Asking about another document reads it and thereby drops the loaded one, so a Load is needed
// again before its texts are used.
qint32 HitTextLoader::Kind(const HitRow& hit)
{
    ReadDocument(hit.document);
    return m_kind;
}

bool HitTextLoader::Load(const HitRow& hit)
{
    if (!ReadDocument(hit.document))
        return false;
    // Rich text ignores the hit's page and row, so two hits in the same document compare equal and
    // the control is not refilled. For a table, page is the column: paragraph 4 and page 2 lead to
    // GetCell(3, 1).
    const qint32 page = m_kind == DocumentKind::RichText ? 0 : hit.page;
    const qint32 row = m_kind == DocumentKind::Table ? CellRow(hit) : -1;
    if (m_loadedDocument == hit.document && m_loadedPage == page && m_loadedRow == row)
        return true;
    // Marked as not loaded until the fill succeeds, so a bad page or cell that returns early
    // cannot pass for a loaded one at the next call. The cached texts go too, as they describe the
    // previous content.
    m_loadedDocument = 0;
    m_text.reset();
    m_sentenceText.reset();
    m_paragraphs.reset();
    switch (m_kind) {
    case DocumentKind::RichText: m_edit.StreamInRtf(&m_content, false); break;
    case DocumentKind::Pdf:
        if (page < 1 || page > m_pages.size())
            return false;
        m_edit.SetText(WithBlankLineEnds(m_pages[page - 1]));
        break;
    case DocumentKind::Table:
        if (row < 0 || row >= m_table->GetRowCount() || page < 1 || page > m_table->GetColumnCount())
            return false;
        m_edit.SetText(WithBlankLineEnds(m_table->GetCell(row, page - 1)));
        break;
    default: return false;
    }
    m_loadedDocument = hit.document;
    m_loadedPage = page;
    m_loadedRow = row;
    return true;
}

// The reference points into the cached value, which the next Load that refills the control or a
// later adoption replaces; copy the text if it must last longer.
const QString& HitTextLoader::Text()
{
    if (!m_text)
        m_text = m_edit.TextMap().text();
    return *m_text;
}

const QString& HitTextLoader::SentenceText()
{
    if (!m_sentenceText)
        m_sentenceText = TextWithoutHiddenMarks(m_edit);
    return *m_sentenceText;
}

// Does nothing unless rich text is loaded, so call it after Load. The sentence text is not taken
// over and still comes from the control.
void HitTextLoader::AdoptPlainText(const PlainTextCache::Entry& plain)
{
    if (m_kind != DocumentKind::RichText || m_loadedDocument == 0)
        return;
    m_text = plain.text;
    m_paragraphs = plain.paragraphs;
}

// Sets the loaded document, page 0 and row -1 just as Load would for rich text, so a following
// Load of a hit in this document returns at once. The three cached texts must all be filled here,
// since the control may still hold something else; for the same reason HasTables says nothing
// about this document.
void HitTextLoader::AdoptWithoutControl(qint32 document, const PlainTextCache::Entry& plain, QString sentenceText)
{
    m_document = document;
    m_kind = DocumentKind::RichText;
    m_content.clear();
    m_pages.clear();
    m_table.reset();
    m_loadedDocument = document;
    m_loadedPage = 0;
    m_loadedRow = -1;
    m_text = plain.text;
    m_paragraphs = plain.paragraphs;
    m_sentenceText = std::move(sentenceText);
}

// The ranges are worked out on the first call only, and not at all when an adoption has already
// supplied them.
const ParagraphMap& HitTextLoader::Paragraphs()
{
    if (!m_paragraphs)
        m_paragraphs = GetParagraphRanges(m_edit);
    return *m_paragraphs;
}

}  // namespace retrieval
