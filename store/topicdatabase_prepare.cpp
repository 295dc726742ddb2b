/*
 * Keeps related rows consistent just before a row is deleted, and notes which objects changed so
 * that the caller can refresh them. PrepareDelete switches on the topic, reads the doomed row,
 * copies the references it needs, then reuses the same buffer to load and adjust the rows they
 * name. Changes run through RowBuffer commits or single field writes, so they belong to the
 * deletion's transaction. File names of deleted documents gather in m_deletedDocumentFiles until
 * TakeDeletedDocumentFiles empties it. A row that cannot be read counts as success, since there is
 * nothing to adjust.
 */
#include "store/topicdatabase.h"

#include "foundation/externalfiles.h"
#include "store/fieldvalue.h"
#include "store/rowbuffer.h"

namespace {

// Keeps the list free of duplicates and in order of first mention, so many codings of one document
// list that document once.
void ListChange(QList<ObjectRef>& changed, qint32 topic, qint32 key)
{
    if (!changed.contains(ObjectRef{topic, key}))
        changed.append({topic, key});
}

/// Adds delta to an integer field of the buffer's row.
void AddToField(RowBuffer& row, qint32 fieldId, qint32 delta)
{
    // The value is a view into the buffer: SetInt alters the buffered row, and nothing reaches the
    // table until the caller commits.
    FieldValue value;
    if (row.GetFieldValue(fieldId, value))
        value.SetInt(value.GetInt() + delta);
}

// Gives 0 for a field the row does not have, which the callers also read as "refers to nothing".
qint32 IntOf(RowBuffer& row, qint32 fieldId)
{
    FieldValue value;
    return row.GetFieldValue(fieldId, value) ? value.GetInt() : 0;
}

}  // namespace

// Bookkeeping before a row goes, by topic: counters of the rows it is
// counted in, owners that point at it, partner rows, and the files of a
// document. Each changed row is committed at once, inside the deletion's
// transaction; a failed commit fails the deletion.
bool TopicDatabase::PrepareDelete(qint32 topic, qint32 key, QList<ObjectRef>& changed,
                                  const QSet<QPair<qint32, qint32>>* deleting)
{
    // A counter of a row that goes in the same deletion is not worth writing.
    const auto going = [deleting](qint32 owner, qint32 ownerKey) {
        // Without a set of doomed rows nothing counts as going, so each related row is updated.
        return deleting && deleting->contains({owner, ownerKey});
    };
    RowBuffer row;
    switch (topic) {
    case ObjectKind::Documents: {
        // Loaded in full, because the text's file reference is looked up through the blob value
        // below.
        if (!ReadRow(topic, key, row, true))
            return true;
        FieldValue value;
        if (row.GetFieldValue(DocumentField::Text, value)) {
            // The external reference takes precedence; without one the name is taken from the blob
            // itself. An empty name means no file to offer.
            const QByteArray* reference = value.GetExternalReference();
            const QString name = StripExternPrefix(reference ? reference : value.GetBlob());
            if (!name.isEmpty())
                m_deletedDocumentFiles.append(name);
        }
        for (qint32 field : {DocumentField::MediaFile, DocumentField::ExtLink1, DocumentField::ExtLink2,
                             DocumentField::ExtLink3}) {
            if (row.GetFieldValue(field, value) && !value.GetText().isEmpty())
                m_deletedDocumentFiles.append(value.GetText());
        }
        return true;
    }
    case ObjectKind::DocumentSetMembers:
    case ObjectKind::CodeSetMembers: {
        if (!ReadRow(topic, key, row, false))
            return true;
        // Members carry no counters to write back: the set and the root of its kind are merely
        // listed as changed.
        const bool documents = topic == ObjectKind::DocumentSetMembers;
        ListChange(changed, documents ? ObjectKind::DocumentSets : ObjectKind::CodeSets,
                   IntOf(row, SetMemberField::SetID));
        ListChange(changed, documents ? ObjectKind::DocumentSetsRoot : ObjectKind::CodeSetsRoot, 0);
        return true;
    }
    case ObjectKind::Codings: {
        if (!ReadRow(topic, key, row, false))
            return true;
        // Both references are copied before Release, because the same buffer then takes the code's
        // row and later the document's.
        const qint32 code = IntOf(row, CodingField::Code);
        const qint32 document = IntOf(row, CodingField::Document);
        row.Release();
        qint32 variable = 0;
        if (code != 0 && ReadRow(ObjectKind::Codes, code, row, false)) {
            // Holds the id of a document field that counts this code's codings, or 0. It is read
            // before the going() test because the document's counter must fall even when the code
            // itself is being deleted.
            variable = IntOf(row, CodeField::Variable);
            if (!going(ObjectKind::Codes, code)) {
                // A code with 5 codings is committed with 4. FieldsOnly leaves its blobs and user
                // variables unwritten.
                AddToField(row, CodeField::Codes, -1);
                ListChange(changed, ObjectKind::Codes, code);
                if (!row.Commit(RowBuffer::FieldsOnly))
                    return false;
                // Code-set members show their code's count, a set the sum.
                QList<qint32> members;
                FindKeysByParent(ObjectKind::CodeSetMembers, ObjectKind::Codes, code, members);
                for (const qint32 member : std::as_const(members)) {
                    ListChange(changed, ObjectKind::CodeSetMembers, member);
                    ListChange(changed, ObjectKind::CodeSets,
                               GetIntValue(ObjectKind::CodeSetMembers, member, SetMemberField::SetID));
                }
                if (!members.isEmpty())
                    ListChange(changed, ObjectKind::CodeSetsRoot, 0);
            }
        }
        // Codings of code 0 are temporary rows that no document counts.
        if (document == 0 || code == 0)
            return true;
        // Skipped when the document goes too. Otherwise a document with 12 codings gets the text
        // "11" written to its counter.
        if (!going(ObjectKind::Documents, document) && ReadRow(ObjectKind::Documents, document, row, false)) {
            ListChange(changed, ObjectKind::Documents, document);
            ListChange(changed, ObjectKind::DocumentGroups, IntOf(row, DocumentField::GroupID));
            // Only the counters are written: a deletion of many codings
            // writes each document once per coding.
            if (!row.SetFieldText(DocumentField::Codes, QString::number(IntOf(row, DocumentField::Codes) - 1)))
                return false;
            FieldValue value;
            // The code's own counter field in the document drops by one as well; a document row
            // without that field is passed over.
            if (variable != 0 && row.GetFieldValue(variable, value) &&
                !row.SetFieldText(variable, QString::number(value.GetInt() - 1)))
                return false;
        }
        // Done even when the document goes in the same deletion, since its sets show totals that
        // change either way.
        QList<qint32> members;
        FindKeysByParent(ObjectKind::DocumentSetMembers, ObjectKind::Documents, document, members);
        for (qint32 member : std::as_const(members)) {
            ListChange(changed, ObjectKind::DocumentSetMembers, member);
            ListChange(changed, ObjectKind::DocumentSets,
                       GetIntValue(ObjectKind::DocumentSetMembers, member, SetMemberField::SetID));
        }
        ListChange(changed, ObjectKind::DocumentsRoot, 0);
        if (!members.isEmpty())
            ListChange(changed, ObjectKind::DocumentSetsRoot, 0);
        ListChange(changed, ObjectKind::CodeSystemRoot, 0);
        return true;
    }
    case ObjectKind::Memos: {
        if (!ReadRow(topic, key, row, false))
            return true;
        // All references are taken out first, as the buffer is about to hold the owner's row.
        const qint32 document = IntOf(row, MemoField::Document);
        const qint32 code = IntOf(row, MemoField::Code);
        const qint32 group = IntOf(row, MemoField::GroupID);
        const qint32 set = IntOf(row, MemoField::SetID);
        const bool wholeDocument = IntOf(row, MemoField::Pos) < 0;
        row.Release();
        if (document != 0) {
            // A document that goes too, or is absent, needs no counter, and the memo has no other
            // owner to look for.
            if (going(ObjectKind::Documents, document) || !ReadRow(ObjectKind::Documents, document, row, false))
                return true;
            // Adding the negated value clears the reference: a MemoID of 7 becomes 7 - 7 = 0. A
            // memo at a position leaves MemoID alone.
            if (wholeDocument)
                AddToField(row, DocumentField::MemoID, -IntOf(row, DocumentField::MemoID));
            AddToField(row, DocumentField::Memos, -1);
            ListChange(changed, ObjectKind::Documents, document);
            return row.Commit(RowBuffer::FieldsOnly);
        }
        // The owner that points at an object memo forgets it.
        const struct {
            qint32 topic;
            qint32 key;
            qint32 memoField;
        } owners[] = {{ObjectKind::Codes, code, CodeField::MemoID},
                      {ObjectKind::DocumentGroups, group, GroupField::MemoID},
                      {ObjectKind::DocumentSets, set, GroupField::MemoID}};
        // The first owner that can be read is updated and ends the search, in the order code,
        // group, set. An owner being deleted ends it as well, with nothing written.
        for (const auto& owner : owners) {
            if (owner.key != 0 && going(owner.topic, owner.key))
                return true;
            if (owner.key == 0 || !ReadRow(owner.topic, owner.key, row, false))
                continue;
            AddToField(row, owner.memoField, -IntOf(row, owner.memoField));
            if (owner.topic == ObjectKind::Codes)
                changed.append({owner.topic, owner.key});
            else
                ListChange(changed, owner.topic, owner.key);
            return row.Commit(RowBuffer::FieldsOnly);
        }
        // Reached when the memo names no owner or none of them could be read.
        ListChange(changed, ObjectKind::DocumentsRoot, 0);
        return true;
    }
    case ObjectKind::Links: {
        // Cut the pair first, so the cascade deletes the partner without
        // coming back to this link.
        if (!ReadRow(topic, key, row, false) || IntOf(row, LinkField::LinkID) == 0)
            return true;
        // If links 4 and 9 name each other, deleting 4 first sets its LinkID to 0. When the
        // cascade then reaches 9, link 4 is no longer among the dependants of 9.
        AddToField(row, LinkField::LinkID, -IntOf(row, LinkField::LinkID));
        return row.Commit(RowBuffer::FieldsOnly);
    }
    // Other topics have no bookkeeping here, so their deletion simply goes on.
    default: return true;
    }
}
