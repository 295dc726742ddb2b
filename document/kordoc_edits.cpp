// The document stores what windows edited: a window gathers its edits and
// hands them over; it never opens a transaction of its own.

#include "document/kordoc.h"
#include "document/kordoc_p.h"

#include "document/documentedits.h"
#include "document/documentids.h"
#include "document/objectlistregistry.h"
#include "document/rowfields.h"
#include "document/memosandlinks.h"
#include "document/mediamarks.h"
#include "document/codings.h"
#include "foundation/ids.h"
#include "store/fieldvalue.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"
#include "store/topictable.h"

namespace {

// Puts the new text and its length into the document's row with one commit, so the two can't part.
// The row is read with its blobs and committed with them, because the text is a blob field.
bool StoreDocumentText(TopicDatabase& db, qint32 document, const QByteArray& rtf, qint32 length)
{
    RowBuffer row;
    FieldValue text;
    FieldValue size;
    if (!db.ReadRow(ObjectKind::Documents, document, row, true) || !row.GetFieldValue(DocumentField::Text, text)
        || !text.SetBlob(rtf))
        return false;
    // The length is optional here: a row that yields no size field still gets its text stored,
    // while a missing text field fails the call.
    if (row.GetFieldValue(DocumentField::Size, size))
        size.SetInt(length);
    return row.Commit(RowBuffer::WithBlobs);
}

// Both fields are fetched before either is set, so a memo row that is gone or lacks one of them
// fails without a half-made change. CommitDocumentEdits then rolls back the text as well.
bool StoreMemoPlace(TopicDatabase& db, const DocumentEdits::MemoPlace& memo)
{
    RowBuffer row;
    FieldValue pos;
    FieldValue paragraph;
    if (!db.ReadRow(ObjectKind::Memos, memo.memo, row, false) || !row.GetFieldValue(MemoField::Pos, pos)
        || !row.GetFieldValue(MemoField::Paragraph, paragraph))
        return false;
    pos.SetInt(memo.pos);
    paragraph.SetInt(memo.paragraph);
    return row.Commit(RowBuffer::FieldsOnly);
}

// Moves only the mark's character position in the text; its begin and end fields are not touched.
bool StoreMarkPosition(TopicDatabase& db, const DocumentEdits::TimeMarkEdit& mark)
{
    RowBuffer row;
    FieldValue position;
    if (!db.ReadRow(ObjectKind::MediaMarks, mark.mark, row, false)
        || !row.GetFieldValue(MediaMarkField::StartChar, position))
        return false;
    position.SetInt(mark.position);
    return row.Commit(RowBuffer::FieldsOnly);
}

// Deleting an end of a link takes every link that names it as its partner
// (the cascade through LinkID), wherever that lies: such a link is not
// written, whatever the browser did to it. Every other row must be there.
bool StoreLinkEdits(TopicDatabase& db, ObjectDeletion& deletion, MemosAndLinks& memos,
                    const QList<DocumentEdits::LinkEdit>& links)
{
    // The deleted ids are gathered in a pass of their own, since a link may come in the list
    // before the partner whose deletion takes it along.
    QList<qint32> deleted;
    for (const DocumentEdits::LinkEdit& edit : links)
        if (edit.deleted)
            deleted.append(edit.link.ID);
    QList<DocumentEdits::LinkEdit> updates;
    for (const DocumentEdits::LinkEdit& edit : links) {
        if (edit.deleted)
            continue;
        // The partner is read from the store before the deletion runs, while the row is still
        // there. With link 7 naming 8 as partner and 8 marked deleted, 7 is left out of the
        // updates; a partner of 0 or below never excludes a link.
        const qint32 partner = db.GetIntValue(ObjectKind::Links, edit.link.ID, LinkField::LinkID);
        if (partner <= 0 || !deleted.contains(partner))
            updates.append(edit);
    }
    // One deletion: an end already gone with its partner is passed by.
    if (!deleted.isEmpty() && !deletion.DeleteTopicRows(ObjectKind::Links, deleted))
        return false;
    for (DocumentEdits::LinkEdit& edit : updates)
        if (!memos.UpdateLink(edit.link))
            return false;
    return true;
}

}  // namespace

// Stores one editing session of a document: text first, then codings, memos, links and media
// marks, then the values that depend on them. Each step runs only while ok still holds, so the
// first failure skips the rest and leads to the rollback. The result is true only after the commit
// succeeded.
bool CKorDoc::CommitDocumentEdits(const DocumentEdits& edits)
{
    TopicDatabase& db = d->m_db;
    // The text and every position that moved with it are one change: the
    // codings never point into a text that was not stored, and the windows
    // hear of the deletions and changes only once the whole is stored.
    Transaction transaction(*this);
    bool ok = transaction.IsActive() && StoreDocumentText(db, edits.document, edits.text, edits.length);
    for (qsizetype i = 0; ok && i < edits.codings.size(); ++i) {
        CodingRecord coding = edits.codings[i].coding;
        ok = edits.codings[i].deleted ? DeleteCodings({coding.ID}) : d->m_codings->UpdateCodingSegment(coding, true);
    }
    for (qsizetype i = 0; ok && i < edits.memos.size(); ++i)
        ok = StoreMemoPlace(db, edits.memos[i]);
    ok = ok && StoreLinkEdits(db, d->m_deletion, *d->m_memos, edits.links);
    for (qsizetype i = 0; ok && i < edits.marks.size(); ++i) {
        const DocumentEdits::TimeMarkEdit& mark = edits.marks[i];
        ok = mark.deleted ? DeleteMediaMarkRow(mark.mark) : StoreMarkPosition(db, mark);
    }
    // Comes after the coding loop, so it works on the segments just stored, and is skipped when
    // the text kept its length.
    if (ok && edits.lengthChanged)
        ok = d->m_upgrade.UpdateCodingCoverage(edits.document, edits.length);
    // An edit only moves the codings: the undo records follow them.
    ok = ok && d->m_codings->FollowDocumentEdits(edits);
    // A commit that fails is treated like a failed step: the changes are rolled back and the
    // change notice below is not sent.
    if (!ok || !transaction.Commit()) {
        transaction.Rollback();
        return false;
    }
    d->m_registry.NotifyChange(ObjectKind::Documents, edits.document);
    return true;
}

// Replaces the whole hit list and returns the keys of the rows now in it. A row that can't be
// added ends the filling, yet the hits stored before it stay and are returned. When documents is
// given, ids are appended to what it already holds, without duplicates.
QList<qint32> CKorDoc::ReplaceSearchHits(const QList<SearchHitRow>& rows, bool dictionaryHits,
                                         QList<qint32>* documents)
{
    TopicDatabase& db = d->m_db;
    if (TopicTable* table = db.GetTable(ObjectKind::SearchHits))
        table->ClearRows();
    for (const SearchHitRow& hit : rows) {
        RowBuffer row;
        if (!db.AddRow(ObjectKind::SearchHits, row, -1))
            break;
        using rowfields::SetInt;
        // A hit starts with type 0; MarkSearchHits later sets it to 1.
        SetInt(row, SearchHitField::Type, 0);
        SetInt(row, SearchHitField::Document, hit.document);
        SetInt(row, SearchHitField::Start, hit.start);
        SetInt(row, SearchHitField::End, hit.end);
        SetInt(row, SearchHitField::Page, hit.page);
        SetInt(row, SearchHitField::Paragraph, hit.paragraph);
        if (dictionaryHits)
            SetInt(row, SearchHitField::Category, hit.category);
        rowfields::SetText(row, SearchHitField::Text, hit.text);
        // A document is noted only once a hit of it was really stored: stored hits in documents 5,
        // 5 and 3 add 5 and 3, in that order.
        if (row.Commit(RowBuffer::WithUserVariables) && documents && !documents->contains(hit.document))
            documents->append(hit.document);
    }
    // The category column belongs to the dictionary's hits.
    db.SetFieldState(ObjectKind::SearchHits, SearchHitField::Category,
                     dictionaryHits ? FieldState::BuiltIn : FieldState::BuiltIn | FieldState::Hidden);
    QList<qint32> keys;
    db.GetAllKeys(ObjectKind::SearchHits, keys);
    return keys;
}

// Sets the type of the given hits to 1 and returns those that were stored. A hit that is gone or
// can't be written is passed over and doesn't stop the others, so the result may be shorter than
// the input.
QList<qint32> CKorDoc::MarkSearchHits(const QList<qint32>& hits)
{
    QList<qint32> marked;
    for (const qint32 hit : hits) {
        RowBuffer row;
        if (!d->m_db.ReadRow(ObjectKind::SearchHits, hit, row, false)
            || !rowfields::SetInt(row, SearchHitField::Type, 1) || !row.Commit(RowBuffer::FieldsOnly))
            continue;
        marked.append(hit);
    }
    // The notices wait until the last row is written, so a window that reads the list on the first
    // one finds the marks complete.
    for (const qint32 hit : std::as_const(marked))
        d->m_registry.NotifyChange(ObjectKind::SearchHits, hit);
    return marked;
}

void CKorDoc::SetUserName(const QString& name)
{
    d->m_db.SetUserName(name);
}

// A topic without a table is passed over silently, and no notice is sent from here.
void CKorDoc::ClearListTopic(qint32 topic)
{
    if (TopicTable* table = d->m_db.GetTable(topic))
        table->ClearRows();
}

// Sends no notice itself, unlike DeleteVariableListRow; the result only tells whether the store
// removed the row.
bool CKorDoc::RemoveListRow(qint32 topic, qint32 key)
{
    return d->m_db.RemoveRow(topic, key);
}

bool CKorDoc::SetItemColors(qint32 topic, const QList<qint32>& items, qint32 color)
{
    // Every item takes the colour, or none does.
    Transaction transaction(*this);
    bool stored = transaction.IsActive();
    // The first item that fails ends the loop, and the commit below is then not reached.
    for (qsizetype i = 0; stored && i < items.size(); ++i)
        stored = SetItemColor(topic, items.at(i), color);
    return stored && transaction.Commit();
}

using namespace rowfields;

// Writes only the properties that are set; the others keep their stored values. A property set to
// an empty text still overwrites the old one. No notice is sent from here.
bool CKorDoc::SetDocumentProperties(qint32 document, const DocumentProperties& properties)
{
    RowBuffer row;
    if (!d->m_db.ReadRow(ObjectKind::Documents, document, row, false))
        return false;
    if (properties.state)
        SetInt(row, DocumentField::State, *properties.state);
    // Entry i of the properties' links goes to field i of this array, so that list must not hold
    // more than three entries.
    const qint32 links[] = {DocumentField::ExtLink1, DocumentField::ExtLink2, DocumentField::ExtLink3};
    for (size_t i = 0; i < properties.links.size(); ++i) {
        if (properties.links[i])
            SetText(row, links[i], *properties.links[i]);
    }
    if (properties.mediaFile)
        SetText(row, DocumentField::MediaFile, *properties.mediaFile);
    return row.Commit(RowBuffer::FieldsOnly);
}

// Makes one mark cover the medium from begin to end, but only while the document has at most one.
// With none it adds one, with one it rewrites that row, and with two or more it changes nothing
// and still returns true.
bool CKorDoc::StoreWholeMediaMark(qint32 document, const QString& begin, const QString& end)
{
    QList<qint32> marks;
    d->m_db.FindKeysByParent(ObjectKind::MediaMarks, ObjectKind::Documents, document, marks);
    if (marks.size() > 1)
        return true;
    if (marks.isEmpty()) {
        MediaMarkRecord mark;
        mark.TextID = document;
        mark.Begin = begin;
        mark.End = end;
        return d->m_mediaMarks->Add(document, {mark});
    }
    RowBuffer row;
    if (!d->m_db.ReadRow(ObjectKind::MediaMarks, marks.first(), row, false))
        return false;
    // The existing row keeps its key; state and text position go back to 0, so nothing of the
    // mark's former place remains.
    SetInt(row, MediaMarkField::Document, document);
    SetInt(row, MediaMarkField::State, 0);
    SetInt(row, MediaMarkField::StartChar, 0);
    SetText(row, MediaMarkField::Begin, begin);
    SetText(row, MediaMarkField::End, end);
    return row.Commit(RowBuffer::FieldsOnly);
}

// Takes the wanted state instead of flipping the stored one, so repeating a call leaves the mark
// as it was. Windows are told only after the commit succeeded.
bool CKorDoc::SetWordFrequencyMark(qint32 key, bool marked)
{
    // The mark is the row's first field.
    RowBuffer row;
    if (!d->m_db.ReadRow(ObjectKind::WordFrequencies, key, row, false) || !SetInt(row, 1, marked ? 1 : 0) ||
        !row.Commit(RowBuffer::WithUserVariables))
        return false;
    d->m_registry.NotifyChange(ObjectKind::WordFrequencies, key);
    return true;
}

// Any value other than 0 counts as set: 0 becomes 1, while 1 or 4 becomes 0. Two calls therefore
// turn a 4 into 1, so the field must be a plain flag and not a set of bits.
bool CKorDoc::InvertListFlag(qint32 topic, qint32 key, qint32 field)
{
    RowBuffer row;
    if (!d->m_db.ReadRow(topic, key, row, false) || !SetInt(row, field, IntOf(row, field) == 0 ? 1 : 0) ||
        !row.Commit(RowBuffer::FieldsOnly))
        return false;
    d->m_registry.NotifyChange(topic, key);
    return true;
}
