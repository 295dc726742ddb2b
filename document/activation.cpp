// Activation of documents and codes: the memory-only bit that tells the
// retrieval which documents and codes to read, switched for single objects,
// groups, sets, code sets, by colour, by variables and for everything.

#include "document/activation.h"

#include "document/analysistable.h"
#include "document/colorhsl.h"
#include "document/documentids.h"
#include "document/documentframe.h"
#include "document/objectlistregistry.h"
#include "document/projectqueries.h"
#include "document/rowfields.h"
#include "foundation/ids.h"
#include "foundation/options.h"
#include "foundation/optionsrecord.h"
#include "store/fieldvalue.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"
#include "store/topictable.h"
#include "store/valuecompare.h"

using namespace rowfields;

namespace {

// Any topic other than Documents gets the code field, so callers may pass only Documents or Codes.
qint32 StateFieldOf(qint32 topic)
{
    return topic == ObjectKind::Documents ? qint32(DocumentField::State) : qint32(CodeField::State);
}

/// Whether a value meets one condition; an unknown operator always.
bool MeetsCondition(const FieldView& value, const ActivationCondition& condition)
{
    return MeetsConditionText(value, condition.comparison, condition.value);
}

}  // namespace

Activation::Activation(TopicDatabase& db, ObjectListRegistry& registry, OptionsRecord& settings,
                       const ProgramLists& lists, const ProjectQueries& queries, FollowUp& followUp)
    : m_db(db), m_registry(registry), m_settings(settings), m_lists(lists), m_queries(queries), m_followUp(followUp)
{
}

// Write changes a row silently; a path whose change should be seen calls this after the write has
// succeeded.
void Activation::Announce(qint32 topic, qint32 key)
{
    m_registry.NotifyChange(topic, key);
}

void Activation::AnnounceList(qint32 topic, const QList<qint32>& keys)
{
    for (const qint32 key : keys)
        m_registry.NotifyChange(topic, key);
}

// Reports the rows that hang on an object, not the object itself. A document that belongs to two
// sets has two member rows, and both are reported when its activation changes, since the bit is
// kept only in the document's own row.
void Activation::AnnounceRelated(qint32 topic, qint32 parentTopic, qint32 parentKey)
{
    QList<qint32> keys;
    m_db.FindKeysByParent(topic, parentTopic, parentKey, keys);
    AnnounceList(topic, keys);
}

// ---- Counters ---------------------------------------------------------------------

qint32 Activation::Count(qint32 kind) const
{
    // The codings figure is the size of the retrieval result, not a number of activated rows.
    // Other kinds have no counter and yield 0.
    switch (kind) {
    case ObjectKind::Documents: return m_documents;
    case ObjectKind::Codes: return m_codes;
    case ObjectKind::Codings: return m_codings;
    default: return 0;
    }
}

// Takes both figures over as given, without looking at the rows; the document count stays as it
// is.
void Activation::SetRetrievalCounters(qint32 activatedCodes, qint32 segments)
{
    m_codes = activatedCodes;
    m_codings = segments;
}

// Only the counters go to 0; bits still set in the rows remain, and Recount would find them again.
void Activation::ResetCounters()
{
    m_documents = 0;
    m_codes = 0;
    m_codings = 0;
}

// Derives the counts from the bits in the rows, where Write only moves them by one. Needed after
// bits were changed without Write, as RestoreBits and ClearBits do.
void Activation::Recount(bool documents, bool codes)
{
    if (documents)
        m_documents = qint32(m_queries.ActivatedRows(ObjectKind::Documents, DocumentField::State).size());
    if (codes)
        m_codes = qint32(m_queries.ActivatedRows(ObjectKind::Codes, CodeField::State).size());
}

// ---- Single objects -----------------------------------------------------------

bool Activation::Write(qint32 topic, qint32 key, bool on)
{
    // Switches the bit of one row and keeps the matching counter in step, but neither announces
    // the change nor reruns the retrieval; both are left to the callers.
    RowBuffer row;
    FieldValue state;
    if (!m_db.ReadRow(topic, key, row, false) || !row.GetFieldValue(StateFieldOf(topic), state))
        return false;
    // Only the Activated bit is changed; the other bits of the state field pass through untouched.
    const qint32 before = state.GetInt();
    const qint32 after = on ? before | ObjectState::Activated : before & ~ObjectState::Activated;
    // False covers both a row that already has the wanted bit and a write that failed. Most
    // callers take either as no change, but a caller that must tell them apart has to check the
    // bit first, as ActivateByVariables does.
    if (before == after || !state.SetInt(after) || !row.WriteBack())
        return false;
    qint32& count = topic == ObjectKind::Documents ? m_documents : m_codes;
    // Held at 0 because the counter can be lower than the number of set bits: after ResetCounters,
    // switching off a row that is still activated would otherwise give -1.
    count = qMax(0, count + (on ? 1 : -1));
    // Function 0 may be narrowed to the documents holding a code; a code
    // switched off no longer narrows it.
    if (topic == ObjectKind::Codes && !on && m_settings.documentCode == key)
        m_settings.documentCode = 0;
    return true;
}

// Sets the bits only: counters stay as they are and no window is told, so Recount has to follow
// where the counts matter. Keys whose row cannot be read are skipped.
void Activation::RestoreBits(qint32 topic, const QList<qint32>& keys)
{
    const qint32 stateField = topic == ObjectKind::Documents ? qint32(DocumentField::State) : qint32(CodeField::State);
    for (const qint32 key : keys) {
        RowBuffer row;
        FieldValue state;
        if (m_db.ReadRow(topic, key, row, false) && row.GetFieldValue(stateField, state)) {
            state.SetInt(state.GetInt() | ObjectState::Activated);
            static_cast<void>(row.WriteBack());  // memory only, as activation always is
        }
    }
}

// Like RestoreBits, this bypasses Write, so the counters do not follow and no window is told.
void Activation::ClearBits()
{
    // Activation is memory-only state; a row written whole while activated
    // may have carried the bit into the file.
    for (const qint32 topic : {ObjectKind::Documents, ObjectKind::Codes}) {
        QList<qint32> keys;
        m_db.GetAllKeys(topic, keys);
        for (const qint32 key : std::as_const(keys)) {
            RowBuffer row;
            FieldValue state;
            const qint32 stateField =
                topic == ObjectKind::Documents ? qint32(DocumentField::State) : qint32(CodeField::State);
            // Rows without the bit are passed over, so that only those that carry it are written
            // back.
            if (!m_db.ReadRow(topic, key, row, false) || !row.GetFieldValue(stateField, state) ||
                !(state.GetInt() & ObjectState::Activated))
                continue;
            state.SetInt(state.GetInt() & ~ObjectState::Activated);
            static_cast<void>(row.WriteBack());  // memory only, of a row just read
        }
    }
}

// Announces the document and its set memberships but does not rerun the retrieval, so that
// ToggleAllDocuments can call it for each row and rerun once at the end.
bool Activation::ToggleDocument(qint32 document)
{
    if (!m_queries.HasRow(ObjectKind::Documents, document))
        return false;
    if (!Write(ObjectKind::Documents, document, !m_queries.IsActivated(ObjectKind::Documents, document)))
        return false;
    Announce(ObjectKind::Documents, document);
    AnnounceRelated(ObjectKind::DocumentSetMembers, ObjectKind::Documents, document);
    return true;
}

// Switches this one code without its subcodes and, like ToggleDocument, leaves the rerun to the
// caller.
bool Activation::ToggleCode(qint32 code)
{
    if (!m_queries.HasRow(ObjectKind::Codes, code))
        return false;
    if (!Write(ObjectKind::Codes, code, !IsCodeActivated(code)))
        return false;
    Announce(ObjectKind::Codes, code);
    AnnounceRelated(ObjectKind::CodeSetMembers, ObjectKind::Codes, code);
    return true;
}

void Activation::ToggleAllDocuments()
{
    QList<qint32> documents;
    m_db.GetAllKeys(ObjectKind::Documents, documents);
    for (const qint32 document : std::as_const(documents))
        ToggleDocument(document);
    // Runs once for the whole pass, and even when no document was switched; InvertDocuments, by
    // contrast, reruns only after a change.
    RerunAfterDocumentChange();
}

void Activation::ToggleAllCodes()
{
    QList<qint32> codes;
    m_db.GetAllKeys(ObjectKind::Codes, codes);
    for (const qint32 code : std::as_const(codes))
        ToggleCode(code);
    m_followUp.RerunRetrieval();
}

// Of the options only Rerun counts here. Callers that go through many documents pass None and let
// ActivateEach do one rerun for all of them.
bool Activation::ActivateDocument(qint32 document, bool on, ActivationOptions options)
{
    if (!Write(ObjectKind::Documents, document, on))
        return false;
    Announce(ObjectKind::Documents, document);
    AnnounceRelated(ObjectKind::DocumentSetMembers, ObjectKind::Documents, document);
    if (options.testFlag(ActivationOption::Rerun))
        RerunAfterDocumentChange();
    return true;
}

// A membership has no activation of its own: the document behind it is switched, and with it every
// other membership of that document.
bool Activation::ActivateSetMember(qint32 member, bool on, ActivationOptions options)
{
    return m_queries.HasRow(ObjectKind::DocumentSetMembers, member) &&
           ActivateDocument(m_queries.GetSetMemberDocument(member), on, options);
}

// Starts the walk down the code tree with an empty visited set and reruns the retrieval at most
// once, after the whole branch has been switched.
bool Activation::SetCodeActivation(qint32 code, bool on, ActivationOptions options)
{
    QSet<qint32> visited;
    const bool changed = SetCodeActivationBelow(code, on, options, visited);
    if (changed && options.testFlag(ActivationOption::Rerun))
        m_followUp.RerunRetrieval();
    return changed;
}

// Returns true if any code of the branch changed. A code already in visited ends the descent, so
// parent links that form a ring cannot recurse without end.
bool Activation::SetCodeActivationBelow(qint32 code, bool on, ActivationOptions options, QSet<qint32>& visited)
{
    if (!m_queries.HasRow(ObjectKind::Codes, code) || visited.contains(code))
        return false;
    visited.insert(code);
    const bool byColor = options.testFlag(ActivationOption::ByColor);
    if (byColor) {
        const COLORREF color = ColorOfType(m_db.GetIntValue(ObjectKind::Codes, code, CodeField::Type));
        // The caller's value is overridden here, and again for each subcode by that subcode's own
        // colour. A code whose colour is not in the filter is therefore switched off, even when
        // the caller passed true.
        on = m_lists.codesColorFilter.contains(color);
    }
    bool changed = false;
    // A code that already has the wanted bit does not end the walk; its subcodes may still differ
    // and are visited below.
    if (Write(ObjectKind::Codes, code, on)) {
        changed = true;
        Announce(ObjectKind::Codes, code);
        AnnounceRelated(ObjectKind::CodeSetMembers, ObjectKind::Codes, code);
    }
    // The request alone is not enough: the program option must also allow subcodes to follow. With
    // it off, just the code itself is switched, by colour or not.
    if ((options.testFlag(ActivationOption::WithSubcodes) || byColor) &&
        g_qdaOptions.GetBool(QdaOption::ActivateWithSubcodes)) {
        QList<qint32> children;
        m_queries.GetChildCodes(code, children);
        // The recursive call stands before the || on purpose. The other way round, the first
        // change would short-circuit the rest and leave the remaining subcodes unvisited.
        for (const qint32 child : std::as_const(children))
            changed = SetCodeActivationBelow(child, on, options, visited) || changed;
    }
    return changed;
}

// Takes only Rerun from the caller's options and always asks for the subcodes, so ByColor has no
// effect through a set member.
bool Activation::ActivateCodeSetMember(qint32 member, bool on, ActivationOptions options)
{
    return m_queries.HasRow(ObjectKind::CodeSetMembers, member) &&
           SetCodeActivation(m_queries.GetCodeSetMemberCode(member), on,
                             (options & ActivationOption::Rerun) | ActivationOption::WithSubcodes);
}

// Order is optional. It is filled for every existing document, activated or not, and left
// untouched when the document does not exist, so the caller should initialise it.
bool Activation::IsDocumentActivated(qint32 document, qint32* order) const
{
    const TopicTable* table = m_db.GetTable(ObjectKind::Documents);
    if (!table || !table->HasKey(document))
        return false;
    if (order)
        *order = table->GetIntValue(document, DocumentField::Index);
    return (table->GetIntValue(document, DocumentField::State) & ObjectState::Activated) != 0;
}

bool Activation::IsCodeActivated(qint32 code) const
{
    return m_queries.IsActivated(ObjectKind::Codes, code);
}

// Climbs from the code through its parents until one is activated or the parent is 0. With code 7
// below code 3 and only 3 activated, the loop tests 7, moves to 3 and returns true. The visited
// set ends the climb if the parents form a ring.
bool Activation::IsCodeOrAncestorActivated(qint32 code) const
{
    QSet<qint32> visited;
    while (code != 0 && m_queries.HasRow(ObjectKind::Codes, code) && !visited.contains(code)) {
        if (IsCodeActivated(code))
            return true;
        visited.insert(code);
        code = m_db.GetIntValue(ObjectKind::Codes, code, CodeField::Parent);
    }
    return false;
}

// ---- Many objects ---------------------------------------------------------------

void Activation::RerunAfterDocumentChange()
{
    m_followUp.RerunRetrieval();
    m_followUp.UpdateCodeFrequencies();
}

// The common frame for switching many objects: the callback runs for every key, and one follow-up
// run comes at the end, only if something changed. The callback must not rerun by itself, or the
// retrieval would run once per key. The documents flag chooses whether the code frequencies are
// refreshed too.
bool Activation::ActivateEach(const QList<qint32>& keys, bool documents, const std::function<bool(qint32)>& activate)
{
    bool changed = false;
    // The callback is called before the || is evaluated, so an earlier change does not stop later
    // keys from being switched.
    for (const qint32 key : keys)
        changed = activate(key) || changed;
    if (changed && documents)
        RerunAfterDocumentChange();
    else if (changed)
        m_followUp.RerunRetrieval();
    return changed;
}

bool Activation::ActivateTopCodes(bool on, ActivationOptions options)
{
    QList<qint32> codes;
    // Parent 0 stands for the top level; deeper codes are reached only through the descent in
    // SetCodeActivation.
    m_queries.GetChildCodes(0, codes);
    // Exactly one flag is passed on. ByColor descends without WithSubcodes, and leaving out Rerun
    // keeps the single rerun in ActivateEach.
    const ActivationOptions each =
        options.testFlag(ActivationOption::ByColor) ? ActivationOption::ByColor : ActivationOption::WithSubcodes;
    return ActivateEach(codes, false, [&](qint32 code) { return SetCodeActivation(code, on, each); });
}

// Without ByColor every document is set to the given value. With it that value is ignored:
// documents whose colour is in the filter are switched on, all others off.
bool Activation::ActivateDocumentsByColor(bool on, ActivationOptions options)
{
    QList<qint32> documents;
    m_db.GetAllKeys(ObjectKind::Documents, documents);
    return ActivateEach(documents, true, [&](qint32 document) {
        if (!options.testFlag(ActivationOption::ByColor))
            return ActivateDocument(document, on, ActivationOption::None);
        const COLORREF color = ColorOfType(m_db.GetIntValue(ObjectKind::Documents, document, DocumentField::Type));
        return ActivateDocument(document, m_lists.documentsColorFilter.contains(color), ActivationOption::None);
    });
}

bool Activation::InvertDocuments()
{
    QList<qint32> documents;
    m_db.GetAllKeys(ObjectKind::Documents, documents);
    return ActivateEach(documents, true, [&](qint32 document) {
        return ActivateDocument(document, !m_queries.IsActivated(ObjectKind::Documents, document),
                                ActivationOption::None);
    });
}

bool Activation::InvertCodes()
{
    QList<qint32> codes;
    m_db.GetAllKeys(ObjectKind::Codes, codes);
    // Each code alone: its subcodes are inverted as codes of their own.
    return ActivateEach(codes, false, [&](qint32 code) {
        return SetCodeActivation(code, !m_queries.IsActivated(ObjectKind::Codes, code), ActivationOption::None);
    });
}

bool Activation::ActivateGroupDocuments(qint32 group, bool on)
{
    QList<qint32> documents;
    // Collected before any write, so the list does not depend on the changes made while going
    // through it.
    m_db.FindKeysByParent(ObjectKind::Documents, ObjectKind::DocumentGroups, group, documents);
    return ActivateEach(documents, true, [&](qint32 document) {
        return ActivateDocument(document, on, ActivationOption::None);
    });
}

bool Activation::ActivateSetDocuments(qint32 set, bool on)
{
    QList<qint32> members;
    m_db.FindKeysByParent(ObjectKind::DocumentSetMembers, ObjectKind::DocumentSets, set, members);
    return ActivateEach(members, true,
                        [&](qint32 member) { return ActivateSetMember(member, on, ActivationOption::None); });
}

// A document that belongs to several sets turns up once per membership. The first switches it; for
// the others Write finds the bit already as wanted and reports no change, so the count moves by
// one only.
bool Activation::ActivateAllSetMembers(bool on)
{
    QList<qint32> members;
    m_db.GetAllKeys(ObjectKind::DocumentSetMembers, members);
    return ActivateEach(members, true,
                        [&](qint32 member) { return ActivateSetMember(member, on, ActivationOption::None); });
}

// Set 0 means the members of all code sets. Each member's code is switched together with its
// subcodes where the program option allows it.
bool Activation::ActivateCodeSet(qint32 codeSet, bool on)
{
    QList<qint32> members;
    if (codeSet == 0)
        m_db.GetAllKeys(ObjectKind::CodeSetMembers, members);
    else
        m_db.FindKeysByParent(ObjectKind::CodeSetMembers, ObjectKind::CodeSets, codeSet, members);
    // In key order.
    std::sort(members.begin(), members.end());
    return ActivateEach(members, false,
                        [&](qint32 member) { return ActivateCodeSetMember(member, on, ActivationOption::None); });
}

// Decides for every row of the topic, so rows that fail the conditions are switched off, not left
// as they were. The work goes in three steps: evaluate all rows, write the differences in one
// transaction, then announce and rerun. False means that nothing was changed, whether for lack of
// conditions, of a difference or through a failed write.
bool Activation::ActivateByVariables(const QList<ActivationCondition>& conditions, bool codes)
{
    const qint32 topic = codes ? ObjectKind::Codes : ObjectKind::Documents;
    const TopicTable* table = m_db.GetTable(topic);
    if (conditions.isEmpty() || !table)
        return false;
    // The fields once; a condition on a field the topic lacks is always met.
    QList<std::optional<FieldDescriptor>> fields;
    for (const ActivationCondition& condition : conditions) {
        FieldDescriptor field;
        fields.append(m_db.GetFieldDescriptor(topic, condition.fieldId, field) ? std::optional(field)
                                                                                : std::nullopt);
    }
    // Decisions are gathered first and written later, so no row is changed while ForEachRow is
    // still walking the table.
    QList<std::pair<qint32, bool>> decisions;
    table->ForEachRow([&](qint32 key, const char* row) {
        bool result = true;
        for (qsizetype i = 0; i < conditions.size(); ++i) {
            bool met = true;
            if (fields.at(i))
                met = MeetsCondition(FieldView(*fields.at(i), row + fields.at(i)->Offset),
                                     conditions.at(i));
            // Conditions are joined strictly from left to right, without precedence of "and" over
            // "or". Each link joins its condition to the result so far, nonzero for "and", 0 for
            // "or"; the first link is ignored. Results true, false, true with links 0, 1, 0 give
            // (true and false) or true, which is true.
            result = i == 0 ? met : (conditions.at(i).link != 0 ? result && met : result || met);
        }
        decisions.append({key, result});
    });
    // Every write of the run in one transaction: thousands of rows would
    // otherwise each commit on their own. The windows hear of the changes
    // only once the writes stand.
    QList<qint32> switched;
    {
        StoreTransaction transaction(&m_db);
        if (!transaction.IsActive())
            return false;
        bool failed = false;
        for (const auto& [key, on] : std::as_const(decisions)) {
            // This check must stay before Write, which also returns false for a row that already
            // has the wanted bit; without it such a row would count as a failure and roll back the
            // whole run.
            if (m_queries.IsActivated(topic, key) == on)
                continue;
            if (!Write(topic, key, on)) {
                failed = true;
                break;
            }
            switched.append(key);
        }
        // Commit is tried only when something was switched. A run without differences passes by
        // here and ends as an unchanged result, not as a failure.
        if (failed || (!switched.isEmpty() && !transaction.Commit())) {
            // The rows went back; so must the counts that followed them.
            transaction.Rollback();
            qint32& count = codes ? m_codes : m_documents;
            // Counted afresh from the rows, because the counter has already moved with each
            // successful Write of this run.
            count = qint32(m_queries.ActivatedRows(topic, StateFieldOf(topic)).size());
            return false;
        }
    }
    const qint32 members = codes ? ObjectKind::CodeSetMembers : ObjectKind::DocumentSetMembers;
    for (const qint32 key : std::as_const(switched)) {
        Announce(topic, key);
        AnnounceRelated(members, topic, key);
    }
    const bool changed = !switched.isEmpty();
    if (changed) {
        if (codes)
            m_followUp.RerunRetrieval();
        else
            RerunAfterDocumentChange();
    }
    return changed;
}

// ---- Everything -------------------------------------------------------------------

void Activation::DropRetrievalResult()
{
    // Empties the result without a retrieval run, for callers that know nothing can be found any
    // more.
    m_registry.NotifyDeleted(ObjectKind::Codings, 0);
    m_followUp.ClearSegmentCodings();
    m_codings = 0;
}

// Documents and Codes choose what is switched off. With both, the result is emptied directly;
// otherwise the retrieval reruns, since what is still activated may yield another result. Without
// Notify the rows change without being announced.
void Activation::DeactivateAll(DeactivationOptions options)
{
    const bool notify = options.testFlag(DeactivationOption::Notify);
    const bool documents = options.testFlag(DeactivationOption::Documents);
    const bool codes = options.testFlag(DeactivationOption::Codes);
    if (documents) {
        // Taken before the writes, because the same query finds none of these rows afterwards and
        // the announcements below still need them.
        const QList<qint32> activated = m_queries.ActivatedRows(ObjectKind::Documents, DocumentField::State);
        for (const qint32 document : activated)
            Write(ObjectKind::Documents, document, false);
        m_documents = 0;
        if (notify) {
            AnnounceList(ObjectKind::Documents, activated);
            QList<qint32> members;
            m_db.GetAllKeys(ObjectKind::DocumentSetMembers, members);
            AnnounceList(ObjectKind::DocumentSetMembers, members);
        }
    }
    QList<qint32> clearedCodes;
    if (codes) {
        clearedCodes = m_queries.ActivatedRows(ObjectKind::Codes, CodeField::State);
        // Goes through Write instead of clearing the bits directly, so that the narrowing to
        // documents holding one code is lifted when that code is switched off.
        for (const qint32 code : std::as_const(clearedCodes))
            Write(ObjectKind::Codes, code, false);
        m_codes = 0;
    }
    if (documents && codes) {
        // Nothing is activated, so the result is empty without a run; the
        // windows are told only when they may show something.
        const TopicTable* segments = m_db.GetTable(ObjectKind::RetrievedSegments);
        if (notify || m_codings != 0 || (segments && segments->GetRowCount() > 0))
            DropRetrievalResult();
        // Needed also when the result was not dropped; DropRetrievalResult has otherwise set it
        // already.
        m_codings = 0;
    } else {
        m_followUp.RerunRetrieval();
    }
    if (notify) {
        // Codes are announced only now, after the result has been emptied or rerun. The list is
        // empty when codes were not asked for.
        AnnounceList(ObjectKind::Codes, clearedCodes);
        m_followUp.UpdateCodeFrequencies();
        QList<qint32> members;
        m_db.GetAllKeys(ObjectKind::CodeSetMembers, members);
        AnnounceList(ObjectKind::CodeSetMembers, members);
    }
}

// With no code activated there is nothing to retrieve, so the result is dropped without a run,
// even when no code had been activated before. The keys are kept from before the writes for the
// announcement.
void Activation::DeactivateAllCodes()
{
    const QList<qint32> activated = m_queries.ActivatedRows(ObjectKind::Codes, CodeField::State);
    for (const qint32 code : activated)
        Write(ObjectKind::Codes, code, false);
    m_codes = 0;
    m_codings = 0;
    AnnounceList(ObjectKind::Codes, activated);
    m_followUp.UpdateCodeFrequencies();
    DropRetrievalResult();
}

// Maps an item of the document or code tree to the method that switches it. The id is ignored for
// the root items, which stand for everything below them, and other item types return false.
bool Activation::SetItemActivation(ObjectKind::Kind itemType, qint32 id, bool on, ActivationOptions options)
{
    // Single objects have to ask for the rerun themselves; the group, set and root cases get
    // theirs from ActivateEach. Of the caller's options only WithSubcodes is heeded, and only for
    // a code.
    const ActivationOptions single = ActivationOption::Rerun;
    switch (itemType) {
    case ObjectKind::DocumentsRoot: return ActivateDocumentsByColor(on, ActivationOption::None);
    case ObjectKind::DocumentGroups: return ActivateGroupDocuments(id, on);
    case ObjectKind::DocumentSetsRoot: return ActivateAllSetMembers(on);
    case ObjectKind::DocumentSets: return ActivateSetDocuments(id, on);
    case ObjectKind::Documents: return ActivateDocument(id, on, single);
    case ObjectKind::DocumentSetMembers: return ActivateSetMember(id, on, single);
    case ObjectKind::CodeSystemRoot: return ActivateTopCodes(on, ActivationOption::None);
    case ObjectKind::Codes: return SetCodeActivation(id, on, single | (options & ActivationOption::WithSubcodes));
    case ObjectKind::CodeSetsRoot: return ActivateCodeSet(0, on);
    case ObjectKind::CodeSets: return ActivateCodeSet(id, on);
    case ObjectKind::CodeSetMembers: return ActivateCodeSetMember(id, on, single);
    default: return false;
    }
}

// Gives callers outside this file the same test that ActivateByVariables applies to each row, so a
// value checked alone gets the same verdict.
bool MeetsActivationCondition(const FieldView& value, const ActivationCondition& condition)
{
    return MeetsCondition(value, condition);
}
