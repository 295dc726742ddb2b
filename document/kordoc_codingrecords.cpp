// Coding records, the colours in use by documents and codes, and counts of
// codings over a code's subtree.

#include "document/colorhsl.h"
#include "document/kordoc.h"
#include "document/kordoc_p.h"

#include "document/codingtext.h"
#include "document/rowfields.h"
#include "foundation/externalfiles.h"
#include "foundation/ids.h"
#include "foundation/imageexport.h"
#include "foundation/options.h"
#include "foundation/richtexthelpers.h"
#include "foundation/waitwindow.h"
#include "platform/rtf/richeditctrlex.h"
#include "store/storeids.h"

#include <QDateTime>

#include <algorithm>
#include <cstdlib>
#include <limits>

using namespace rowfields;

// Fills in a new coding record's date and keeps what is derived from codings correct: paragraphs,
// area, coverage, preview and RTF segment of each text coding, and the counts stored with
// documents and codes. For a document's text codings, the paragraph map and text length are worked
// out once from a rich edit control, each row passes through PlaceCoding or RenewCodingSegment,
// and changed rows are committed inside one store transaction. Methods that notify do so after
// that transaction has been committed. The rest gathers colours, counts sources and subtree
// codings, and exports the image of an area coding.
CodingRecord::CodingRecord()
{
    // Whole seconds, as a time_t holds the time. The local time is worked
    // out once a second: autocoding makes records by the thousand.
    thread_local qint64 second = std::numeric_limits<qint64>::min();
    thread_local double value = 0;
    if (QDateTime::currentSecsSinceEpoch() != second) {
        const QDateTime now = QDateTime::currentDateTime();
        const QTime time = now.time();
        value = OleDaysFromDateTime(now.date(), QTime(time.hour(), time.minute(), time.second()));
        // The second is taken from the same reading of the clock as the value, so the cached pair
        // still agrees when the clock ticks over between the test above and this point.
        second = now.toSecsSinceEpoch();
    }
    Date.value = value;
}

void CKorDoc::ListUsedColors(QList<COLORREF>& colors, qint32 kind) const
{
    // Cleared before the kind is looked at, so an unsupported kind or a missing table gives an
    // empty list and not the caller's old one.
    colors.clear();
    qint32 nameField = 0;
    qint32 typeField = 0;
    if (kind == ObjectKind::Documents) {
        nameField = DocumentField::Name;
        typeField = DocumentField::Type;
    } else if (kind == ObjectKind::Codes) {
        nameField = CodeField::Name;
        typeField = CodeField::Type;
    } else {
        return;
    }
    const TopicTable* table = d->m_db.GetTable(kind);
    const FieldDescriptor* name = table ? table->Fields().GetById(nameField) : nullptr;
    const FieldDescriptor* type = table ? table->Fields().GetById(typeField) : nullptr;
    if (!name || !type)
        return;
    QList<ColorHsl> found;
    table->ForEachRow([&](qint32, const char* row) {
        // The first unit of a name that is not empty is not 0.
        if (row[name->Offset] == 0 && row[name->Offset + 1] == 0)
            return;
        const COLORREF color = ColorOfType(IntAt(row, type->Offset));
        // Two colours are the same here when their COLORREF is equal; CompareColors decides only
        // the order of the result.
        if (std::none_of(found.cbegin(), found.cend(), [color](const ColorHsl& c) { return c.GetColor() == color; }))
            found.append(ColorHsl(color));
    });
    std::sort(found.begin(), found.end(),
              [](const ColorHsl& a, const ColorHsl& b) { return CompareColors(a, b) < 0; });
    for (const ColorHsl& color : std::as_const(found))
        colors.append(color.GetColor());
}

qint32 CKorDoc::CountDocumentCodingsInSubtree(qint32 document, qint32 code) const
{
    QList<qint32> codes;
    d->m_queries.CollectSubcodes(code, codes);
    // Code 0 is not added to the set, since codings of code 0 are temporary retrieval rows and
    // belong to no code.
    if (code)
        codes.append(code);
    const QSet<qint32> wanted(codes.cbegin(), codes.cend());
    QList<qint32> codings;
    d->m_db.FindKeysByParent(ObjectKind::Codings, ObjectKind::Documents, document, codings);
    return qint32(std::count_if(codings.cbegin(), codings.cend(), [&](qint32 coding) {
        return wanted.contains(d->m_db.GetIntValue(ObjectKind::Codings, coding, CodingField::Code));
    }));
}

// ---- Keeping the derived fields of codings right ------------------------------

bool PlaceCoding(RowBuffer& row, const ParagraphMap& ranges, qint32 length)
{
    const qint32 start = IntOf(row, CodingField::StartChar);
    const qint32 finish = IntOf(row, CodingField::FinishChar);
    // Start and finish may come in either order. With start 20, finish 70 and a length of 200, the
    // area is 50 and the coverage 25.0; a length of 0 gives 0 for both and avoids the division.
    const qint32 area = length > 0 ? std::abs(finish - start) : 0;
    const double coverage = length > 0 ? area * 100.0 / length : 0.0;
    FieldValue share;
    const auto [first, last] = ParagraphsOfExtent(start, finish, ranges);
    // The stored values are compared first so that a caller can skip writing rows that are already
    // right. The coverage is compared exactly, and a coverage field that cannot be read does not
    // count as a change.
    const bool changed = IntOf(row, CodingField::StartPara) != first || IntOf(row, CodingField::FinishPara) != last ||
                         IntOf(row, CodingField::Area) != area ||
                         (row.GetFieldValue(CodingField::Coverage, share) && share.GetReal() != coverage);
    if (!changed)
        return false;
    SetInt(row, CodingField::StartPara, first);
    SetInt(row, CodingField::FinishPara, last);
    SetInt(row, CodingField::Area, area);
    SetReal(row, CodingField::Coverage, coverage);
    // True means that the buffer has changed, not that it is stored: the caller still has to
    // commit the row.
    return true;
}

// Gives the RTF held in the document row itself, or null for other document types, empty text and
// text kept in an external file. The blob is reached through the caller's field value, so row and
// text must both outlive the use of the pointer.
const QByteArray* OwnRichText(RowBuffer& row, FieldValue& text)
{
    if (IntOf(row, DocumentField::DocType) != DocumentKind::RichText || !row.GetFieldValue(DocumentField::Text, text) ||
        text.GetExternalReference())
        return nullptr;
    const QByteArray* blob = text.GetBlob();
    // Besides the reference tested above, a blob for which StripExternPrefix returns something
    // also stands for an external file and is refused.
    return blob && !blob->isEmpty() && StripExternPrefix(blob).isEmpty() ? blob : nullptr;
}

// Cuts a coding's extent out of the loaded document as RTF and as a short plain preview. It works
// through the control's selection, which is moved to the extent and not put back.
void TakeCodingSegment(CRichEditCtrlEx& edit, qint32 start, qint32 finish, QByteArray& text, QString& preview)
{
    text.clear();
    // The selection is given in ascending order, as a coding may hold its finish before its start.
    edit.SetSel(std::min(start, finish), std::max(start, finish));
    edit.StreamOutRtf(&text, RtfOutOption::Selection | RtfOutOption::WithObjects);
    preview = GetRichEditTextRange(&edit, start, finish, kCodingPreviewUnits);
}

// Brings a text coding fully in line with the document loaded in the control. The ranges and the
// length must come from that same text.
bool RenewCodingSegment(RowBuffer& row, CRichEditCtrlEx& edit, const ParagraphMap& ranges, qint32 length)
{
    QByteArray segment;
    QString preview;
    TakeCodingSegment(edit, IntOf(row, CodingField::StartChar), IntOf(row, CodingField::FinishChar), segment, preview);
    // The result is not needed here: the new segment is put into the row whether or not the
    // position has changed.
    PlaceCoding(row, ranges, length);
    SetText(row, CodingField::Preview, preview);
    return SetBlob(row, CodingField::Text, segment);
}

namespace {

void PumpProgress()
{
    if (IWaitWindow* window = GetWaitWindow())
        window->Pump();
}

}  // namespace

// Gives the new weight to the codings that now carry the default weight of the options; codings
// with another weight keep theirs. False also means that there was nothing to change.
bool CKorDoc::ReplaceCodingWeight(qint32 newWeight)
{
    // Held to 0 to 100, so 130 becomes 100. The comparison with the current default below uses
    // this limited value.
    const qint32 weight = qBound(0, newWeight, 100);
    const qint32 current = g_qdaOptions.GetInt(QdaOption::DefaultWeight);
    const TopicTable* table = d->m_db.GetTable(ObjectKind::Codings);
    const FieldDescriptor* field = table ? table->Fields().GetById(CodingField::Weight) : nullptr;
    if (!field || current == weight)
        return false;
    // The packed rows are read in place; only the codings that change are
    // touched, and only their weight is written.
    QList<qint32> codings;
    // The keys are gathered first and the rows written afterwards, so the table is not changed
    // while its packed rows are being walked.
    table->ForEachRow([&](qint32 key, const char* row) {
        if (rowfields::IntAt(row, field->Offset) == current)
            codings.append(key);
    });
    if (codings.isEmpty())
        return false;
    const QString text = QString::number(weight);
    QList<qint32> changed;
    {
        Transaction transaction(*this);
        if (!transaction.IsActive())
            return false;
        for (const qint32 coding : std::as_const(codings)) {
            RowBuffer row;
            if (!d->m_db.ReadRow(ObjectKind::Codings, coding, row, false) ||
                !row.SetFieldText(CodingField::Weight, text))
                return false;
            changed.append(coding);
        }
        if (!transaction.Commit())
            return false;
    }
    // One notice for the whole list, sent once the transaction's block has been left.
    NotifyListChanged(ObjectKind::Codings, changed);
    return true;
}

// The control must already hold the text of this document, because positions are turned into
// paragraphs and coverage from what it contains.
bool CKorDoc::RecomputeDocumentCodings(qint32 document, const CRichEditCtrlEx& edit)
{
    const ParagraphMap ranges = GetParagraphRanges(edit);
    const qint32 length = edit.GetTextLength();
    QList<qint32> codings;
    d->m_db.FindKeysByParent(ObjectKind::Codings, ObjectKind::Documents, document, codings);
    StoreTransaction transaction(&d->m_db);
    if (!transaction.IsActive())
        return false;
    for (const qint32 coding : std::as_const(codings)) {
        RowBuffer row;
        // Area codings hold page coordinates, not positions of this text.
        if (!d->m_db.ReadRow(ObjectKind::Codings, coding, row, false) || !IntOf(row, CodingField::IsText))
            continue;
        // A row that is already right is passed over; that is no failure. No blob has changed, so
        // the fields alone are committed.
        if (PlaceCoding(row, ranges, length) && !row.Commit(RowBuffer::FieldsOnly))
            return false;
    }
    return transaction.Commit();
}

// Loads each rich text document into one hidden control in turn and renews its text codings. One
// transaction spans the whole run, so a failure at any document returns before the commit.
bool CKorDoc::RebuildAllCodings()
{
    QList<qint32> documents;
    d->m_db.GetAllKeys(ObjectKind::Documents, documents);
    std::sort(documents.begin(), documents.end());
    const std::unique_ptr<CRichEditCtrlEx> edit = CreateHiddenRichEdit();
    StoreTransaction transaction(&d->m_db);
    if (!transaction.IsActive())
        return false;
    for (const qint32 document : std::as_const(documents)) {
        PumpProgress();
        {
            RowBuffer row;
            FieldValue text;
            const QByteArray* rtf =
                d->m_db.ReadRow(ObjectKind::Documents, document, row, true) ? OwnRichText(row, text) : nullptr;
            // Documents without rich text of their own are passed over, and their codings stay as
            // they are.
            if (!rtf)
                continue;
            edit->StreamInRtf(rtf, false);
        }  // the blob is freed before the codings are read
        // Ranges and length are valid for the text just loaded, so they are taken again for each
        // document.
        const ParagraphMap ranges = GetParagraphRanges(*edit);
        const qint32 length = edit->GetTextLength();
        QList<qint32> codings;
        d->m_db.FindKeysByParent(ObjectKind::Codings, ObjectKind::Documents, document, codings);
        for (const qint32 coding : std::as_const(codings)) {
            RowBuffer row;
            if (!d->m_db.ReadRow(ObjectKind::Codings, coding, row, false) || !IntOf(row, CodingField::IsText))
                continue;
            // Unlike RecomputeDocumentCodings, this commits a row even when its position is
            // unchanged, since the segment and the preview are made anew.
            if (!RenewCodingSegment(row, *edit, ranges, length) || !row.Commit(RowBuffer::WithBlobs))
                return false;
        }
        edit->SetText(QString());
    }
    return transaction.Commit();
}

// Tallies codings and memos in one pass over each table, then corrects the document and code rows
// whose stored counts differ.
bool CKorDoc::RecountCodings()
{
    QHash<qint32, qint32> documentCodings;
    QHash<qint32, qint32> documentMemos;
    QHash<qint32, qint32> codeCodings;
    const TopicTable* codings = d->m_db.GetTable(ObjectKind::Codings);
    const TopicTable* memos = d->m_db.GetTable(ObjectKind::Memos);
    if (!codings || !memos)
        return false;
    const FieldDescriptor* codingDocument = codings->Fields().GetById(CodingField::Document);
    const FieldDescriptor* codingCode = codings->Fields().GetById(CodingField::Code);
    const FieldDescriptor* memoDocument = memos->Fields().GetById(MemoField::Document);
    if (!codingDocument || !codingCode || !memoDocument)
        return false;
    codings->ForEachRow([&](qint32, const char* row) {
        // Codings of code 0 are temporary retrieval rows.
        if (const qint32 code = IntAt(row, codingCode->Offset)) {
            ++documentCodings[IntAt(row, codingDocument->Offset)];
            ++codeCodings[code];
        }
    });
    memos->ForEachRow([&](qint32, const char* row) { ++documentMemos[IntAt(row, memoDocument->Offset)]; });

    QList<std::pair<qint32, qint32>> changed;  // topic, key
    {
        StoreTransaction transaction(&d->m_db);
        if (!transaction.IsActive())
            return false;
        // Returns false only when a commit fails. Rows that cannot be read or need no update are
        // passed over, and the keys written are noted for the notices below.
        const auto recount = [&](qint32 topic, const std::function<bool(RowBuffer&, qint32)>& update) {
            QList<qint32> keys;
            d->m_db.GetAllKeys(topic, keys);
            for (const qint32 key : std::as_const(keys)) {
                RowBuffer row;
                if (!d->m_db.ReadRow(topic, key, row, false) || !update(row, key))
                    continue;
                if (!row.Commit(RowBuffer::FieldsOnly))
                    return false;
                changed.append({topic, key});
            }
            return true;
        };
        const auto setCount = [](RowBuffer& row, qint32 field, qint32 count) {
            // True only if the count differed and was set, which keeps correct rows from being
            // written.
            return IntOf(row, field) != count && SetInt(row, field, count);
        };
        const bool ok =
            recount(ObjectKind::Documents,
                    [&](RowBuffer& row, qint32 key) {
                        // Both counts are set in statements of their own: joined directly by ||, a
                        // changed coding count would leave the memo count untouched. A key absent
                        // from a hash gives 0, so a document that has lost its last coding is
                        // corrected to 0.
                        const bool codingsChanged = setCount(row, DocumentField::Codes, documentCodings.value(key));
                        const bool memosChanged = setCount(row, DocumentField::Memos, documentMemos.value(key));
                        return codingsChanged || memosChanged;
                    }) &&
            recount(ObjectKind::Codes, [&](RowBuffer& row, qint32 key) {
                return setCount(row, CodeField::Codes, codeCodings.value(key));
            });
        if (!ok || !transaction.Commit())
            return false;
    }
    // The counts are committed by now, so whoever reads a row on being notified finds the new
    // values.
    for (const auto& [topic, key] : std::as_const(changed))
        NotifyChanged(topic, key);
    UpdateCodeFrequencies(0);
    return true;
}

// Counts distinct documents and distinct groups. Codings in documents 4, 4 and 7, both of group 2,
// give 2 documents and 1 group; keys without a row are left out, and so is group 0.
void CKorDoc::CountCodingSources(const QList<qint32>& codings, qint32& documents, qint32& groups) const
{
    QSet<qint32> documentIds;
    for (const qint32 coding : codings) {
        if (d->m_db.HasRow(ObjectKind::Codings, coding))
            documentIds.insert(d->m_db.GetIntValue(ObjectKind::Codings, coding, CodingField::Document));
    }
    QSet<qint32> groupIds;
    for (const qint32 document : std::as_const(documentIds)) {
        if (const qint32 group = d->m_db.GetIntValue(ObjectKind::Documents, document, DocumentField::GroupID))
            groupIds.insert(group);
    }
    documents = qint32(documentIds.size());
    groups = qint32(groupIds.size());
}

// Works for picture and PDF documents only; other types return false, as their codings have no
// area to cut out.
bool CKorDoc::SaveCodingImage(const CodingRecord& coding, int& maxHeight, int& maxWidth, bool save)
{
    RowBuffer row;
    FieldValue text;
    if (!d->m_db.ReadRow(ObjectKind::Documents, coding.TextID, row, true) ||
        !row.GetFieldValue(DocumentField::Text, text) || !text.GetBlob() || text.GetBlob()->isEmpty())
        return false;
    switch (IntOf(row, DocumentField::DocType)) {
    case DocumentKind::Picture:
        // For an area coding StartChar and FinishChar hold coordinates that go with PosX1 and
        // PosX2, not text positions.
        return CopyPictureAreaAsImage(*text.GetBlob(), coding.PosX1, coding.StartChar, coding.PosX2, coding.FinishChar,
                                      maxHeight, maxWidth, save);
    case DocumentKind::Pdf:
        return CopyPdfAreaAsImage(*text.GetBlob(), coding.Page, coding.PosX1, coding.StartChar, coding.PosX2,
                                  coding.FinishChar, maxHeight, maxWidth, save);
    default: return false;
    }
}
