/*
 * Resolves the byte offsets of the needed integer fields once per object, then reads them straight
 * from the rows of the coding, code and document tables. The constructor must see the tables in
 * the layout that later reads use, because every getter relies on the offsets stored there. A
 * missing table, row or field reads as 0 instead of failing, so callers that must tell absence
 * from a stored 0 use the functions returning bool. Codings of a parent come back in key order,
 * either as keys or as keys paired with row pointers.
 */
#include "retrieval/projectrows.h"

#include "store/storeids.h"
#include "store/topicdatabase.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace retrieval {

namespace {

// The order here must match the pointer array in ReadCodingRow: entry i of both belongs to
// m_codingOffsets[i].
constexpr qint32 kCodingFields[11] = {
    CodingField::Document,      CodingField::Code,         CodingField::StartChar,  CodingField::FinishChar,
    CodingField::StartPara,     CodingField::FinishPara,   CodingExtraField::Weight, CodingExtraField::PosX1,
    CodingExtraField::PosX2,    CodingExtraField::Page,    CodingField::IsText,
};

constexpr COLORREF kPalette[11] = {0x008000, 0x00C4C4, 0x800000, 0x0000A4, 0xA400A4, 0x808080,
                                   0x00FF00, 0x00FFFF, 0xFF0000, 0x0000FF, 0xFF00FF};

QList<qint32> SortedChildren(const TopicDatabase& db, qint32 topic, qint32 parentTopic, qint32 parent)
{
    QList<qint32> keys;
    db.FindKeysByParent(topic, parentTopic, parent, keys);
    std::sort(keys.begin(), keys.end());
    return keys;
}

}  // namespace

// Negative values also miss the palette and are converted to COLORREF unchanged.
COLORREF PaletteColor(qint32 value)
{
    return value >= 0 && value <= 10 ? kPalette[value] : COLORREF(value);
}

ProjectRows::ProjectRows(const TopicDatabase& db)
    : m_db(db),
      m_codings(db.GetTable(ObjectKind::Codings)),
      m_codes(db.GetTable(ObjectKind::Codes)),
      m_documents(db.GetTable(ObjectKind::Documents))
{
    for (int i = 0; i < 11; ++i)
        m_codingOffsets[i] = Offset(m_codings, kCodingFields[i]);
    // Fields that are absent have offset -1 and must not reach the prefetch list.
    std::vector<qint32> offsets;
    for (const qint32 offset : m_codingOffsets) {
        if (offset >= 0)
            offsets.push_back(offset);
    }
    // Offsets follow the field list, not the row layout; the grouping below needs them ascending.
    std::sort(offsets.begin(), offsets.end());
    // Groups fields into runs spanning at most 64 bytes. Offsets 0, 4, 60 and 64 give the run 0 to
    // 63, since 60 + 4 - 0 = 64 still fits and 64 + 4 - 0 = 68 does not, and then the run 64 to
    // 67. Eleven fields make at most eleven runs, so the 22 places of m_prefetchAt suffice.
    for (size_t i = 0; i < offsets.size();) {
        size_t last = i;
        while (last + 1 < offsets.size() && offsets[last + 1] + 4 - offsets[i] <= 64)
            ++last;
        m_prefetchAt[m_prefetchCount++] = offsets[i];
        // The last byte of the run's last 4-byte field, as a run may straddle two cache lines.
        m_prefetchAt[m_prefetchCount++] = offsets[last] + 3;
        i = last + 1;
    }
    m_codeIndex = Offset(m_codes, kIndexField);
    m_codeParent = Offset(m_codes, CodeField::Parent);
    m_codeState = Offset(m_codes, CodeField::State);
    m_codeType = Offset(m_codes, CodeField::Type);
    m_documentIndex = Offset(m_documents, kIndexField);
    m_documentState = Offset(m_documents, DocumentField::State);
}

// Gives -1 for a null table, an unknown field or a field that is not 4 bytes wide; Int turns that
// into 0.
qint32 ProjectRows::Offset(const TopicTable* table, qint32 field) const
{
    const FieldDescriptor* descriptor = table ? table->Fields().GetById(field) : nullptr;
    // Only 32-bit integers and booleans are read here.
    return descriptor && descriptor->Size == qint32(sizeof(qint32)) ? descriptor->Offset : -1;
}

// On false, values keeps what it held before.
bool ProjectRows::ReadCoding(qint32 coding, CodingValues& values) const
{
    const char* row = m_codings ? m_codings->RowOfKey(coding) : nullptr;
    if (!row)
        return false;
    ReadCodingRow(row, values);
    return true;
}

void ProjectRows::ReadCodingRow(const char* row, CodingValues& values) const
{
    qint32* fields[11] = {&values.document,       &values.code,          &values.start,    &values.end,
                          &values.firstParagraph, &values.lastParagraph, &values.weight,   &values.areaLeft,
                          &values.areaRight,      &values.page,          &values.isText};
    for (int i = 0; i < 11; ++i)
        *fields[i] = Int(row, m_codingOffsets[i]);
}

QList<qint32> ProjectRows::CodingsOfCode(qint32 code) const
{
    return SortedChildren(m_db, ObjectKind::Codings, ObjectKind::Codes, code);
}

std::vector<std::pair<qint32, const char*>> ProjectRows::CodingRowsOfCode(qint32 code) const
{
    std::vector<std::pair<qint32, const char*>> rows;
    CodingRowsOfParent(ObjectKind::Codes, code, rows);
    return rows;
}

void ProjectRows::CodingRowsOfDocument(qint32 document, std::vector<std::pair<qint32, const char*>>& rows) const
{
    CodingRowsOfParent(ObjectKind::Documents, document, rows);
}

void ProjectRows::CodingRowsOfParent(qint32 parentTopic, qint32 parent,
                                     std::vector<std::pair<qint32, const char*>>& rows) const
{
    // Emptied before the table check, so a reused vector never keeps rows of the previous parent.
    rows.clear();
    if (!m_codings)
        return;
    m_codings->ForEachRowOfParent(parentTopic, parent, [&rows](qint32 key, const char* row) {
        rows.emplace_back(key, row);
    });
    // Rows lie in store order, which is key order unless the file was
    // loaded in another sort order.
    const auto byKey = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (!std::is_sorted(rows.begin(), rows.end(), byKey))
        std::sort(rows.begin(), rows.end(), byKey);
}

QList<qint32> ProjectRows::CodingsOfDocument(qint32 document) const
{
    return SortedChildren(m_db, ObjectKind::Codings, ObjectKind::Documents, document);
}

// Key 0 stands for no code, so an unset function code is rejected here.
bool ProjectRows::HasCode(qint32 code) const
{
    return code != 0 && m_codes && m_codes->HasKey(code);
}

qint32 ProjectRows::CodeOrder(qint32 code) const
{
    return m_codes ? Int(m_codes->RowOfKey(code), m_codeIndex) : 0;
}

qint32 ProjectRows::CodeParent(qint32 code) const
{
    return m_codes ? Int(m_codes->RowOfKey(code), m_codeParent) : 0;
}

bool ProjectRows::IsCodeActivated(qint32 code) const
{
    return m_codes && (Int(m_codes->RowOfKey(code), m_codeState) & ObjectState::Activated) != 0;
}

// Without a code table the type counts as 0, which gives the first palette entry, 0x008000.
COLORREF ProjectRows::CodeColor(qint32 code) const
{
    return PaletteColor(m_codes ? Int(m_codes->RowOfKey(code), m_codeType) : 0);
}

QList<qint32> ProjectRows::ChildCodes(qint32 code) const
{
    return SortedChildren(m_db, ObjectKind::Codes, ObjectKind::Codes, code);
}

QList<qint32> ProjectRows::AllCodes() const
{
    QList<qint32> keys;
    if (m_codes)
        m_codes->GetAllKeys(keys);
    return keys;
}

qint32 ProjectRows::CodeCount() const
{
    return m_codes ? m_codes->GetRowCount() : 0;
}

qint32 ProjectRows::CodingCount() const
{
    return m_codings ? m_codings->GetRowCount() : 0;
}

QList<qint32> ProjectRows::AllDocuments() const
{
    QList<qint32> keys;
    if (m_documents)
        m_documents->GetAllKeys(keys);
    return keys;
}

bool ProjectRows::HasListedAncestor(qint32 code, const QSet<qint32>& list) const
{
    // Bounds the walk should parents form a cycle: with two codes that are each other's parent, it
    // ends after two steps.
    qint32 steps = m_codes ? m_codes->GetRowCount() : 0;
    for (qint32 parent = CodeParent(code); parent != 0 && steps-- > 0; parent = CodeParent(parent)) {
        if (list.contains(parent))
            return true;
    }
    return false;
}

bool ProjectRows::IsDocumentActivated(qint32 document, qint32* order) const
{
    const char* row = m_documents ? m_documents->RowOfKey(document) : nullptr;
    if (!row)
        return false;
    // Written for deactivated documents too; a document without a row leaves it untouched.
    if (order)
        *order = Int(row, m_documentIndex);
    return (Int(row, m_documentState) & ObjectState::Activated) != 0;
}

}  // namespace retrieval
