// Document groups, documents and document sets: creation with the next
// key, the file written before memory and announcements, the imports'
// lookup by group and document name, and set membership.

#include "document/kordoc.h"
#include "document/kordoc_p.h"

#include "document/documentids.h"
#include "document/rowfields.h"
#include "foundation/externalfiles.h"
#include "foundation/richtexthelpers.h"
#include "foundation/stringstore.h"
#include "foundation/tabledata.h"
#include "foundation/texthelpers.h"
#include "platform/rtf/richeditctrlex.h"
#include "store/fielddescriptor.h"
#include "store/storeids.h"

using namespace rowfields;

namespace {

constexpr qsizetype kNameUnits = FieldDescriptor::kNameUnits;

/// A name as rows store it: trimmed, at most 63 units.
QString RowName(const QString& name)
{
    // Trimming comes before the cut, so that leading blanks use up none of the units: three blanks
    // and 70 letters keep 63 letters, not 60.
    return CutToUnits(name.trimmed(), kNameUnits);
}

/// Names compared as the imports compare them: trimmed and without case.
bool SameName(const QString& a, const QString& b)
{
    // Both sides are cut as well as trimmed. An import's name of 80 units therefore still finds
    // the row that stored only its first 63.
    return RowName(a).compare(RowName(b), Qt::CaseInsensitive) == 0;
}

/// A document's size in rich-edit positions: the text the hidden control
/// shows after loading the RTF.
qint32 MeasureRtf(const QByteArray& rtf)
{
    if (rtf.isEmpty())
        return 0;
    // The hidden control lives for this one measurement only; empty RTF returns earlier and needs
    // none.
    const std::unique_ptr<CRichEditCtrlEx> edit = CreateHiddenRichEdit();
    edit->StreamInRtf(&rtf, false);
    return edit->GetTextLength();
}

}  // namespace

// The key keeps default names apart: if the text is "Group", key 12 gives "Group 12". The name can
// thus only be made once the key is known, inside the fill functions.
QString CKorDocPrivate::DefaultObjectName(int textId, qint32 key)
{
    return QStringLiteral("%1 %2").arg(LoadString(textId), QString::number(key));
}

// Only the row is written here, without a place among its siblings and without an announcement.
// The qualified name is needed: a plain CreateRow would find this member instead of the function
// in rowfields.
qint32 CKorDocPrivate::CreateRow(qint32 topic, const std::function<bool(RowBuffer& row, qint32 key)>& fill, bool withBlobs)
{
    return rowfields::CreateRow(m_db, topic, fill, withBlobs);
}

// Creates a row and its place in one transaction, so neither is stored without the other. The
// callers pass -1 as after to append, or the key of the row to follow. The answer is the new key,
// or 0 on any failure.
qint32 CKorDocPrivate::CreatePlacedRow(qint32 topic, qint32 after,
                                       const std::function<bool(RowBuffer& row, qint32 key)>& fill, bool withBlobs)
{
    StoreTransaction transaction(&m_db);
    if (!transaction.IsActive())
        return 0;
    const qint32 key = CreateRow(topic, fill, withBlobs);
    // The chain stops at the first failure, and leaving without a commit takes the new row back.
    // The key is handed out only once it is committed.
    return key && StorePlace(topic, key, after) && transaction.Commit() ? key : 0;
}

// Nothing is announced here, because the file import calls this inside its own transaction and may
// still roll back. Callers announce the group themselves after their commit. A blank name becomes
// the default name with the key.
qint32 CKorDocPrivate::AddDocumentGroupRow(const QString& name, qint32 after)
{
    return CreatePlacedRow(ObjectKind::DocumentGroups, after, [&](RowBuffer& row, qint32 key) {
        const QString rowName = RowName(name);
        return SetText(row, GroupField::Name,
                       rowName.isEmpty() ? DefaultObjectName(DocumentText::DefaultGroupName, key) : rowName) &&
               SetInt(row, GroupField::State, ObjectState::Expanded);
    });
}

bool CKorDoc::NewDocumentGroup()
{
    const qint32 group = d->AddDocumentGroupRow(QString(), 0);
    if (!group)
        return false;
    // The label is opened for editing only if the announcement was answered with true. The group
    // is stored either way, so the method still succeeds.
    if (d->m_registry.NotifyAdded(ObjectKind::DocumentGroups, group, 0, ObjectKind::DocumentsRoot, 0, true))
        d->m_registry.BeginEditLabel(ObjectKind::DocumentGroups, group);
    return true;
}

qint32 CKorDoc::NewDocumentGroupNamed(const QString& name, qint32 position)
{
    // The same position goes to the file and to the announcement, so that the trees show the group
    // where it will load.
    const qint32 group = d->AddDocumentGroupRow(name, position);
    if (group)
        d->m_registry.NotifyAdded(ObjectKind::DocumentGroups, group, position, ObjectKind::DocumentsRoot, 0, true);
    return group;
}

bool CKorDocPrivate::IsValidGroup(qint32 group) const
{
    // Group 0 has no row of its own and stands for documents outside any group, so it must be let
    // through before the lookup.
    return group == 0 || m_db.HasRow(ObjectKind::DocumentGroups, group);
}

qint32 CKorDocPrivate::IndexAfterLastDocument(qint32 group) const
{
    // Documents load by Index, then key. Behind documents a tree has
    // numbered, a new one must be numbered after the last of them; behind
    // unnumbered ones Index 0 and its greater key put it last already, and
    // the file keeps what it always held.
    QList<qint32> documents;
    m_db.FindKeysByParent(ObjectKind::Documents, ObjectKind::DocumentGroups, group, documents);
    // Documents with Index 1, 2 and 5 give 6. If all of them hold 0, last stays 0 and so does the
    // answer.
    qint32 last = 0;
    for (const qint32 document : std::as_const(documents))
        last = std::max(last, m_db.GetIntValue(ObjectKind::Documents, document, DocumentField::Index));
    return last > 0 ? last + 1 : 0;
}

// Fills the fields that new documents have in common; the callers add kind, content and size in
// the same fill function. It runs while the row is being created, as the default name needs the
// key.
bool CKorDocPrivate::FillNewDocument(RowBuffer& row, qint32 key, qint32 group, const QString& name, int defaultText,
                              const QString& mediaFile)
{
    const QString rowName = RowName(name);
    // These setters answer whether the field could be set, so they can be chained with &&. The
    // functions of the same names in kordoc_items.cpp answer whether the value changed and must
    // not be chained like this.
    return SetText(row, DocumentField::Name, rowName.isEmpty() ? DefaultObjectName(defaultText, key) : rowName) &&
           SetInt(row, DocumentField::GroupID, group) && SetInt(row, DocumentField::State, 0) &&
           SetDate(row, DocumentField::Date, q->Now()) &&
           SetText(row, DocumentField::Author, m_db.GetUserName()) &&
           SetText(row, DocumentField::MediaFile, mediaFile.trimmed());
}

qint32 CKorDoc::NewDocument(qint32 group, const QString& name, const QByteArray& rtf, const QString& mediaFile)
{
    if (!d->IsValidGroup(group))
        return 0;
    // Measuring loads the whole text into a control, so it is done before the transaction opens.
    const qint32 size = MeasureRtf(rtf);
    const qint32 document = d->CreatePlacedRow(
        ObjectKind::Documents, 0,
        [&](RowBuffer& row, qint32 key) {
            return d->FillNewDocument(row, key, group, name, DocumentText::DefaultRichTextName, mediaFile) &&
                   SetInt(row, DocumentField::DocType, DocumentKind::RichText) &&
                   SetBlob(row, DocumentField::Text, rtf) && SetInt(row, DocumentField::Size, size);
        },
        true);
    if (document)
        d->m_registry.NotifyAdded(ObjectKind::Documents, document, 0, ObjectKind::DocumentGroups, group, true);
    return document;
}

// Creates a table document, or without WithTable just a named row with neither kind nor content;
// rows and columns are then ignored. FindOrCreateDocument uses the second form.
qint32 CKorDoc::NewTableDocument(qint32 group, const QString& name, const QString& mediaFile,
                                 NewDocumentOptions options, qint32 rows, qint32 columns)
{
    if (!d->IsValidGroup(group))
        return 0;
    const bool append = options.testFlag(NewDocumentOption::Append);
    const bool createTable = options.testFlag(NewDocumentOption::WithTable);
    QByteArray table;
    if (createTable) {
        // The table is built before any row exists, so a size that is refused returns without
        // touching the file.
        CTableData data;
        if (!data.SetSize(rows, columns) || !data.SaveToBytes(table))
            return 0;
    }
    // Append passes -1 to both the stored place and the announcement below. The two must agree, or
    // the tree would show another order than the one that loads.
    const qint32 document = d->CreatePlacedRow(
        ObjectKind::Documents, append ? -1 : 0,
        [&](RowBuffer& row, qint32 key) {
            return d->FillNewDocument(row, key, group, name, DocumentText::DefaultDocumentName, mediaFile) &&
                   (!createTable || (SetInt(row, DocumentField::DocType, DocumentKind::Table) &&
                                     SetBlob(row, DocumentField::Text, table)));
        },
        createTable);
    if (document)
        d->m_registry.NotifyAdded(ObjectKind::Documents, document, append ? -1 : 0, ObjectKind::DocumentGroups, group,
                                  true);
    return document;
}

qint32 CKorDoc::NewExternalDocument(qint32 group, const QString& name, const QByteArray& content, qint32 kind)
{
    if (!d->IsValidGroup(group))
        return 0;
    // The content may be the document itself or an "EXTERN:" reference to a file. For a reference
    // the Size field is left out, as the length of a path says nothing about the document. For
    // real content the size is capped at INT32_MAX, because the field holds 32 bits.
    const bool reference = !StripExternPrefix(&content).isEmpty();
    const qint32 document = d->CreatePlacedRow(
        ObjectKind::Documents, 0,
        [&](RowBuffer& row, qint32 key) {
            return d->FillNewDocument(row, key, group, name, DocumentText::DefaultRichTextName, QString()) &&
                   SetInt(row, DocumentField::DocType, kind) && SetBlob(row, DocumentField::Text, content) &&
                   (reference || SetInt(row, DocumentField::Size, qint32(qMin<qsizetype>(content.size(), INT32_MAX))));
        },
        true);
    if (document)
        d->m_registry.NotifyAdded(ObjectKind::Documents, document, 0, ObjectKind::DocumentGroups, group, true);
    return document;
}

// The copy goes into the target group, or, if the target is a document, into that document's group
// and directly after it. Other kinds of target are refused before anything is read.
bool CKorDoc::DuplicateDocument(qint32 source, qint32 targetKind, qint32 target)
{
    qint32 group = 0;
    qint32 after = 0;
    if (targetKind == ObjectKind::DocumentGroups) {
        if (!d->IsValidGroup(target))
            return false;
        group = target;
    } else if (targetKind == ObjectKind::Documents) {
        if (!d->m_db.HasRow(ObjectKind::Documents, target))
            return false;
        group = d->m_db.GetIntValue(ObjectKind::Documents, target, DocumentField::GroupID);
        after = target;
    } else {
        return false;
    }
    RowBuffer original;
    if (!d->m_db.ReadRow(ObjectKind::Documents, source, original, false))
        return false;
    const QString name = TextOf(original, DocumentField::Name);
    // Only the name was needed and it is already copied out, so the buffer is given back before
    // the same source is duplicated.
    original.Release();

    StoreTransaction transaction(&d->m_db);
    if (!transaction.IsActive())
        return false;
    RowBuffer row;
    if (!d->m_db.DuplicateRow(ObjectKind::Documents, source, row))
        return false;
    // The new key is part of the copy's name: "Interview" duplicated under key 12 becomes
    // "Interview (12)".
    const qint32 key = row.GetKey();
    const QString copyName = CutToUnits(QStringLiteral("%1 (%2)").arg(name, QString::number(key)), kNameUnits);
    // The copy starts afresh: today's date, no view state, no codings or memos counted and no memo
    // of its own. Left as they were, these fields would describe the original.
    const bool filled = SetText(row, DocumentField::Name, copyName) &&
                        SetDate(row, DocumentField::Date, Now()) && SetInt(row, DocumentField::GroupID, group) &&
                        SetInt(row, DocumentField::State, 0) && SetInt(row, DocumentField::Codes, 0) &&
                        SetInt(row, DocumentField::Memos, 0) && SetInt(row, DocumentField::MemoID, 0);
    if (!filled) {
        row.Release();
        d->m_db.RemoveRow(ObjectKind::Documents, key);
        return false;
    }
    // User variables are written along with the contents, as the copy keeps the values of its
    // source. The announcement follows only when row, place and transaction are all through.
    if (!row.Commit(RowBuffer::WithBlobs | RowBuffer::WithUserVariables) ||
        !d->StorePlace(ObjectKind::Documents, key, after) || !transaction.Commit())
        return false;
    d->m_registry.NotifyAdded(ObjectKind::Documents, key, after, ObjectKind::DocumentGroups, group, true);
    return true;
}

// The answer depends on create. Without it, true means the document was found. With it, true means
// a new one was made, while an existing one answers false but is left loaded in row. Names are
// matched by SameName, and a blank group name means the documents outside any group.
bool CKorDoc::FindOrCreateDocument(const QString& groupName, const QString& documentName, RowBuffer& row, bool create)
{
    qint32 group = 0;
    if (!RowName(groupName).isEmpty()) {
        QList<qint32> groups;
        d->m_db.GetAllKeys(ObjectKind::DocumentGroups, groups);
        const auto found = std::find_if(groups.cbegin(), groups.cend(), [&](qint32 key) {
            return SameName(TextOfKey(d->m_db, ObjectKind::DocumentGroups, key, GroupField::Name), groupName);
        });
        if (found != groups.cend()) {
            group = *found;
        } else {
            if (!create)
                return false;
            group = d->AddDocumentGroupRow(groupName, 0);
            if (!group)
                return false;
            // The group is announced before the document, which needs it as its parent in the
            // tree. The last argument is false here and true in the announcement NewTableDocument
            // makes next.
            d->m_registry.NotifyAdded(ObjectKind::DocumentGroups, group, 0, ObjectKind::DocumentsRoot, 0, false);
        }
    }
    QList<qint32> documents;
    d->m_db.FindKeysByParent(ObjectKind::Documents, ObjectKind::DocumentGroups, group, documents);
    for (const qint32 document : std::as_const(documents)) {
        if (d->m_db.ReadRow(ObjectKind::Documents, document, row, false) &&
            SameName(TextOf(row, DocumentField::Name), documentName))
            return !create;
    }
    // The loop may have left the last document it compared in the buffer; the caller must not take
    // that for a match.
    row.Release();
    if (!create)
        return false;
    const qint32 document = NewTableDocument(group, RowName(documentName), QString(), NewDocumentOption::Append, 0, 0);
    return document && d->m_db.ReadRow(ObjectKind::Documents, document, row, false);
}

// Checks that set and object exist and that the object is not yet a member, then stores the
// membership. It announces nothing, so that NewSetOf can call it in an open transaction. The
// member key is set only after the checks have passed.
bool CKorDocPrivate::AddMemberRow(const SetTopics& topics, qint32 set, qint32 object, qint32 after, qint32& member)
{
    if (!m_db.HasRow(topics.set, set) || !m_db.HasRow(topics.object, object))
        return false;
    QList<qint32> members;
    m_db.FindKeysByParent(topics.member, topics.set, set, members);
    for (const qint32 existing : std::as_const(members)) {
        if (m_db.GetIntValue(topics.member, existing, SetMemberField::ObjectID) == object)
            return false;  // one membership per object
    }
    member = CreatePlacedRow(topics.member, after, [&](RowBuffer& row, qint32) {
        return SetInt(row, SetMemberField::SetID, set) && SetInt(row, SetMemberField::ObjectID, object);
    });
    return member != 0;
}

bool CKorDocPrivate::AddSetMember(const SetTopics& topics, qint32 object, qint32 set, qint32 position)
{
    qint32 member = 0;
    if (!AddMemberRow(topics, set, object, position, member))
        return false;
    // The new member is announced first, then the set and the root, whose counts are summed over
    // the members and would otherwise show the old total.
    m_registry.NotifyAdded(topics.member, member, position, topics.set, set, true);
    q->NotifyChanged(topics.set, set);
    q->NotifyChanged(topics.root, 0);
    return true;
}

// The objects are added in the order of the list, each behind the one before. An object listed
// twice is refused by AddMemberRow, and with it the whole set: {5, 5} stores nothing. An empty
// list makes an empty set.
bool CKorDocPrivate::NewSetOf(const SetTopics& topics, const QString& name, const QList<qint32>& objects)
{
    QList<qint32> members;
    qint32 set = 0;
    {
        // The set and its members stand or fall together.
        StoreTransaction transaction(&m_db);
        if (!transaction.IsActive())
            return false;
        set = CreatePlacedRow(topics.set, 0, [&](RowBuffer& row, qint32 key) {
            const QString rowName = RowName(name);
            return SetText(row, GroupField::Name,
                           rowName.isEmpty() ? DefaultObjectName(DocumentText::DefaultSetName, key) : rowName) &&
                   SetInt(row, GroupField::State, ObjectState::Expanded);
        });
        if (!set)
            return false;
        for (const qint32 object : objects) {
            qint32 member = 0;
            if (!AddMemberRow(topics, set, object, -1, member))
                return false;
            members.append(member);
        }
        if (!transaction.Commit())
            return false;
    }
    // The transaction is closed by now, so views that ask back see committed rows. The set comes
    // before its members, which are told in one notice.
    m_registry.NotifyAdded(topics.set, set, 0, topics.root, 0, true);
    m_registry.NotifyAddedMany(topics.member, QList<quint32>(members.cbegin(), members.cend()), topics.set, set);
    q->NotifyChanged(topics.set, set);
    q->NotifyChanged(topics.root, 0);
    return true;
}

// The order of the values is set, member, object, root. The shared set functions rely on it, so a
// swapped pair would write rows of the wrong kind.
const CKorDocPrivate::SetTopics CKorDocPrivate::kDocumentSetTopics{
    ObjectKind::DocumentSets, ObjectKind::DocumentSetMembers, ObjectKind::Documents, ObjectKind::DocumentSetsRoot};
const CKorDocPrivate::SetTopics CKorDocPrivate::kCodeSetTopics{ObjectKind::CodeSets, ObjectKind::CodeSetMembers,
                                                               ObjectKind::Codes, ObjectKind::CodeSetsRoot};

bool CKorDoc::NewDocumentSet(const QString& name)
{
    return d->NewSetOf(CKorDocPrivate::kDocumentSetTopics, name,
                       d->m_queries.ActivatedRows(ObjectKind::Documents, DocumentField::State));
}

// Group 0 is valid here and collects the documents outside any group. The set gets a default name,
// as none is passed on.
bool CKorDoc::NewDocumentSetFromGroup(qint32 group)
{
    if (!d->IsValidGroup(group))
        return false;
    QList<qint32> documents;
    d->m_db.FindKeysByParent(ObjectKind::Documents, ObjectKind::DocumentGroups, group, documents);
    return d->NewSetOf(CKorDocPrivate::kDocumentSetTopics, QString(), documents);
}

bool CKorDoc::AddDocumentSetMember(qint32 document, qint32 set, qint32 position)
{
    return d->AddSetMember(CKorDocPrivate::kDocumentSetTopics, document, set, position);
}
