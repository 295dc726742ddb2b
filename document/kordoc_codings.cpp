// Codings: the coding record, the comment and weight of a coding, and
// counts; the Codings part keeps the rest.

#include "document/kordoc.h"
#include "document/kordoc_p.h"

#include "document/codings.h"
#include "document/codingtext.h"
#include "document/documentids.h"
#include "document/rowfields.h"
#include "store/fieldvalue.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"

#include <algorithm>

using namespace rowfields;

namespace {

// Copies stored coding rows into records, changes the comment and weight of codings, and answers
// questions about how many codings codes and documents have. The methods that change a coding
// share one path: read the row, compare it with the new value, set the field, commit, and notify
// last, so an unchanged or failed write sends no notice. Codings of code 0 are temporary rows,
// which the totals behind the code shares leave out.
constexpr qint32 kMaxWeight = 100;

}  // namespace

// ---- The coding record ---------------------------------------------------------

void CodingRecord::CopyFrom(RowBuffer& row, bool withId)
{
    // Without the id the record keeps the ID it already has, while its other fields are taken from
    // the row.
    if (withId)
        ID = IntOf(row, 0);
    TAID = IntOf(row, 1);
    Type = IntOf(row, CodingField::Type);
    TextID = IntOf(row, CodingField::Document);
    WordID = IntOf(row, CodingField::Code);
    StartChar = IntOf(row, CodingField::StartChar);
    FinishChar = IntOf(row, CodingField::FinishChar);
    StartPara = IntOf(row, CodingField::StartPara);
    FinishPara = IntOf(row, CodingField::FinishPara);
    Weight = IntOf(row, CodingField::Weight);
    Preview = TextOf(row, CodingField::Preview);
    FieldValue value;
    const QByteArray* blob = row.GetFieldValue(CodingField::Text, value) ? value.GetBlob() : nullptr;
    // The bytes are taken over before the field value is used again for the date below. A row
    // without a segment empties Text, so nothing stays from an earlier copy.
    Text = blob ? *blob : QByteArray();
    Author = TextOf(row, CodingField::Author);
    // When the row has no date field the record keeps its own date, which for a new record is the
    // time it was made.
    if (row.GetFieldValue(CodingField::Date, value))
        Date = value.GetDate();
    Comment = TextOf(row, CodingField::Comment);
    GroupID = IntOf(row, CodingField::Group);
    PosX1 = IntOf(row, CodingField::PosX1);
    PosX2 = IntOf(row, CodingField::PosX2);
    Page = IntOf(row, CodingField::Page);
    IsText = IntOf(row, CodingField::IsText);
    Area = IntOf(row, CodingField::Area);
    Coverage = row.GetFieldValue(CodingField::Coverage, value) ? value.GetReal() : 0.0;
}

// ---- Adding a coding -------------------------------------------------------------

qint32 CKorDocPrivate::CountCountedCodings() const
{
    // Rows of code 0 are taken off the total: 120 rows, 5 of them temporary, count as 115.
    QList<qint32> temporary;
    m_db.FindKeysByParent(ObjectKind::Codings, ObjectKind::Codes, 0, temporary);
    return m_db.GetRowCount(ObjectKind::Codings) - qint32(temporary.size());
}

// Works out two percentages from the counts already in the row, so Codes and ActiveCodes must be
// up to date before the call. Only the buffer is changed; the caller commits it.
void CKorDocPrivate::SetCodeShares(RowBuffer& codeRow) const
{
    const qint32 total = CountCountedCodings();
    const qint32 activated = q->GetActivation().Count(ObjectKind::Codings);
    // With 23 codings out of 115 the share is 20.0. A total of 0 gives 0.0 and avoids the
    // division.
    SetReal(codeRow, CodeFrequencyField::ShareOfCodings,
            total > 0 ? IntOf(codeRow, CodeField::Codes) * 100.0 / total : 0.0);
    SetReal(codeRow, CodeFrequencyField::ShareOfActivated,
            activated > 0 ? IntOf(codeRow, CodeField::ActiveCodes) * 100.0 / activated : 0.0);
}

// Tells whether a code takes part in the retrieval: activated itself, below an activated code when
// subcodes are included, or named by the retrieval function.
bool CKorDocPrivate::IsCodeRetrieved(qint32 code) const
{
    if (code == 0)
        return false;
    if (q->IsActivated(ObjectKind::Codes, code))
        return true;
    if (m_options.l4) {
        // Subcodes included: an activated code above counts. A damaged file
        // may hold a cycle of parents: each code is passed once.
        QSet<qint32> visited{code};
        for (qint32 parent = m_db.GetIntValue(ObjectKind::Codes, code, CodeField::Parent);
             parent != 0 && !visited.contains(parent);
             parent = m_db.GetIntValue(ObjectKind::Codes, parent, CodeField::Parent)) {
            if (q->IsActivated(ObjectKind::Codes, parent))
                return true;
            visited.insert(parent);
        }
    }
    // Functions 5 to 9 name one further code of their own.
    const qint32 named[] = {0, 0, 0, 0, 0, m_options.codeA, m_options.enclosingCode, m_options.excludedCode,
                            m_options.followingCode, m_options.nearCode};
    const qint32 function = m_options.retrievalFunction;
    // The range is tested before the array is indexed, so other function numbers never reach it.
    // Function 6, for example, compares with enclosingCode. An entry of 0 cannot match, since code
    // 0 was turned away at the top.
    return function >= 5 && function <= 9 && named[function] == code;
}

// ---- Extent and comment ------------------------------------------------------------

bool CKorDoc::SetCodingComment(qint32 coding, const QString& text)
{
    RowBuffer row;
    if (text.isEmpty() || !d->m_db.ReadRow(ObjectKind::Codings, coding, row, false) ||
        !TextOf(row, CodingField::Comment).isEmpty())
        return false;
    if (!SetText(row, CodingField::Comment, CommentAsStored(text)) || !row.Commit(RowBuffer::FieldsOnly))
        return false;
    NotifyChanged(ObjectKind::Codings, coding);
    return true;
}

bool CKorDoc::SetCodingWeight(qint32 coding, qint32 weight)
{
    // Out of range weights are moved to the nearest limit, so 150 is stored as 100 and -5 as 0.
    weight = std::clamp(weight, 0, kMaxWeight);
    RowBuffer row;
    if (!d->m_db.ReadRow(ObjectKind::Codings, coding, row, false))
        return false;
    // False here means that the weight was already right, so callers cannot take false as a sign
    // of failure.
    if (IntOf(row, CodingField::Weight) == weight)
        return false;
    if (!SetInt(row, CodingField::Weight, weight) || !row.Commit(RowBuffer::FieldsOnly))
        return false;
    NotifyChanged(ObjectKind::Codings, coding);
    return true;
}

bool CKorDoc::ReplaceComment(qint32 topic, qint32 key, const QString& text)
{
    // Codings and media marks are the topics handled; any other gets field 0 and is refused below.
    const qint32 field = topic == ObjectKind::Codings      ? qint32(CodingField::Comment)
                         : topic == ObjectKind::MediaMarks ? qint32(MediaMarkField::Comment)
                                                        : 0;
    RowBuffer row;
    if (field == 0 || !d->m_db.ReadRow(topic, key, row, false))
        return false;
    const QString comment = CommentAsStored(text);
    // Compared in the form it would be stored in, so a text that differs only in what
    // CommentAsStored alters counts as unchanged.
    if (TextOf(row, field) == comment)
        return false;
    if (!SetText(row, field, comment) || !row.Commit(RowBuffer::FieldsOnly))
        return false;
    NotifyChanged(topic, key);
    return true;
}

// Joins a further comment to the coding's own. True covers both a stored change and nothing to
// add, which differs from ReplaceComment, where no change gives false.
bool CKorDocPrivate::AppendCodingComment(qint32 coding, const QString& comment, qsizetype* lost)
{
    const QString own = TextOfKey(m_db, ObjectKind::Codings, coding, CodingField::Comment);
    const QString whole = JoinComments(own, comment);
    const QString joined = CommentAsStored(whole);
    // Tells the caller how much the stored form is shorter than the joined text: 1200 units stored
    // as 1000 give 200. It is set before the write, so it is filled in even if that fails.
    if (lost)
        *lost = whole.size() - joined.size();
    if (joined == own)
        return true;  // nothing to add
    RowBuffer row;
    if (!m_db.ReadRow(ObjectKind::Codings, coding, row, false) || !SetText(row, CodingField::Comment, joined) ||
        !row.Commit(RowBuffer::FieldsOnly))
        return false;
    q->NotifyChanged(ObjectKind::Codings, coding);
    return true;
}

// ---- Counts and queries -------------------------------------------------------------------

void CKorDoc::RemoveDeadCodings(QList<qint32>& ids) const
{
    // A key is dropped when its row exists and has code 0. Keys without a row stay in the list.
    ids.removeIf([this](qint32 coding) {
        return d->HasRow(ObjectKind::Codings, coding)
               && d->m_db.GetIntValue(ObjectKind::Codings, coding, CodingField::Code) == 0;
    });
}

qint32 CKorDoc::CountCodingsOfCodeInDocument(qint32 code, qint32 document, const TopicDatabase* store) const
{
    // A caller may have the count made in another store; null means the document's own.
    const TopicDatabase& db = store ? *store : d->m_db;
    const TopicTable* codings = db.GetTable(ObjectKind::Codings);
    const FieldDescriptor* codeField = codings ? codings->Fields().GetById(CodingField::Code) : nullptr;
    if (!codeField)
        return 0;
    qint32 count = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    codings->ForEachRowOfParent(ObjectKind::Documents, document,
                                [&](qint32, const char* row) { count += IntAt(row, codeField->Offset) == code; });
    return count;
}

// Fills a table of documents by codes, stored code after code, with the number of codings in each
// cell and a 0 or 1 for whether there are any.
void CKorDoc::CountCodingsByDocumentAndCode(const QList<qint32>& documents, const QList<qint32>& codes,
                                            QList<qint32>& counts, QList<quint8>& presence) const
{
    const qsizetype cells = documents.size() * codes.size();
    counts.fill(0, cells);
    presence.fill(0, cells);
    QHash<qint32, qsizetype> column;
    // Runs backwards because a later insert replaces an earlier one. For the codes 8, 5, 8 the
    // code 8 ends at column 0, and column 2 stays at 0.
    for (qsizetype k = codes.size() - 1; k >= 0; --k)
        column.insert(codes.at(k), k);  // the first listing of a code wins
    const bool filter = d->m_options.weightFilter;
    for (qsizetype i = 0; i < documents.size(); ++i) {
        QList<qint32> codings;
        d->m_db.FindKeysByParent(ObjectKind::Codings, ObjectKind::Documents, documents.at(i), codings);
        for (const qint32 coding : std::as_const(codings)) {
            const auto k = column.constFind(d->m_db.GetIntValue(ObjectKind::Codings, coding, CodingField::Code));
            if (k == column.cend())
                continue;
            const qint32 weight = d->m_db.GetIntValue(ObjectKind::Codings, coding, CodingField::Weight);
            // Both limits belong to the accepted range. Codings outside it add to neither list.
            if (filter && (weight < d->m_options.weightMinimum || weight > d->m_options.weightMaximum))
                continue;
            // With 3 documents, the document at index 1 and the code at index 2 meet in cell 1 + 2
            // * 3 = 7.
            const qsizetype cell = i + k.value() * documents.size();
            ++counts[cell];
            presence[cell] = 1;
        }
    }
}

void CKorDoc::SelectCodingCode(qint32 coding)
{
    // A key without a row leaves the selection of codes as it is.
    if (d->HasRow(ObjectKind::Codings, coding))
        d->m_registry.SelectObject(ObjectKind::Codes,
                                   d->m_db.GetIntValue(ObjectKind::Codings, coding, CodingField::Code), 0);
}
