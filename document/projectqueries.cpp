// The read-only questions over the open project's rows. Walks of trees
// and relations pass each row once, so a damaged file with a cycle of
// parents ends them.

#include "document/projectqueries.h"

#include "document/documentids.h"
#include "document/rowfields.h"
#include "foundation/texthelpers.h"
#include "store/compressedblob.h"
#include "store/fielddescriptor.h"
#include "store/fieldvalue.h"
#include "store/projectdataengine.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"
#include "store/topicsearchsource.h"
#include "store/topictable.h"

#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <functional>
#include <queue>
#include <utility>
#include <vector>

using rowfields::IntAt;

namespace {

/// Appends each trimmed text once, comparing without regard to case; the
/// first spelling stays.
void AppendOnce(QStringList& list, QSet<QString>& seen, const QString& text, bool lowerCase)
{
    // The folded form goes into seen and the display form into the list, so "Anna" followed by "
    // ANNA" leaves only "Anna" when lowerCase is false. Only seen is asked about duplicates: texts
    // already in the list before the first call are not compared.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    const QString folded = trimmed.toCaseFolded();
    if (seen.contains(folded))
        return;
    seen.insert(folded);
    list.append(lowerCase ? trimmed.toLower() : trimmed);
}

// The character range of one coding, with finish exclusive, and the code it belongs to. Two spans
// may only be compared when they come from the same page of the same document.
struct Span {
    qint32 start = 0;
    qint32 finish = 0;
    qint32 code = 0;
};

/// Pairs of a span of `others` with the sorted spans of the code, as the
/// half-open rule counts them: s2 < s1 < e2, s1 <= s2 < e1, or s1 = s2 < e2.
void CountOverlaps(std::vector<Span>& mine, std::vector<Span>& others, QHash<qint32, qint32>& counts)
{
    // One sweep over both sorted lists instead of comparing every pair. For own spans 0-5, 3-8 and
    // 10-12 and another span 4-11, the first two started before 4 and are still open, which makes
    // 2, and one start (10) lies in 4 to 11, so the other span's code gains 3. Both vectors are
    // reordered in place.
    const auto byStart = [](const Span& a, const Span& b) { return a.start < b.start; };
    std::sort(mine.begin(), mine.end(), byStart);
    std::sort(others.begin(), others.end(), byStart);
    std::vector<qint32> starts;
    starts.reserve(mine.size());
    for (const Span& span : mine)
        starts.push_back(span.start);
    // Ends of the code's spans that start before the current s1.
    std::priority_queue<qint32, std::vector<qint32>, std::greater<>> ends;
    size_t next = 0;
    for (const Span& other : others) {
        const qint32 s1 = other.start;
        const qint32 e1 = other.finish;
        // Strictly smaller, because own spans that start exactly at s1 are counted by the binary
        // search below and would otherwise count twice.
        while (next < mine.size() && mine[next].start < s1)
            ends.push(mine[next++].finish);
        // An end at or before s1 can be dropped for good, as s1 never falls from one span to the
        // next. The heap keeps the earliest end on top, so the loop may stop at the first one that
        // lies beyond s1.
        while (!ends.empty() && ends.top() <= s1)
            ends.pop();
        qint64 pairs = qint64(ends.size());
        // The starts were copied after sorting, so a position in them is also the index of the
        // span in mine.
        const auto from = std::lower_bound(starts.cbegin(), starts.cend(), s1);
        // Only the starts matter here: each own span that begins from s1 up to, but not including,
        // e1 counts, even when it is empty itself.
        if (e1 > s1) {
            pairs += std::lower_bound(from, starts.cend(), e1) - from;
        } else {
            // An empty span still meets a span that starts where it does.
            for (auto it = from; it != starts.cend() && *it == s1; ++it)
                if (mine[size_t(it - starts.cbegin())].finish > s1)
                    ++pairs;
        }
        // Codes without a pair get no entry, so an empty hash tells the caller that nothing
        // overlapped.
        if (pairs > 0)
            counts[other.code] += qint32(std::min<qint64>(pairs, 0x7FFFFFFF));
    }
}

}  // namespace

// ---- Rows and activation ---------------------------------------------------

bool ProjectQueries::HasRow(qint32 topic, qint32 key) const
{
    return m_db.HasRow(topic, key);
}

bool ProjectQueries::HasTopic(qint32 topic) const
{
    return m_db.GetTable(topic) != nullptr;
}

qint32 ProjectQueries::RowCount(qint32 topic) const
{
    return m_db.GetRowCount(topic);
}

QList<qint32> ProjectQueries::Keys(qint32 topic) const
{
    QList<qint32> keys;
    m_db.GetAllKeys(topic, keys);
    return keys;
}

QList<qint32> ProjectQueries::KeysByParent(qint32 topic, qint32 parentTopic, qint32 parentKey) const
{
    QList<qint32> keys;
    m_db.FindKeysByParent(topic, parentTopic, parentKey, keys);
    return keys;
}

qint32 ProjectQueries::ParentKey(qint32 topic, qint32 key, qint32 parentTopic) const
{
    return m_db.GetParentKey(topic, key, parentTopic);
}

qint32 ProjectQueries::IntValue(qint32 topic, qint32 key, qint32 fieldId) const
{
    return m_db.GetIntValue(topic, key, fieldId);
}

QString ProjectQueries::Title(qint32 topic, qint32 key, bool full) const
{
    return m_db.FormatRowDisplay(topic, key, full);
}

bool ProjectQueries::ReadRow(qint32 topic, qint32 key, RowBuffer& buffer, bool load) const
{
    return m_db.ReadRow(topic, key, buffer, load);
}

bool ProjectQueries::ReadStoredBlob(qint32 topic, qint32 key, qint32 fieldId, QByteArray& stored) const
{
    return m_db.ReadStoredBlob(topic, key, fieldId, stored);
}

QList<qint32> ProjectQueries::FieldIds(qint32 topic, bool pinnedFirst) const
{
    QList<qint32> ids;
    m_db.GetFieldIds(topic, ids, pinnedFirst);
    return ids;
}

QList<qint32> ProjectQueries::UserFieldIds(qint32 topic) const
{
    QList<qint32> ids;
    m_db.GetUserFieldIds(topic, ids);
    return ids;
}

bool ProjectQueries::Field(qint32 topic, qint32 fieldId, FieldDescriptor& field) const
{
    return m_db.GetFieldDescriptor(topic, fieldId, field);
}

QString ProjectQueries::UserName() const
{
    return m_db.GetUserName();
}

QString ProjectQueries::FieldText(qint32 topic, qint32 key, qint32 fieldId) const
{
    // Reads the field straight from the table's row at the field's offset. An unknown topic, field
    // or key gives an empty text, which a caller cannot tell from an empty field.
    const TopicTable* table = m_db.GetTable(topic);
    const FieldDescriptor* field = table ? table->Fields().GetById(fieldId) : nullptr;
    const char* row = table ? table->RowOfKey(key) : nullptr;
    if (!field || !row)
        return {};
    return FieldView(*field, row + field->Offset).GetText();
}

bool ProjectQueries::IsActivated(qint32 kind, qint32 id) const
{
    // The row is tested before its state is read, so an id without a row counts as not activated.
    // Kinds other than these four are never activated here.
    switch (kind) {
    case ObjectKind::Documents:
        return HasRow(kind, id) && (m_db.GetIntValue(kind, id, DocumentField::State) & ObjectState::Activated);
    case ObjectKind::Codes:
        return HasRow(kind, id) && (m_db.GetIntValue(kind, id, CodeField::State) & ObjectState::Activated);
    case ObjectKind::DocumentSetMembers:
        // A set member is judged by the state of the document it points to. A member whose
        // document has no row is therefore not activated, because the inner call tests that row in
        // turn.
        return HasRow(kind, id)
            && IsActivated(ObjectKind::Documents, m_db.GetIntValue(kind, id, SetMemberField::ObjectID));
    case ObjectKind::CodeSetMembers:
        return HasRow(kind, id) && IsActivated(ObjectKind::Codes, m_db.GetIntValue(kind, id, SetMemberField::ObjectID));
    default:
        return false;
    }
}

QList<qint32> ProjectQueries::ActivatedRows(qint32 topic, qint32 stateField) const
{
    QList<qint32> keys;
    const TopicTable* table = m_db.GetTable(topic);
    const FieldDescriptor* state = table ? table->Fields().GetById(stateField) : nullptr;
    // An unknown topic and an unknown state field both end here with an empty list. The field is
    // looked up once, so the loop only reads an integer at a fixed offset and tests the bit.
    if (!state)
        return keys;
    table->ForEachRow([&](qint32 key, const char* row) {
        if (IntAt(row, state->Offset) & ObjectState::Activated)
            keys.append(key);
    });
    return keys;
}

qint32 ProjectQueries::GetSetMemberDocument(qint32 member) const
{
    // 0 stands for no document; DocumentsOf relies on it to skip members that name none.
    return HasRow(ObjectKind::DocumentSetMembers, member)
        ? m_db.GetIntValue(ObjectKind::DocumentSetMembers, member, SetMemberField::ObjectID)
        : 0;
}

qint32 ProjectQueries::GetCodeSetMemberCode(qint32 member) const
{
    return m_db.GetIntValue(ObjectKind::CodeSetMembers, member, SetMemberField::ObjectID);
}

qint32 ProjectQueries::GetDocumentType(qint32 document) const
{
    // -1 marks a document that has no row.
    return HasRow(ObjectKind::Documents, document)
               ? m_db.GetIntValue(ObjectKind::Documents, document, DocumentField::DocType)
               : -1;
}

// ---- Trees -------------------------------------------------------------------

bool ProjectQueries::GetChildCodes(qint32 code, QList<qint32>& ids) const
{
    // Cleared before the table is tested, so callers that reuse one list for many parents never
    // see the children of the previous one. Parent 0 asks for the top-level codes.
    ids.clear();
    return m_db.GetTable(ObjectKind::Codes) && m_db.FindKeysByParent(ObjectKind::Codes, ObjectKind::Codes, code, ids);
}

QList<qint32> ProjectQueries::CodesOfPath(const QString& path, bool* forked) const
{
    // Applied to the path's levels and to the stored names alike, so both are trimmed, cut to the
    // same length and lowered before they are compared. A level longer than a name may be still
    // matches the name it would be cut to.
    const auto key = [](const QString& name) {
        return CutToUnits(name.trimmed(), FieldDescriptor::kNameUnits).toLower();
    };
    // Set before any return, so the flag is defined even when the path leads nowhere. It can also
    // be true together with an empty result, when the path forks and then fails at a deeper level.
    if (forked)
        *forked = false;
    // All codes that fit the path so far, starting with the root. Siblings may share a name: for
    // "a\b" with top codes 4 and 9 both named a, reached becomes {4, 9} and forked turns true; if
    // only 9 has a child b, say 12, the result is {12} and forked stays true.
    QList<qint32> reached{0};
    QList<qint32> children;
    for (const QString& level : path.split(u'\\')) {
        const QString name = key(level);
        // An empty path, a leading or trailing backslash and a doubled one each produce an empty
        // level, and the whole path is then refused.
        if (name.isEmpty())
            return {};
        QList<qint32> next;
        for (const qint32 parent : std::as_const(reached)) {
            GetChildCodes(parent, children);
            for (const qint32 child : std::as_const(children))
                if (key(rowfields::TextOfKey(m_db, ObjectKind::Codes, child, CodeField::Name)) == name)
                    next.append(child);
        }
        // The path must match to its last level; codes reached by its first levels alone are not
        // returned.
        if (next.isEmpty())
            return {};
        if (forked && next.size() > 1)
            *forked = true;
        reached = next;
    }
    return reached;
}

void ProjectQueries::CollectSubcodes(qint32 code, QList<qint32>& ids, bool onlyActivated, qint32 maxDepth) const
{
    // Depth first without recursion, for a deep tree; the seen set guards
    // against parent cycles of a damaged file.
    QSet<qint32> seen{code};
    QList<std::pair<qint32, qint32>> pending;  // (code, its depth), a stack: the next code last
    QList<qint32> children;
    // Direct children have depth 1, so a maxDepth of 1 stops after them, while 0 or a negative
    // value sets no limit. Children are pushed in reverse because the stack gives back the last
    // one first: of children 5 and 6, 5 and its whole subtree come out before 6.
    const auto pushChildren = [&](qint32 parent, qint32 depth) {
        if (maxDepth > 0 && depth > maxDepth)
            return;
        GetChildCodes(parent, children);
        for (auto child = children.crbegin(); child != children.crend(); ++child)
            pending.append({*child, depth});
    };
    pushChildren(code, 1);
    while (!pending.isEmpty()) {
        const auto [next, depth] = pending.takeLast();
        // The starting code is in seen from the beginning, so a cycle back to it neither adds it
        // to the result nor walks it again.
        if (seen.contains(next))
            continue;
        seen.insert(next);
        // The filter affects the result only. The walk goes on below a code that is not activated,
        // so its activated subcodes are still found. New ids are appended to whatever the list
        // already holds.
        if (!onlyActivated || IsActivated(ObjectKind::Codes, next))
            ids.append(next);
        pushChildren(next, depth + 1);
    }
}

bool ProjectQueries::IsAncestorOf(qint32 topic, qint32 parentField, qint32 ancestor, qint32 key) const
{
    // A damaged file may hold a cycle of parents: each row is passed once.
    QSet<qint32> visited{key};
    // Climbs from the key to its parents. A key without a row has no ancestors, and the climb also
    // ends at a parent that has no row unless that parent is the ancestor asked for.
    qint32 current = key;
    while (HasRow(topic, current)) {
        const qint32 parent = m_db.GetIntValue(topic, current, parentField);
        // Tested before the comparison with ancestor, so a row is never reported as its own
        // ancestor, even inside a cycle, and an ancestor of 0 always answers false.
        if (parent == 0 || visited.contains(parent))
            return false;
        if (parent == ancestor)
            return true;
        visited.insert(parent);
        current = parent;
    }
    return false;
}

bool ProjectQueries::IsCodeDescendant(qint32 ancestor, qint32 code) const
{
    return IsAncestorOf(ObjectKind::Codes, CodeField::Parent, ancestor, code);
}

bool ProjectQueries::IsCategoryDescendant(qint32 ancestor, qint32 category) const
{
    return IsAncestorOf(ObjectKind::DictionaryCategories, CategoryField::Parent, ancestor, category);
}

qint32 ProjectQueries::GetMinLeafDepth(qint32 code, qint32 depth) const
{
    // The depth passed in is that of the code itself. With depth 0, a leaf child and another child
    // that has one leaf below it, the leaves lie at 1 and 2 and the answer is 1. A code without
    // children answers depth unchanged.
    QSet<qint32> visited{code};
    return MinLeafDepth(code, depth, visited);
}

qint32 ProjectQueries::MinLeafDepth(qint32 code, qint32 depth, QSet<qint32>& visited) const
{
    QList<qint32> children;
    GetChildCodes(code, children);
    // Children already passed are left out, so a code whose children were all visited counts as a
    // leaf and the recursion ends. The visited set is shared by all branches of one question.
    children.removeIf([&visited](qint32 child) { return visited.contains(child); });
    if (children.isEmpty())
        return depth;
    // Only a start value above real depths; at least one child is left here, so the loop replaces
    // it.
    qint32 minimum = 2000000000;
    for (const qint32 child : std::as_const(children)) {
        visited.insert(child);
        minimum = qMin(minimum, MinLeafDepth(child, depth + 1, visited));
    }
    return minimum;
}

// ---- Lists and relations ----------------------------------------------------

void ProjectQueries::ListCodeNames(QStringList& names) const
{
    QList<qint32> codes;
    m_db.GetAllKeys(ObjectKind::Codes, codes);
    // The set lives for this call only, so names already in the caller's list are not checked
    // against. Names are added in lower case here, whereas ListCodingAuthors keeps the spelling it
    // meets first.
    QSet<QString> seen;
    for (const qint32 code : std::as_const(codes))
        AppendOnce(names, seen, FieldText(ObjectKind::Codes, code, CodeField::Name), true);
}

void ProjectQueries::ListCodingAuthors(QStringList& authors) const
{
    QList<qint32> codings;
    m_db.GetAllKeys(ObjectKind::Codings, codings);
    QSet<QString> seen;
    for (const qint32 coding : std::as_const(codings))
        AppendOnce(authors, seen, FieldText(ObjectKind::Codings, coding, CodingField::Author), false);
}

void ProjectQueries::CollectCooccurringCodes(qint32 code, QList<qint32>& ids, qint32 minCount, qint32 minWeight,
                                      qint32 maxWeight) const
{
    const TopicDatabase& db = m_db;
    if (!db.GetTable(ObjectKind::Codings) || !db.GetTable(ObjectKind::Codes))
        return;
    // Only documents that hold a coding of this code can hold an overlap with it, so the search
    // starts from the code's own codings and looks at no other documents.
    QList<qint32> own;
    db.FindKeysByParent(ObjectKind::Codings, ObjectKind::Codes, code, own);
    if (own.isEmpty())
        return;
    // Both limits are inclusive and apply to the code's own codings as well as to the others. A
    // document whose own codings all fall outside the limits is still read, but its pages then
    // have nothing to compare.
    const auto weightFits = [&](qint32 coding) {
        const qint32 weight = db.GetIntValue(ObjectKind::Codings, coding, CodingField::Weight);
        return weight >= minWeight && weight <= maxWeight;
    };
    // Several codings of the code may lie in one document. Each document must be swept only once,
    // or its overlaps would be counted again for every such coding.
    QList<qint32> documents;
    for (const qint32 coding : own)
        documents.append(db.GetIntValue(ObjectKind::Codings, coding, CodingField::Document));
    UniqueDWordArray(documents);

    // Positions of different pages mean nothing together: one sweep per page.
    QHash<qint32, qint32> counts;
    QList<qint32> codings;
    for (const qint32 document : documents) {
        codings.clear();
        db.FindKeysByParent(ObjectKind::Codings, ObjectKind::Documents, document, codings);
        // For each page, first holds the spans of the code asked about and second those of all
        // other codes.
        QHash<qint32, std::pair<std::vector<Span>, std::vector<Span>>> pages;
        for (const qint32 coding : codings) {
            const qint32 owner = db.GetIntValue(ObjectKind::Codings, coding, CodingField::Code);
            // A coding that names no code would otherwise be counted under code 0.
            if (owner == 0 || !weightFits(coding))
                continue;
            const Span span{db.GetIntValue(ObjectKind::Codings, coding, CodingField::StartChar),
                            db.GetIntValue(ObjectKind::Codings, coding, CodingField::FinishChar), owner};
            auto& page = pages[db.GetIntValue(ObjectKind::Codings, coding, CodingField::Page)];
            (owner == code ? page.first : page.second).push_back(span);
        }
        for (auto it = pages.begin(); it != pages.end(); ++it)
            if (!it->first.empty() && !it->second.empty())
                CountOverlaps(it->first, it->second, counts);
    }
    if (counts.isEmpty())
        return;
    // A code that overlaps nothing does not co-occur, whatever the limit.
    const qint32 least = std::max(1, minCount);
    // Goes through the code table rather than the hash, so the result follows the table's key
    // order and holds only codes that have a row. A code without an entry in counts reads as 0 and
    // stays below the limit.
    QList<qint32> all;
    db.GetAllKeys(ObjectKind::Codes, all);
    for (const qint32 other : all)
        if (other != code && counts.value(other) >= least)
            ids.append(other);
}

void ProjectQueries::CollectLinkedDocuments(qint32 document, QList<qint32>& ids) const
{
    const TopicDatabase& db = m_db;
    if (!db.GetTable(ObjectKind::Links))
        return;
    // A link is a pair of rows, each placed in its own document, and LinkID leads from one to the
    // other. If link 5 in document 2 names link 6, and link 6 lies in document 9, then document 2
    // is linked to 9.
    QList<qint32> links;
    db.FindKeysByParent(ObjectKind::Links, ObjectKind::Documents, document, links);
    QList<qint32> found;
    for (const qint32 link : links) {
        const qint32 partner = db.GetIntValue(ObjectKind::Links, link, LinkField::LinkID);
        // A link without a partner row leads to no document and is passed over.
        if (partner <= 0 || !HasRow(ObjectKind::Links, partner))
            continue;
        const qint32 other = db.GetIntValue(ObjectKind::Links, partner, LinkField::Document);
        // A link between two places of the same document is no linked document.
        if (other != document && other != 0)
            found.append(other);
    }
    // Unique, keeping the first of each.
    QSet<qint32> seen;
    for (const qint32 other : found)
        if (!seen.contains(other)) {
            seen.insert(other);
            ids.append(other);
        }
}

QList<qint32> ProjectQueries::DocumentsOf(DocumentScope scope, qint32 key) const
{
    QList<qint32> documents;
    // What key means depends on the scope: a group, a set, a document or a set member. All and
    // AllSets ignore it.
    switch (scope) {
    case DocumentScope::All: m_db.GetAllKeys(ObjectKind::Documents, documents); break;
    case DocumentScope::Group:
        m_db.FindKeysByParent(ObjectKind::Documents, ObjectKind::DocumentGroups, key, documents);
        break;
    case DocumentScope::AllSets:
    case DocumentScope::Set: {
        QList<qint32> members;
        if (scope == DocumentScope::Set)
            m_db.FindKeysByParent(ObjectKind::DocumentSetMembers, ObjectKind::DocumentSets, key, members);
        else
            m_db.GetAllKeys(ObjectKind::DocumentSetMembers, members);
        // A document can be a member of several sets, so it is listed once, at the place of its
        // first member. Members that name no document give 0 and are skipped.
        QSet<qint32> seen;
        for (const qint32 member : std::as_const(members))
            if (const qint32 document = GetSetMemberDocument(member); document && !seen.contains(document)) {
                seen.insert(document);
                documents.append(document);
            }
        break;
    }
    case DocumentScope::Document:
        // A key without a row gives an empty list, so the caller does not get back an id that
        // leads nowhere.
        if (m_db.HasRow(ObjectKind::Documents, key))
            documents = {key};
        break;
    case DocumentScope::SetMember:
        if (const qint32 document = GetSetMemberDocument(key))
            documents = {document};
        break;
    }
    return documents;
}

namespace {

// The rows of the topic that belong to any of the documents, document by document.
QList<qint32> RowsOfDocuments(const TopicDatabase& db, qint32 topic, const QList<qint32>& documents)
{
    // Rows come in the order of the documents given, and a document named twice brings its rows
    // twice. Callers wanting each row once must pass distinct documents, as DocumentsOf returns
    // them.
    QList<qint32> rows;
    for (const qint32 document : documents) {
        QList<qint32> more;
        db.FindKeysByParent(topic, ObjectKind::Documents, document, more);
        rows += more;
    }
    return rows;
}

}  // namespace

QList<qint32> ProjectQueries::CodingsOf(const QList<qint32>& documents) const
{
    return RowsOfDocuments(m_db, ObjectKind::Codings, documents);
}

QList<qint32> ProjectQueries::MemosOf(const QList<qint32>& documents) const
{
    return RowsOfDocuments(m_db, ObjectKind::Memos, documents);
}

QList<qint32> ProjectQueries::MemosOfUser(MemoScope scope) const
{
    QList<qint32> keys;
    const TopicTable* memos = m_db.GetTable(ObjectKind::Memos);
    if (!memos)
        return keys;
    const FieldList& fields = memos->Fields();
    const FieldDescriptor* author = fields.GetById(MemoField::Author);
    const FieldDescriptor* code = fields.GetById(MemoField::Code);
    const FieldDescriptor* text = fields.GetById(MemoField::Document);
    const FieldDescriptor* paragraph = fields.GetById(MemoField::Paragraph);
    // All four fields must exist, even for a scope that looks at fewer of them, because the loop
    // below uses their offsets without testing again.
    if (!author || !code || !text || !paragraph)
        return keys;
    const QString user = m_db.GetUserName();
    memos->ForEachRow([&](qint32 key, const char* row) {
        // A return inside this function skips the one row and not the whole walk. The cheap
        // integer tests come before the author's text is built and compared.
        switch (scope) {
        case MemoScope::OfCodes:
            if (rowfields::IntAt(row, code->Offset) == 0)
                return;
            break;
        case MemoScope::InDocuments:
            // Both fields must be set: a memo with a document but paragraph 0 does not count as
            // being in the document's text.
            if (rowfields::IntAt(row, text->Offset) == 0 || rowfields::IntAt(row, paragraph->Offset) == 0)
                return;
            break;
        case MemoScope::All: break;
        }
        const QString writer = FieldView(*author, row + author->Offset).GetText();
        // Every scope, All included, keeps only memos of the project's current user, compared
        // without regard to case.
        if (writer.compare(user, Qt::CaseInsensitive) == 0)
            keys.append(key);
    });
    return keys;
}

namespace {

/// The code ids of a Codewords blob: 32-bit little-endian values; bytes
/// that make no whole value are left out.
QList<qint32> DecodeCodeIds(const QByteArray& bytes)
{
    // A blob of 10 bytes gives two ids and ignores the last two bytes; the bytes 07 00 00 00 read
    // as 7 on any machine.
    QList<qint32> ids;
    ids.reserve(bytes.size() / 4);
    for (qsizetype at = 0; at + 4 <= bytes.size(); at += 4)
        ids.append(qFromLittleEndian<qint32>(bytes.constData() + at));
    return ids;
}

}  // namespace

QList<qint32> ProjectQueries::LinkedCodesOf(qint32 memo) const
{
    // The row is read with its blob content loaded. A memo without a row, without the field or
    // without a blob gives an empty list, the same as one with no linked codes.
    RowBuffer row;
    FieldValue value;
    if (!m_db.ReadRow(ObjectKind::Memos, memo, row, true) || !row.GetFieldValue(MemoField::Codewords, value) ||
        !value.GetBlob())
        return {};
    return DecodeCodeIds(*value.GetBlob());
}

QList<MemoCodeLinks> ProjectQueries::LinkedCodesOfMemos() const
{
    QList<MemoCodeLinks> links;
    const TopicTable* table = m_db.GetTable(ObjectKind::Memos);
    if (!table)
        return links;
    QList<qint32> memos;
    table->GetAllKeys(memos);
    // The column alone: reading each memo's row would read, and inflate,
    // its text too.
    QHash<qint32, QByteArray> stored;
    // The column can be read at once only when the table's listener is the project's engine. For
    // any other listener, or none, stored stays empty and each memo takes the slower way through
    // its row.
    if (auto* engine = dynamic_cast<ProjectDataEngine*>(table->GetListener())) {
        stored.reserve(memos.size());
        const auto keep = [&stored](qint32 key, const QByteArray* blob) {
            // A memo without a blob gets no entry, so it is answered by its row further down.
            if (blob)
                stored.insert(key, *blob);
            return true;
        };
        // A read that failed midway may have kept some columns already; they are dropped so that
        // every memo is read from its row.
        if (!engine->ReadStoredBlobs(*table, MemoField::Codewords, keep))
            stored.clear();
    }
    links.reserve(memos.size());
    // Every memo of the table gets exactly one entry, in key order, even when it has no linked
    // codes.
    for (const qint32 memo : std::as_const(memos)) {
        QByteArray codes;
        const auto found = stored.constFind(memo);
        // What the column cannot tell (no file, external or damaged
        // content) the row tells, as it always did.
        if (found != stored.cend() && DecodeStoredBlob(*found, codes))
            links.append({memo, DecodeCodeIds(codes)});
        else
            links.append({memo, LinkedCodesOf(memo)});
    }
    return links;
}

// ---- Contents ------------------------------------------------------------------

bool ProjectQueries::DocumentContent(qint32 document, qint32& kind, QByteArray& content) const
{
    RowBuffer row;
    FieldValue field;
    // On failure kind and content keep the values the caller gave them.
    if (!m_db.ReadRow(ObjectKind::Documents, document, row, true))
        return false;
    // A row that yields no type is taken as rich text.
    kind = row.GetFieldValue(DocumentField::DocType, field) ? field.GetInt() : DocumentKind::RichText;
    const QByteArray* blob = row.GetFieldValue(DocumentField::Text, field) ? field.GetBlob() : nullptr;
    // A document without text gives empty content and still answers true: the result tells that
    // the row was read, not that there is any text.
    content = blob ? *blob : QByteArray();
    return true;
}

QStringList ProjectQueries::DistinctValues(qint32 topic, qint32 fieldId) const
{
    QStringList values;
    m_db.GetDistinctValues(topic, fieldId, &values);
    return values;
}

std::unique_ptr<SearchSource> ProjectQueries::TextSearchSource() const
{
    // Each call makes a new source over the project's database, and the caller owns it.
    return std::make_unique<TopicSearchSource>(m_db);
}
