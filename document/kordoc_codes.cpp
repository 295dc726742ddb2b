// Codes: creation (also along backslash paths), copies of subtrees, code
// sets, document variables made from codes, colours, and the frequencies
// the code tree shows.

#include "document/kordoc.h"
#include "document/kordoc_p.h"

#include "document/colorhsl.h"
#include "document/documentids.h"
#include "document/rowfields.h"
#include "foundation/ids.h"
#include "foundation/messageservice.h"
#include "foundation/options.h"
#include "foundation/stringstore.h"
#include "foundation/texthelpers.h"
#include "store/fielddescriptor.h"
#include "store/storeids.h"

#include <QHash>

#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

using namespace rowfields;

namespace {

// The length at which a name is cut for its row. StoreCodeAlias keeps the whole name of a longer
// one.
constexpr qsizetype kNameUnits = FieldDescriptor::kNameUnits;
/// A document variable made from a code: its value lives in sys_Values.
constexpr qint32 kCodeVariableState = FieldState::FromCode | FieldState::ValueTable | FieldState::UserVariable;

/// The colour index a special code gets from its state bits, first match;
/// -1 for none.
qint32 SpecialCodeColor(qint32 stateBits)
{
    // The order decides when several bits are set: 0x18 gives 0, because 0x08 comes first. Since 0
    // is a real colour index, callers must test for >= 0 and not for nonzero.
    static constexpr std::pair<qint32, qint32> kColors[] = {{0x08, 0}, {0x10, 2}, {0x20, 3}, {0x40, 4}, {0x100, 1}};
    for (const auto& [bit, color] : kColors) {
        if (stateBits & bit)
            return color;
    }
    return -1;
}

/// A dense map from keys to slots when the keys are small enough, else a
/// hash: per-row lookups of whole-topic passes.
class KeyMap {
public:
    // The dense form needs a slot for each key from 0 to lastKey, so lastKey must be the highest
    // key that will be inserted. A negative lastKey selects the hash.
    explicit KeyMap(qint32 lastKey) : m_dense(lastKey >= 0 && lastKey <= kDenseLimit)
    {
        if (m_dense)
            m_slots.fill(-1, lastKey + 1);
    }
    void Insert(qint32 key, qint32 slot)
    {
        // In the dense form a key outside the range is dropped without notice, and Find then
        // answers -1 for it as for any absent key.
        if (!m_dense)
            m_hash.insert(key, slot);
        else if (key >= 0 && key < m_slots.size())
            m_slots[key] = slot;
    }
    qint32 Find(qint32 key) const
    {
        if (!m_dense)
            return m_hash.value(key, -1);
        return key >= 0 && key < m_slots.size() ? m_slots.at(key) : -1;
    }

private:
    // 4194304 keys, which bounds the dense list at about 16 MB of four-byte slots.
    static constexpr qint32 kDenseLimit = 1 << 22;
    bool m_dense;
    QList<qint32> m_slots;
    QHash<qint32, qint32> m_hash;
};

/// The kind under which a code with this parent is announced: the parent
/// code, or the code-system root at top level.
qint32 CodeParentKind(qint32 parent)
{
    return parent ? qint32(ObjectKind::Codes) : qint32(ObjectKind::CodeSystemRoot);
}

/// Offset of a field in the topic's rows; -1 when absent.
qint32 OffsetOf(const TopicTable* table, qint32 fieldId)
{
    // Looked up once per pass, so that row loops can read the raw bytes directly. Callers must
    // rule out -1 before using it as an offset.
    const FieldDescriptor* field = table ? table->Fields().GetById(fieldId) : nullptr;
    return field ? field->Offset : -1;
}

/// Calls counted(slot) once for each distinct document among the (document,
/// slot) pairs of each slot; lowest and highest bound the documents. Pairs
/// are placed by document (a counting sort) where the documents' range is
/// not much wider than the pairs, else sorted.
void CountCodedDocuments(std::vector<std::pair<qint32, qint32>>& pairs, qint32 lowest, qint32 highest,
                         qsizetype slotCount, const std::function<void(qint32)>& counted)
{
    if (pairs.empty())
        return;
    const qint64 range = qint64(highest) - lowest + 1;
    // Keeps the memory of the counting sort in proportion to the pairs. With 1000 pairs the limit
    // is 69536: documents spread over 5000 keys are counted, documents spread over 100000 are
    // sorted.
    if (range > 4 * qint64(pairs.size()) + 65536) {
        std::sort(pairs.begin(), pairs.end());
        // Sorting brings equal pairs together, so each document and slot is left once.
        pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
        for (const auto& pair : pairs)
            counted(pair.second);
        return;
    }
    std::vector<qint32> starts(size_t(range) + 1);
    // Counted one place further on, so that the running sum below turns counts into start
    // positions. For documents 5, 7, 5 with lowest 5 the counts are 0, 2, 0, 1 and the sums 0, 2,
    // 2, 3: document 5 owns places 0 and 1, document 6 none, document 7 place 2.
    for (const auto& pair : pairs)
        ++starts[size_t(pair.first - lowest) + 1];
    for (size_t d = 1; d < starts.size(); ++d)
        starts[d] += starts[d - 1];
    std::vector<qint32> slotsByDocument(pairs.size());
    // A separate copy, because placing the pairs moves these positions on while the loop below
    // still needs the original bounds in starts.
    std::vector<qint32> next(starts.begin(), starts.end() - 1);
    for (const auto& pair : pairs)
        slotsByDocument[size_t(next[size_t(pair.first - lowest)]++)] = pair.second;
    // A slot seen in the document at hand is counted once.
    std::vector<qint32> seenIn(size_t(slotCount), -1);
    for (size_t d = 0; d + 1 < starts.size(); ++d) {
        for (qint32 k = starts[d]; k < starts[d + 1]; ++k) {
            const qint32 slot = slotsByDocument[size_t(k)];
            // The pairs of one document lie together, so remembering the last document per slot is
            // enough and seenIn needs no reset between documents.
            if (seenIn[size_t(slot)] != qint32(d)) {
                seenIn[size_t(slot)] = qint32(d);
                counted(slot);
            }
        }
    }
}

}  // namespace

// ---- Creating codes ---------------------------------------------------------

bool CKorDocPrivate::IsValidCodeParent(const TopicDatabase& store, qint32 parent)
{
    // Parent 0 stands for the top level. The store is a parameter because AddCodeByPath may work
    // on a database other than the open project's.
    const TopicTable* codes = store.GetTable(ObjectKind::Codes);
    return codes && (parent == 0 || codes->HasKey(parent));
}

// Compares the colours as shown, after ColorOfType, and not the stored numbers. The answer covers
// rows already written, so ask before writing a code whose colour may be new.
bool CKorDocPrivate::CodeColorInUse(COLORREF color) const
{
    const TopicTable* codes = m_db.GetTable(ObjectKind::Codes);
    const qint32 type = OffsetOf(codes, CodeField::Type);
    const FieldDescriptor* name = codes ? codes->Fields().GetById(CodeField::Name) : nullptr;
    if (type < 0 || !name)
        return false;
    bool used = false;
    codes->ForEachRow([&](qint32, const char* row) {
        // A code without a name is a row not yet written.
        used = used || (ColorOfType(IntAt(row, type)) == color && (row[name->Offset] || row[name->Offset + 1]));
    });
    return used;
}

// The whole name goes into a project setting under the code's number. A name that fits its row
// needs none and counts as success, so callers can chain this with their other writes.
bool CKorDocPrivate::StoreCodeAlias(qint32 code, const QString& name)
{
    if (name.size() <= kNameUnits)
        return true;
    return q->WriteSettingString(QLatin1String(SetupKey::CodeAliasPrefix) + QString::number(code), name);
}

qint32 CKorDoc::NewCode(const CodeRecord& record)
{
    const qint32 color = StoredColorType(record.color);
    if (!d->IsValidCodeParent(d->m_db, record.parent))
        return 0;
    // Asked before the row exists: afterwards the new code itself would make its colour count as
    // in use, and the filter would not get it.
    const bool newColor = !d->CodeColorInUse(ColorOfType(color));
    const QString name = record.name.trimmed();
    qint32 code = 0;
    {
        // The block ends before the notices below, so windows hear of the code only once it is
        // committed. A return from inside leaves the transaction uncommitted.
        StoreTransaction transaction(&d->m_db);
        if (!transaction.IsActive())
            return 0;
        code = d->CreateRow(ObjectKind::Codes, [&](RowBuffer& row, qint32 key) {
            // A record may bring its own author and date; the current user and time only fill in
            // what it leaves open. An empty name gets a default one, which needs the key and so is
            // made in here.
            const QString author = record.author.isEmpty() ? d->m_db.GetUserName() : record.author;
            return SetText(row, CodeField::Name, name.isEmpty() ? d->DefaultObjectName(DocumentText::DefaultCodeName, key)
                                                                 : CutToUnits(name, kNameUnits)) &&
                   SetInt(row, CodeField::Parent, record.parent) &&
                   SetInt(row, CodeField::State, ObjectState::Expanded) &&
                   SetInt(row, CodeField::Type, color) && SetInt(row, CodeField::MemoID, record.memoId) &&
                   SetText(row, CodeField::Author, author) &&
                   SetDate(row, CodeField::Date, record.date.isValid() ? record.date : Now());
        });
        // The whole name is kept only for a code that reached the file.
        if (!code || !d->StorePlace(ObjectKind::Codes, code, record.position) || !d->StoreCodeAlias(code, name) ||
            !transaction.Commit())
            return 0;
    }
    if (newColor)
        AddColorFilterCode(ColorOfType(color));
    d->m_registry.NotifyAdded(ObjectKind::Codes, code, record.position, CodeParentKind(record.parent),
                           record.parent, true);
    d->m_registry.SelectObject(ObjectKind::Codes, record.parent, 0);
    return code;
}

// Letter case is ignored and the first match in store order wins; 0 means none. The name must
// already be cut to the stored length, or a long one would not be found.
qint32 CKorDocPrivate::FindSubcodeByName(const TopicDatabase& store, qint32 parent, const QString& name)
{
    QList<qint32> children;
    store.FindKeysByParent(ObjectKind::Codes, ObjectKind::Codes, parent, children);
    for (const qint32 child : std::as_const(children)) {
        if (TextOfKey(store, ObjectKind::Codes, child, CodeField::Name).compare(name, Qt::CaseInsensitive) == 0)
            return child;
    }
    return 0;
}

// Callers hold a transaction on the store. If the alias is refused after the row was committed, 0
// is returned with the row still in place, and it is the caller's missing commit that discards it.
qint32 CKorDocPrivate::MakeSubcode(TopicDatabase& store, qint32 parent, const QString& name, qint32 stateBits, qint32 color)
{
    // Aliases are settings of the open project, so a code made in another store gets only its cut
    // name.
    const bool own = &store == &m_db;
    RowBuffer row;
    if (!store.AddRow(ObjectKind::Codes, row, -1))
        return 0;
    const qint32 key = row.GetKey();
    const qint32 special = SpecialCodeColor(stateBits);
    const bool filled = SetText(row, CodeField::Name, CutToUnits(name, kNameUnits)) &&
                        SetInt(row, CodeField::Parent, parent) && SetInt(row, CodeField::State, stateBits) &&
                        SetInt(row, CodeField::Type, special >= 0 ? special : color) &&
                        SetText(row, CodeField::Author, store.GetUserName()) && SetDate(row, CodeField::Date, q->Now());
    if (!filled) {
        // The buffer lets go of the row before the row is removed.
        row.Release();
        store.RemoveRow(ObjectKind::Codes, key);
        return 0;
    }
    if (!row.Commit(RowBuffer::WithUserVariables) || (own && !StoreCodeAlias(key, name)))
        return 0;
    return key;
}

// Walks the path one name at a time from parent, entering codes that exist and, with create,
// making those that do not. Returns the last code, or 0. found is set at every step: looking up
// A\B\C where only A exists returns 0 and leaves A in found. When creating, use found only if the
// result is not 0, since a failed path is not committed.
qint32 CKorDoc::AddCodeByPath(qint32 parent, const QString& path, bool create, TopicDatabase* store, qint32 stateBits,
                              QString* log, qint32* found, qint32 color, qint32 position)
{
    TopicDatabase& target = store ? *store : d->m_db;
    const bool own = &target == &d->m_db;
    color = StoredColorType(color);
    if (!d->IsValidCodeParent(target, parent))
        return 0;
    // What NotifyAdded needs for each new code, held back until the commit has succeeded.
    struct Made {
        qint32 code;
        qint32 parent;
        qint32 after;
    };
    QList<Made> made;
    QList<COLORREF> newColors;
    qint32 current = parent;
    QString rest = path;
    {
        // The codes of one path reach the file, and the windows, together.
        StoreTransaction transaction(&target);
        if (!transaction.IsActive())
            return 0;
        while (true) {
            const qsizetype separator = rest.indexOf(QLatin1Char('\\'));
            const QString head = (separator < 0 ? rest : rest.left(separator)).trimmed();
            rest = separator < 0 ? QString() : rest.mid(separator + 1);
            // An empty name ends the whole call, so a leading or a doubled backslash refuses the
            // path, and codes already made for it are not committed. One backslash at the very end
            // is accepted, because the name before it already counts as the last.
            if (head.isEmpty())
                return 0;
            const bool last = rest.isEmpty();
            // Looked up in the cut form that rows store; with the whole text, a long name would
            // miss its own code and be made a second time.
            qint32 code = d->FindSubcodeByName(target, current, CutToUnits(head, kNameUnits));
            if (!code) {
                if (!create)
                    return 0;
                // Only the code the path names takes the special role and the place.
                const qint32 bits = last ? stateBits : 0;
                const qint32 special = SpecialCodeColor(bits);
                const COLORREF shown = ColorOfType(special >= 0 ? special : color);
                // Noted before MakeSubcode writes the row, which would make the colour count as in
                // use. The list check keeps a colour shared by several new codes from being added
                // twice.
                if (own && !newColors.contains(shown) && !d->CodeColorInUse(shown))
                    newColors.append(shown);
                // Gets the uncut name, as MakeSubcode cuts it for the row itself and passes the
                // whole to the alias.
                code = d->MakeSubcode(target, current, head, bits, color);
                // Only where it is shown has the code a place to keep.
                if (!code || (own && !d->StorePlace(ObjectKind::Codes, code, last ? position : -1)))
                    return 0;
                if (log)
                    *log += QStringLiteral("\t%1\r\n").arg(target.FormatRowDisplay(ObjectKind::Codes, code, true));
                made.append({code, current, last ? position : -1});
            }
            if (found)
                *found = code;
            current = code;
            if (last)
                break;
        }
        if (!transaction.Commit())
            return 0;
    }
    // Another store's codes are not announced and do not touch the colour filter. The notices run
    // in the order of creation, so a parent is announced before its child.
    if (own) {
        for (const COLORREF shown : std::as_const(newColors))
            AddColorFilterCode(shown);
        for (const Made& code : std::as_const(made))
            d->m_registry.NotifyAdded(ObjectKind::Codes, code.code, code.after,
                                   CodeParentKind(code.parent), code.parent, true);
    }
    return current;
}

void CKorDoc::CollectCodePaths(qint32 code, const QString& prefix, QStringList& paths) const
{
    // Shared by the whole walk, so each code is listed at most once.
    QSet<qint32> visited;
    d->CollectCodePaths(code, prefix, paths, visited);
}

// Appends the code's own path first and then those of its subcodes, depth first: A, then A\B, then
// A\B\C. A backslash inside a name is not marked, so such a path cannot be split back reliably.
void CKorDocPrivate::CollectCodePaths(qint32 code, const QString& prefix, QStringList& paths, QSet<qint32>& visited) const
{
    if (visited.contains(code))
        return;  // a parent cycle of a damaged file
    visited.insert(code);
    const QString name = TextOfKey(m_db, ObjectKind::Codes, code, CodeField::Name);
    const QString path = prefix.isEmpty() ? name : QStringLiteral("%1\\%2").arg(prefix, name);
    paths.append(path);
    // Without any path to build on, the subcodes would be listed as if they stood at the top
    // level.
    if (path.isEmpty())
        return;
    QList<qint32> children;
    m_queries.GetChildCodes(code, children);
    for (const qint32 child : std::as_const(children))
        CollectCodePaths(child, path, paths, visited);
}

// With under, target is the new parent and 0 means the top level; otherwise target is a sibling
// and must exist. Subcodes are merged by name: one that is already there is reused and its own
// subcodes are filled in beneath it. The result is also true when nothing new had to be made.
bool CKorDoc::CopyCodeSubtree(qint32 source, qint32 target, bool under)
{
    if (!d->m_db.HasRow(ObjectKind::Codes, source))
        return false;
    if (!under && !d->m_db.HasRow(ObjectKind::Codes, target))
        return false;
    if (under && !d->IsValidCodeParent(d->m_db, target))
        return false;
    const qint32 destination = under ? target : d->m_db.GetIntValue(ObjectKind::Codes, target, CodeField::Parent);
    // Parents before children. Codes are copied by their rows, not through
    // their paths, so a name holding a backslash stays one name.
    QList<qint32> subtree;
    // Collected before the first copy is made, so copying a code into its own subtree does not go
    // on to copy the copies.
    d->m_queries.CollectSubcodes(source, subtree);
    // Maps each original to its copy. The source stands for the destination, so it is not copied
    // itself and its direct subcodes land there. If source 10 holds 11, which holds 12, and the
    // destination is 40, then 11 becomes, say, 50 under 40, and 12 goes under 50.
    QHash<qint32, qint32> copies{{source, destination}};
    struct Made {
        qint32 code;
        qint32 parent;
        qint32 after;
    };
    QList<Made> made;
    qint32 previous = under ? 0 : target;
    {
        StoreTransaction transaction(&d->m_db);
        if (!transaction.IsActive())
            return false;
        for (const qint32 code : std::as_const(subtree)) {
            const auto parent = copies.constFind(d->m_db.GetIntValue(ObjectKind::Codes, code, CodeField::Parent));
            // A code whose parent was not handled before it has nowhere to go; the whole copy is
            // then given up uncommitted.
            if (parent == copies.cend())
                return false;
            const QString name = TextOfKey(d->m_db, ObjectKind::Codes, code, CodeField::Name);
            qint32 copy = d->FindSubcodeByName(d->m_db, parent.value(), name);
            if (!copy) {
                // The lookup above uses the stored name, while the copy is made from the alias, so
                // that a long name survives whole. State bits and colour are not taken over: both
                // are 0.
                copy = d->MakeSubcode(d->m_db, parent.value(), GetCodeAlias(code), 0, 0);
                if (!copy || !d->StorePlace(ObjectKind::Codes, copy, previous))
                    return false;
                made.append({copy, parent.value(), previous});
            }
            copies.insert(code, copy);
            previous = copy;
        }
        if (!transaction.Commit())
            return false;
    }
    if (!made.isEmpty() && !d->CodeColorInUse(ColorOfType(0)))
        AddColorFilterCode(ColorOfType(0));
    for (const Made& code : std::as_const(made))
        d->m_registry.NotifyAdded(ObjectKind::Codes, code.code, code.after,
                               CodeParentKind(code.parent), code.parent, true);
    return true;
}

// ---- Code sets --------------------------------------------------------------

bool CKorDoc::NewCodeSet(const QString& name)
{
    // The members are the codes activated at the time of the call.
    return d->NewSetOf(CKorDocPrivate::kCodeSetTopics, name,
                       d->m_queries.ActivatedRows(ObjectKind::Codes, CodeField::State));
}

// Takes the code itself, placed first, and its direct subcodes; deeper levels are left out.
bool CKorDoc::NewCodeSetFromSubcodes(qint32 code)
{
    if (!d->m_db.HasRow(ObjectKind::Codes, code))
        return false;
    QList<qint32> children;
    d->m_queries.GetChildCodes(code, children);
    children.prepend(code);
    return d->NewSetOf(CKorDocPrivate::kCodeSetTopics, QString(), children);
}

bool CKorDoc::AddCodeSetMember(qint32 code, qint32 set, qint32 position)
{
    return d->AddSetMember(CKorDocPrivate::kCodeSetTopics, code, set, position);
}

// ---- Document variables made from codes -------------------------------------

qint32 CKorDoc::CreateCodeVariable(qint32 code, bool categorical)
{
    if (!d->m_db.HasRow(ObjectKind::Codes, code))
        return 0;
    FieldDescriptor field;
    field.Name = TextOfKey(d->m_db, ObjectKind::Codes, code, CodeField::Name);
    // A categorical variable holds the display text of one subcode, the other kind a number of
    // codings.
    field.Type = categorical ? FieldType::ShortText : FieldType::Integer;
    field.State = kCodeVariableState;
    // Adding the field stands outside the transaction below, so a later failure has to delete it
    // explicitly.
    if (!d->m_db.AddField(ObjectKind::Documents, field))
        return 0;
    // The code names the variable and its values are written, or the
    // variable goes again: a variable no code names would never be filled,
    // one with values missing would count wrong.
    bool made = false;
    {
        Transaction transaction(*this);
        RowBuffer row;
        made = transaction.IsActive() && d->m_db.ReadRow(ObjectKind::Codes, code, row, false) &&
               SetInt(row, categorical ? CodeField::CatVariable : CodeField::Variable, field.ID) &&
               row.Commit(RowBuffer::FieldsOnly) && FillCodeVariable(code, field.ID, categorical) &&
               transaction.Commit();
    }
    if (!made) {
        // If even the deletion is refused, the variable remains and only the log tells; the caller
        // gets 0 either way.
        if (!d->m_db.DeleteField(ObjectKind::Documents, field.ID))
            qCWarning(lcRefusedWrites) << "the variable" << field.Name << "of a refused code variable stays";
        return 0;
    }
    return field.ID;
}

// Sets the variable in all documents: those in values get their text, the others get otherwise.
// Without an otherwise they keep what they have, which differs from passing an empty string, as
// that clears them.
bool CKorDocPrivate::WriteVariableValues(qint32 field, const QHash<qint32, QString>& values,
                                  const std::optional<QString>& otherwise)
{
    FieldDescriptor descriptor;
    if (!m_db.GetFieldDescriptor(ObjectKind::Documents, field, descriptor))
        return false;
    QList<qint32> documents;
    m_db.GetAllKeys(ObjectKind::Documents, documents);
    StoreTransaction transaction(&m_db);
    if (!transaction.IsActive())
        return false;
    for (const qint32 document : std::as_const(documents)) {
        RowBuffer row;
        FieldValue value;
        // A document that cannot be read is passed over, whereas a refused write below gives up
        // the whole change.
        if (!m_db.ReadRow(ObjectKind::Documents, document, row, false) || !row.GetFieldValue(field, value))
            continue;
        const auto given = values.constFind(document);
        if (given == values.cend() && !otherwise)
            continue;
        const QString text = given != values.cend() ? given.value() : *otherwise;
        // Both sides are compared in the normalised form of the field's type, so a value that
        // merely looks different is not written again.
        if (value.Format() == FieldValue::NormaliseText(descriptor.Type, text))
            continue;
        if (!row.SetFieldText(field, text))
            return false;
    }
    return transaction.Commit();
}

bool CKorDoc::FillCodeVariable(qint32 code, qint32 field, bool categorical)
{
    if (categorical)
        return d->FillCategoricalVariable(code, field);
    // Counted and assigned: adding to the stored value would count twice.
    QHash<qint32, qint32> counts;
    QList<qint32> codings;
    d->m_db.FindKeysByParent(ObjectKind::Codings, ObjectKind::Codes, code, codings);
    // Codings in documents 3, 3 and 7 give 2 for document 3 and 1 for document 7.
    for (const qint32 coding : std::as_const(codings))
        ++counts[d->m_db.GetIntValue(ObjectKind::Codings, coding, CodingField::Document)];
    QHash<qint32, QString> values;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        values.insert(it.key(), QString::number(it.value()));
    // Documents without a coding of this code get 0, which also replaces an older count.
    return d->WriteVariableValues(field, values, QStringLiteral("0"));
}

// The two lists run in parallel: counts.at(i) belongs to subcodes.at(i). A winner of -2 is treated
// as a tie and gets its own text; any other negative result gives an empty value.
QString CKorDocPrivate::CategoricalValue(const QList<qint32>& subcodes, const QList<qint32>& counts) const
{
    const int winner = q->FindUniqueMaximum(counts);
    if (winner == -2)
        return LoadString(DocumentText::CategoricalTie);
    return winner >= 0 ? m_db.FormatRowDisplay(ObjectKind::Codes, subcodes.at(winner), false) : QString();
}

bool CKorDocPrivate::FillCategoricalVariable(qint32 parent, qint32 field)
{
    QList<qint32> subcodes;
    m_queries.GetChildCodes(parent, subcodes);
    // One pass over the subcodes' codings, grouped by document.
    QHash<qint32, QList<qint32>> counts;
    for (qsizetype i = 0; i < subcodes.size(); ++i) {
        QList<qint32> codings;
        m_db.FindKeysByParent(ObjectKind::Codings, ObjectKind::Codes, subcodes.at(i), codings);
        for (const qint32 coding : std::as_const(codings)) {
            QList<qint32>& perCode = counts[m_db.GetIntValue(ObjectKind::Codings, coding, CodingField::Document)];
            // Gives a document met for the first time a zero for each subcode, and changes nothing
            // after that. With three subcodes, a document holding two codings of the second and
            // one of the third ends at 0, 2, 1.
            perCode.resize(subcodes.size());
            ++perCode[i];
        }
    }
    QHash<qint32, QString> values;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        values.insert(it.key(), CategoricalValue(subcodes, it.value()));
    // The empty string clears the value in documents that have no coding of any subcode; leaving
    // it out would keep their old one.
    return WriteVariableValues(field, values, QString());
}

// Does for one document what FillCategoricalVariable does for all. Both take their text from
// CategoricalValue, so the two ways give the same wording.
bool CKorDoc::UpdateCategoricalValue(qint32 document, qint32 parent, qint32 field)
{
    QList<qint32> subcodes;
    d->m_queries.GetChildCodes(parent, subcodes);
    QList<qint32> counts;
    for (const qint32 subcode : std::as_const(subcodes))
        counts.append(CountCodingsOfCodeInDocument(subcode, document));
    RowBuffer row;
    FieldValue value;
    if (!d->m_db.ReadRow(ObjectKind::Documents, document, row, false) || !row.GetFieldValue(field, value))
        return false;
    const QString text = d->CategoricalValue(subcodes, counts);
    // A value that is already right counts as success and is not written.
    return value.Format() == FieldValue::NormaliseText(value.Type, text) || row.SetFieldText(field, text);
}

bool CKorDoc::ClearCodeLinks(qint32 code, bool categorical)
{
    const qint32 field =
        d->m_db.GetIntValue(ObjectKind::Codes, code, categorical ? CodeField::CatVariable : CodeField::Variable);
    // Without a linked variable there is nothing to clear, and the result is false.
    if (!field)
        return false;
    // The code lets go of the variable in the change that deletes it: a
    // refusal of either leaves both as they were.
    Transaction transaction(*this);
    RowBuffer row;
    if (!transaction.IsActive() || !d->m_db.ReadRow(ObjectKind::Codes, code, row, false)
        || !SetInt(row, categorical ? CodeField::CatVariable : CodeField::Variable, 0)
        || !row.Commit(RowBuffer::FieldsOnly) || !d->m_db.DeleteField(ObjectKind::Documents, field))
        return false;
    // The variable list names a variable by its field id. It is memory
    // only: a row left now goes with its next refill.
    static_cast<void>(DeleteVariableListRow(field, false));
    return transaction.Commit();
}

// ---- Frequencies --------------------------------------------------------------

qint32 CKorDoc::GetCodeFrequency(qint32 code, bool withSubcodes) const
{
    qint32 count = d->m_db.GetIntValue(ObjectKind::Codes, code, CodeField::Codes);
    // Subcodes are added only if both the caller and the program option ask for it. A code with 3
    // codings whose subcodes have 2 and 5 then gives 10.
    if (!withSubcodes || !g_qdaOptions.GetBool(QdaOption::FrequenciesWithSubcodes))
        return count;
    QList<qint32> subcodes;
    d->m_queries.CollectSubcodes(code, subcodes);
    for (const qint32 subcode : std::as_const(subcodes))
        count += d->m_db.GetIntValue(ObjectKind::Codes, subcode, CodeField::Codes);
    return count;
}

void CKorDoc::SetAutoFrequencies(bool on)
{
    d->m_autoFrequencies = on;
    // While the switch was off, UpdateCodeFrequencies returned at once, so the figures may be out
    // of date and all codes are counted anew.
    if (on)
        UpdateCodeFrequencies(0);
}

// Code 0 recounts all codes, any other key just that one. Nothing happens unless both the
// automatic switch and the option for subcode frequencies are on.
void CKorDoc::UpdateCodeFrequencies(qint32 code)
{
    if (!d->m_autoFrequencies || !g_qdaOptions.GetBool(QdaOption::FrequenciesWithSubcodes))
        return;
    const TopicTable* codes = d->m_db.GetTable(ObjectKind::Codes);
    const TopicTable* codings = d->m_db.GetTable(ObjectKind::Codings);
    const TopicTable* documents = d->m_db.GetTable(ObjectKind::Documents);
    const qint32 codingCode = OffsetOf(codings, CodingField::Code);
    const qint32 codingDocument = OffsetOf(codings, CodingField::Document);
    const qint32 documentState = OffsetOf(documents, DocumentField::State);
    if (!codes || codingCode < 0 || codingDocument < 0 || documentState < 0)
        return;

    struct Tally {
        explicit Tally(qint32 key) : code(key) {}
        qint32 code = 0;
        qint32 activated = 0;
        qint32 lastDocument = 0;
        // Needed because lastDocument starts at 0: without it, a first coding whose document field
        // is 0 would pass for a repeat.
        bool any = false;  // a coding counted
        qint32 documents = 0;  // coded documents
    };
    QList<Tally> tallies;
    // Leads from a code's key to its index in tallies, so the pass over the codings needs no
    // search.
    KeyMap slotOfCode(codes->GetLastKey());
    if (code) {
        if (!codes->HasKey(code))
            return;
        slotOfCode.Insert(code, 0);
        tallies.append(Tally(code));
    } else {
        codes->ForEachRow([&](qint32 key, const char*) {
            slotOfCode.Insert(key, qint32(tallies.size()));
            tallies.append(Tally(key));
        });
    }
    // Used as a set: activated documents hold 1, and the others are absent and answer -1.
    KeyMap activatedDocuments(documents->GetLastKey());
    documents->ForEachRow([&](qint32 key, const char* row) {
        if (IntAt(row, documentState) & ObjectState::Activated)
            activatedDocuments.Insert(key, 1);
    });

    // One pass over every coding; codings of code 0 are temporary retrieval
    // rows and count nowhere. Each code's documents are kept as (document,
    // slot) pairs, a repeat left out while the code's codings stay in one
    // document.
    qint32 total = 0;
    std::vector<std::pair<qint32, qint32>> pairs;
    pairs.reserve(size_t(codings->GetRowCount()));
    qint32 lowest = std::numeric_limits<qint32>::max();
    qint32 highest = std::numeric_limits<qint32>::min();
    codings->ForEachRow([&](qint32, const char* row) {
        const qint32 owner = IntAt(row, codingCode);
        if (owner == 0)
            return;
        // Counted before the slot is looked up, so that recounting a single code still measures
        // its share against the codings of all codes.
        ++total;
        const qint32 slot = slotOfCode.Find(owner);
        if (slot < 0)
            return;
        Tally& tally = tallies[slot];
        const qint32 document = IntAt(row, codingDocument);
        // Counts codings that lie in activated documents; whether the coding itself is activated
        // is not asked.
        if (activatedDocuments.Find(document) > 0)
            ++tally.activated;
        // Drops only repeats that follow directly. A code's codings in documents 3, 3, 7, 3 leave
        // the pairs 3, 7, 3, and CountCodedDocuments then reduces them to two documents.
        if (document != tally.lastDocument || !tally.any) {
            pairs.emplace_back(document, slot);
            tally.lastDocument = document;
            tally.any = true;
            lowest = std::min(lowest, document);
            highest = std::max(highest, document);
        }
    });
    // Without any pair the bounds still hold their extreme starting values; CountCodedDocuments
    // returns before using them.
    CountCodedDocuments(pairs, lowest, highest, tallies.size(),
                        [&](qint32 slot) { ++tallies[slot].documents; });

    const qint32 activatedCodings = d->m_activation.Count(ObjectKind::Codings);
    for (Tally& tally : tallies) {
        const qint32 documentCount = tally.documents;
        RowBuffer row;
        FieldValue share, activatedShare;
        if (!d->m_db.ReadRow(ObjectKind::Codes, tally.code, row, false) ||
            !row.GetFieldValue(CodeFrequencyField::ShareOfCodings, share) ||
            !row.GetFieldValue(CodeFrequencyField::ShareOfActivated, activatedShare))
            continue;
        // Takes the number of codings from the code's own row, not from this pass: 5 codings out
        // of 40 give 12.5 percent. With no codings at all the share is 0 instead of a division by
        // zero.
        const double shareValue = total > 0 ? IntOf(row, CodeField::Codes) * 100.0 / total : 0.0;
        const double activatedValue = activatedCodings > 0 ? tally.activated * 100.0 / activatedCodings : 0.0;
        // Only codes whose figures differ are written and announced, so a recount that changes
        // nothing does not stir the windows.
        const bool changed = IntOf(row, CodeField::ActiveCodes) != tally.activated ||
                             IntOf(row, CodeFrequencyField::DocumentCount) != documentCount ||
                             share.GetReal() != shareValue || activatedShare.GetReal() != activatedValue;
        if (!changed)
            continue;
        SetInt(row, CodeField::ActiveCodes, tally.activated);
        SetInt(row, CodeFrequencyField::DocumentCount, documentCount);
        share.SetReal(shareValue);
        activatedShare.SetReal(activatedValue);
        // Derived values, never stored in the file.
        if (row.WriteBack())
            NotifyChanged(ObjectKind::Codes, tally.code);
    }
}

// ---- Colours ------------------------------------------------------------------

bool CKorDoc::SetItemColor(qint32 topic, qint32 id, qint32 color)
{
    qint32 typeField = 0;
    switch (topic) {
    case ObjectKind::Documents: typeField = DocumentField::Type; break;
    case ObjectKind::Codes: typeField = CodeField::Type; break;
    case ObjectKind::Codings: typeField = CodingField::Type; break;
    default: return false;
    }
    // Brought to the stored form first, as the comparison below is with a stored value.
    color = StoredColorType(color);
    RowBuffer row;
    if (!d->m_db.ReadRow(topic, id, row, false))
        return false;
    // An unchanged colour ends here as success; for a code this means that its codings are not
    // touched either.
    if (IntOf(row, typeField) == color)
        return true;
    // Documents and codings change only their own row. Recolouring a single coding leaves its code
    // as it is.
    if (topic != ObjectKind::Codes) {
        if (!SetInt(row, typeField, color) || !row.Commit(RowBuffer::FieldsOnly))
            return false;
        NotifyChanged(topic, id);
        return true;
    }
    // Asked before the code's row changes, for the same reason as in NewCode.
    const bool newColor = !d->CodeColorInUse(ColorOfType(color));
    QList<qint32> codings;
    d->m_db.FindKeysByParent(ObjectKind::Codings, ObjectKind::Codes, id, codings);
    {
        // The code and its codings change colour together.
        StoreTransaction transaction(&d->m_db);
        if (!transaction.IsActive() || !SetInt(row, typeField, color) || !row.Commit(RowBuffer::FieldsOnly))
            return false;
        for (const qint32 coding : std::as_const(codings)) {
            RowBuffer codingRow;
            // A coding that cannot be read is passed over, but a refused write leaves the code and
            // all its codings uncommitted.
            if (d->m_db.ReadRow(ObjectKind::Codings, coding, codingRow, false) &&
                (!SetInt(codingRow, CodingField::Type, color) || !codingRow.Commit(RowBuffer::FieldsOnly)))
                return false;
        }
        if (!transaction.Commit())
            return false;
    }
    // The filter and the notices wait for the commit, so a refused change shows nowhere.
    if (newColor)
        AddColorFilterCode(ColorOfType(color));
    NotifyChanged(ObjectKind::Codes, id);
    NotifyListChanged(ObjectKind::Codings, codings);
    return true;
}

void CKorDoc::CollectCodeColors(QList<COLORREF>& colors, qint32 color)
{
    // Lists the colours that codes use. If the given one is not among them it goes to the colour
    // filter; it is not appended to colors here.
    ListUsedColors(colors, ObjectKind::Codes);
    const COLORREF given = ColorOfType(StoredColorType(color));
    if (!colors.contains(given))
        AddColorFilterCode(given);
}
