// Memos: free memos, the memos of codes, documents, groups, sets and the
// project, memos at places in documents, a document made from a memo, and
// the memos linked to codes. Links between places in documents (two ends
// that name each other, or one end that names a file or address).

#include "document/memosandlinks.h"

#include "document/documentids.h"
#include "document/objectlistregistry.h"
#include "document/projectqueries.h"
#include "document/rowfields.h"
#include "foundation/optionsrecord.h"
#include "foundation/richtexthelpers.h"
#include "foundation/stringstore.h"
#include "platform/rtf/richeditctrlex.h"
#include "store/fieldvalue.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"

#include <QHash>
#include <QLocale>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <memory>

using namespace rowfields;

/// An object that may have a memo: where it keeps the memo's id, and which
/// field of the memo names it back.
struct MemosAndLinks::Owner {
    qint32 topic;
    qint32 memoIdField;  ///< in the object's row
    qint32 ownerField;   ///< in the memo's row
    qint32 source;       ///< MemoSource
};

namespace {

// A negative position tells an object's own memo from one at a place in a document's text;
// IsMemoHeld and GetOwnedMemo both test the sign, so a memo at a place must have a position of 0
// or more.
constexpr qint32 kObjectMemoPosition = -1;
// The fields in a memo's row that can name an owner. GetOwnedMemo clears all four before it writes
// the new owner, so this list must hold each ownerField that FindOwner's table uses.
constexpr qint32 kMemoOwnerFields[] = {MemoField::GroupID, MemoField::Document, MemoField::Code, MemoField::SetID};

/// The first link in store order whose other end is still missing; 0.
qint32 FirstWaitingLink(const TopicDatabase& db)
{
    const TopicTable* links = db.GetTable(ObjectKind::Links);
    // Without the table or the field the pointer is null and the result is 0, which callers take
    // as "no end is waiting".
    const FieldDescriptor* partner = links ? links->Fields().GetById(LinkField::LinkID) : nullptr;
    qint32 found = 0;
    if (partner) {
        links->ForEachRow([&](qint32 key, const char* row) {
            // The walk goes on after a hit, so the test on found is what keeps the first key
            // rather than the last.
            if (found == 0 && IntAt(row, partner->Offset) == 0)
                found = key;
        });
    }
    return found;
}

}  // namespace

MemosAndLinks::MemosAndLinks(TopicDatabase& db, ObjectListRegistry& registry, const OptionsRecord& options,
                             Services services)
    : m_db(db), m_registry(registry), m_options(options), m_services(std::move(services))
{
}

// Null for a topic that is not in the table; GetObjectMemo then answers 0. The pointer leads into
// a static table, so it stays valid after the call.
const MemosAndLinks::Owner* MemosAndLinks::FindOwner(qint32 topic)
{
    // Groups and sets share the field in their own rows but are named back by different fields of
    // the memo, so the two entries can't be merged.
    static const Owner owners[] = {
        {ObjectKind::Codes, CodeField::MemoID, MemoField::Code, MemoSource::Code},
        {ObjectKind::Documents, DocumentField::MemoID, MemoField::Document, MemoSource::Document},
        {ObjectKind::DocumentGroups, GroupField::MemoID, MemoField::GroupID, MemoSource::DocumentGroup},
        {ObjectKind::DocumentSets, GroupField::MemoID, MemoField::SetID, MemoSource::DocumentSet},
    };
    for (const Owner& owner : owners) {
        if (owner.topic == topic)
            return &owner;
    }
    return nullptr;
}

bool MemosAndLinks::HasRow(qint32 topic, qint32 key) const
{
    return m_db.HasRow(topic, key);
}

void MemosAndLinks::NotifyChanged(qint32 topic, qint32 key)
{
    m_registry.NotifyChange(topic, key);
}

// ---- Memos -------------------------------------------------------------------------

qint32 MemosAndLinks::NewMemo(const QString& title, const QString& author, const QDateTime& date,
                              const QByteArray& rtf)
{
    // The row is filled with the defaults first, and then the title, author and date are written
    // over them where the caller gave usable ones. A title of blanks only therefore ends up as the
    // default name with the key.
    const qint32 memo = CreateRow(
        m_db, ObjectKind::Memos,
        [&](RowBuffer& row, qint32 key) {
            const QString name = title.trimmed();
            const QString writer = author.trimmed();
            return FillNewMemo(row, key, rtf) && (name.isEmpty() || SetText(row, MemoField::Title, name)) &&
                   (writer.isEmpty() || SetText(row, MemoField::Author, writer)) &&
                   (!date.isValid() || SetDate(row, MemoField::Date, date)) &&
                   SetInt(row, MemoField::Source, MemoSource::None);
        },
        true);
    // A key of 0 means that the row was not made; nothing is announced then and the caller gets
    // the 0.
    if (memo)
        m_registry.NotifyAdded(ObjectKind::Memos, memo, 0, 0, 0, true);
    return memo;
}

// Writes the defaults that the ways of making a memo here have in common. The key is part of the
// title, so this can only run once the new row has its key. Owner, position and source are left to
// the caller.
bool MemosAndLinks::FillNewMemo(RowBuffer& row, qint32 key, const QByteArray& rtf)
{
    const QString name = QStringLiteral("%1 %2").arg(LoadString(DocumentText::DefaultMemoName), QString::number(key));
    return SetText(row, MemoField::Title, name) && SetText(row, MemoField::Author, m_db.GetUserName()) &&
           SetDate(row, MemoField::Date, m_services.now()) && (rtf.isEmpty() || SetBlob(row, MemoField::Text, rtf));
}

// Changes the number of memos that a document's row keeps. It neither opens a transaction nor
// announces anything: the callers run it inside the transaction that changes the memo, and notify
// after the commit. The count stops at 0, so a delta of -1 on a count of 0 leaves 0.
bool MemosAndLinks::AddToDocumentMemos(qint32 document, qint32 delta)
{
    RowBuffer row;
    return m_db.ReadRow(ObjectKind::Documents, document, row, false) &&
           SetInt(row, DocumentField::Memos, std::max(0, IntOf(row, DocumentField::Memos) + delta)) &&
           row.Commit(RowBuffer::FieldsOnly);
}

// Tells whether something still lays claim to the memo. For objects the claim must hold both ways:
// a memo whose code field is 5 is held only if code 5 exists and its own memo id is this memo. A
// name on one side alone doesn't count, and GetOwnedMemo may then attach the memo elsewhere.
bool MemosAndLinks::IsMemoHeld(qint32 memo) const
{
    if (memo == m_projectMemo)
        return true;
    const qint32 document = m_db.GetIntValue(ObjectKind::Memos, memo, MemoField::Document);
    // A memo at a place is decided by its document alone, because the document's row doesn't name
    // such memos by id.
    if (document != 0 && m_db.GetIntValue(ObjectKind::Memos, memo, MemoField::Pos) >= 0)
        return HasRow(ObjectKind::Documents, document);  // a memo at a place in the text
    for (const qint32 topic :
         {ObjectKind::Codes, ObjectKind::Documents, ObjectKind::DocumentGroups, ObjectKind::DocumentSets}) {
        // FindOwner can't return null here, since the four topics of the loop are the ones in its
        // table. A topic added to the loop needs an entry there too.
        const Owner* owner = FindOwner(topic);
        const qint32 id = m_db.GetIntValue(ObjectKind::Memos, memo, owner->ownerField);
        if (id != 0 && HasRow(topic, id) && m_db.GetIntValue(topic, id, owner->memoIdField) == memo)
            return true;
    }
    return false;
}

qint32 MemosAndLinks::GetObjectMemo(qint32 topic, qint32 id, bool& created, bool create, const QByteArray& rtf)
{
    created = false;
    const Owner* owner = FindOwner(topic);
    return owner ? GetOwnedMemo(*owner, id, created, create, rtf) : 0;
}

// Returns the object's memo after checking that both rows name each other. If they don't, the memo
// is either attached again, when nobody holds it, or forgotten by this object; only after that may
// a new one be made. The result is 0 for an absent object, a failed write, or no memo when create
// is false.
qint32 MemosAndLinks::GetOwnedMemo(const Owner& owner, qint32 id, bool& created, bool create, const QByteArray& rtf)
{
    created = false;
    if (!HasRow(owner.topic, id))
        return 0;
    // A document's memo also carries the document's group. For the other owners this is 0, which
    // keeps attach from overwriting the group field that it has just set for a group's own memo.
    const qint32 group =
        owner.topic == ObjectKind::Documents ? m_db.GetIntValue(ObjectKind::Documents, id, DocumentField::GroupID) : 0;
    // The memo's owner fields as an object memo of this object has them.
    const auto attach = [&](RowBuffer& row) {
        // Clearing comes before setting, because a memo that is attached again may still name its
        // former owner, and two owner fields would then be filled.
        for (const qint32 field : kMemoOwnerFields)
            SetInt(row, field, 0);
        return SetInt(row, owner.ownerField, id) && (group == 0 || SetInt(row, MemoField::GroupID, group)) &&
               SetInt(row, MemoField::Pos, kObjectMemoPosition) && SetInt(row, MemoField::Source, owner.source);
    };
    // Writes the object's side of the pair only. The memo's side is written by attach, and the two
    // must agree for the next lookup to accept the memo.
    const auto setMemoId = [&](qint32 memo) {
        RowBuffer row;
        return m_db.ReadRow(owner.topic, id, row, false) && SetInt(row, owner.memoIdField, memo) &&
               row.Commit(RowBuffer::FieldsOnly);
    };

    const qint32 memo = m_db.GetIntValue(owner.topic, id, owner.memoIdField);
    // An id whose memo row is gone skips this whole block and is treated like no memo: with create
    // set it is replaced by the new key, otherwise it stays in the row.
    if (memo != 0 && HasRow(ObjectKind::Memos, memo)) {
        // The owner field alone isn't enough: a memo at a place in document 3 also names document
        // 3, and only its position of 0 or more shows that it isn't the document's own memo.
        const bool namesOwner = m_db.GetIntValue(ObjectKind::Memos, memo, owner.ownerField) == id &&
                                m_db.GetIntValue(ObjectKind::Memos, memo, MemoField::Pos) < 0;
        if (namesOwner)
            return memo;
        if (!IsMemoHeld(memo)) {
            // A memo nobody else holds is attached to the object again; the
            // documents that counted it before and after keep their counts.
            StoreTransaction transaction(&m_db);
            RowBuffer row;
            if (!transaction.IsActive() || !m_db.ReadRow(ObjectKind::Memos, memo, row, false))
                return 0;
            // Has to be read before attach clears the field, or the document that counted the memo
            // until now would be lost.
            const qint32 before = IntOf(row, MemoField::Document);
            const qint32 after = owner.topic == ObjectKind::Documents ? id : 0;
            // The counts move only if the document changes. A memo that named document 3 and goes
            // to code 8 has before 3 and after 0, so document 3 loses one; if it goes to document
            // 3 itself, before and after are equal and no count is touched. A former document that
            // no longer exists is passed over instead of failing the whole change.
            if (!attach(row) || !row.Commit(RowBuffer::FieldsOnly) ||
                (before != after && before != 0 && HasRow(ObjectKind::Documents, before) &&
                 !AddToDocumentMemos(before, -1)) ||
                (before != after && after != 0 && !AddToDocumentMemos(after, 1)) || !transaction.Commit())
                return 0;
            NotifyChanged(ObjectKind::Memos, memo);
            // The document that gained the memo is the owner, which the next notification covers;
            // only the one that lost it needs its own.
            if (before != after && before != 0 && HasRow(ObjectKind::Documents, before))
                NotifyChanged(ObjectKind::Documents, before);
            NotifyChanged(owner.topic, id);
            return memo;
        }
        // Another object or a place holds it: this object forgets it.
        if (!setMemoId(0))
            return 0;
        // This runs before create is looked at, so even a plain lookup can change the object's row
        // and has to announce it.
        NotifyChanged(owner.topic, id);
    }
    if (!create)
        return 0;

    qint32 key = 0;
    {
        // The memo's row, the id in the object's row and the document's count are written in one
        // transaction, so that no memo is left that its owner doesn't name. The block ends before
        // the notifications, so listeners hear of the memo only after the commit.
        StoreTransaction transaction(&m_db);
        if (!transaction.IsActive())
            return 0;
        key = CreateRow(
            m_db, ObjectKind::Memos,
            [&](RowBuffer& row, qint32 newKey) { return attach(row) && FillNewMemo(row, newKey, rtf); }, true);
        if (!key || !setMemoId(key) || (owner.topic == ObjectKind::Documents && !AddToDocumentMemos(id, 1)) ||
            !transaction.Commit())
            return 0;
    }
    // Set only after the commit; on each failure above the caller sees false together with the 0.
    created = true;
    m_registry.NotifyAdded(ObjectKind::Memos, key, 0, 0, 0, true);
    NotifyChanged(owner.topic, id);
    return key;
}

// A set member has no memo of its own here: the call is passed on to the document that the member
// stands for, so members of different sets that stand for the same document share one memo. An
// absent member, or one that names no document, gives 0.
qint32 MemosAndLinks::GetSetMemberMemo(qint32 member, bool& created, bool create, const QByteArray& rtf)
{
    created = false;
    const qint32 document = HasRow(ObjectKind::DocumentSetMembers, member)
                                ? m_db.GetIntValue(ObjectKind::DocumentSetMembers, member, SetMemberField::ObjectID)
                                : 0;
    if (document == 0)
        return 0;
    const qint32 memo = GetObjectMemo(ObjectKind::Documents, document, created, create, rtf);
    // Sent whatever the result was, so the document is announced as changed even when the memo was
    // already there or none was found.
    NotifyChanged(ObjectKind::Documents, document);
    return memo;
}

qint32 MemosAndLinks::GetProjectMemo(bool& created, bool create, const QByteArray& rtf)
{
    created = false;
    // The remembered id is checked against the store, because the memo may have been deleted
    // since; a stale id then leads to a new memo if create is set, and to 0 if not.
    if (m_projectMemo != 0 && HasRow(ObjectKind::Memos, m_projectMemo))
        return m_projectMemo;
    if (!create)
        return 0;
    qint32 memo = 0;
    {
        // The memo and the key that names it stand or fall together.
        StoreTransaction transaction(&m_db);
        if (!transaction.IsActive())
            return 0;
        memo = CreateRow(
            m_db, ObjectKind::Memos,
            [&](RowBuffer& row, qint32 key) {
                // None of the owner fields is written, so the memo can't be traced to the project
                // through them; IsMemoHeld recognizes it by comparing with m_projectMemo.
                return FillNewMemo(row, key, rtf) && SetInt(row, MemoField::Pos, kObjectMemoPosition) &&
                       SetInt(row, MemoField::Source, MemoSource::Project);
            },
            true);
        if (!memo || !m_services.writeSetting(QString::fromLatin1(SetupKey::ProjectMemo), QString::number(memo)) ||
            !transaction.Commit())
            return 0;
    }
    // Remembered only after the commit, so a failed attempt leaves the former id in place and
    // never one whose row was not kept.
    m_projectMemo = memo;
    created = true;
    m_registry.NotifyAdded(ObjectKind::Memos, memo, 0, 0, 0, true);
    NotifyChanged(ObjectKind::DocumentsRoot, 0);
    return memo;
}

// Makes a new memo on each call, without looking for one at the same place; IsMemoPlaceFree is the
// separate test for that. The document's own memo id is left alone, but its count goes up in the
// same transaction.
qint32 MemosAndLinks::NewDocumentMemo(qint32 document, qint32 page, qint32 position, qint32 paragraph)
{
    if (!HasRow(ObjectKind::Documents, document))
        return 0;
    qint32 memo = 0;
    {
        StoreTransaction transaction(&m_db);
        if (!transaction.IsActive())
            return 0;
        const qint32 group = m_db.GetIntValue(ObjectKind::Documents, document, DocumentField::GroupID);
        memo = CreateRow(m_db, ObjectKind::Memos, [&](RowBuffer& row, qint32 key) {
            return FillNewMemo(row, key, {}) && SetInt(row, MemoField::Page, page) &&
                   SetInt(row, MemoField::Source, MemoSource::DocumentPosition) &&
                   SetInt(row, MemoField::Pos, position) && SetInt(row, MemoField::Paragraph, paragraph) &&
                   SetInt(row, MemoField::Document, document) && SetInt(row, MemoField::GroupID, group);
        });
        if (!memo || !AddToDocumentMemos(document, 1) || !transaction.Commit())
            return 0;
    }
    // Announced with the document as parent, unlike the memos of objects above, which are
    // announced without one.
    m_registry.NotifyAdded(ObjectKind::Memos, memo, 0, ObjectKind::Documents, document, true);
    NotifyChanged(ObjectKind::Documents, document);
    return memo;
}

// Only reads the memo: its row is not changed and gets no tie to the new document. The result is
// whatever the newDocument service returns, or 0 if the memo can't be read.
qint32 MemosAndLinks::NewDocumentFromMemo(qint32 memo)
{
    RowBuffer row;
    if (!m_db.ReadRow(ObjectKind::Memos, memo, row, true))
        return 0;
    const QString title = TextOf(row, MemoField::Title);
    const QString author = TextOf(row, MemoField::Author);
    QString date;
    FieldValue value;
    QDate day;
    QTime time;
    // If the date is missing, invalid or can't be converted, the string stays empty and the
    // heading keeps a blank line in its place.
    if (row.GetFieldValue(MemoField::Date, value) && value.GetDate().IsValid() &&
        DateTimeFromOleDays(value.GetDate().value, day, time))
        date = QLocale().toString(QDateTime(day, time), QLocale::ShortFormat);
    // The same value object is filled again here, which is why the date had to become a string
    // first.
    const QByteArray* text = row.GetFieldValue(MemoField::Text, value) ? value.GetBlob() : nullptr;

    // The heading in bold, then the memo's own rich text.
    const std::unique_ptr<CRichEditCtrlEx> edit = CreateHiddenRichEdit();
    // The title, the author and the date each end in a blank and a paragraph mark, and one more
    // blank paragraph sets the heading off from the memo's text.
    const QString heading = title + QStringLiteral(" \r") + author + QStringLiteral(" \r") + date +
                            QStringLiteral(" \r \r");
    edit->SetText(heading);
    RichEditCharFormat bold;
    bold.mask = kCharMaskFace | kCharMaskSize | kCharMaskBold;
    bold.faceName = QStringLiteral("Verdana");
    bold.height = 200;
    bold.effects = kCharBold;
    // The format is applied while the control holds nothing but the heading. Done after the memo's
    // text had come in, selecting everything would make that text bold as well.
    edit->SetSel(0, edit->GetTextLength());
    edit->SetSelCharFormat2(bold);
    if (text && !text->isEmpty()) {
        // The heading is still selected at this point. Moving the selection to the end, with
        // nothing in it, lets the memo's text follow the heading instead of taking its place.
        edit->SetSel(edit->GetTextLength(), edit->GetTextLength());
        edit->StreamInRtf(text, true);
    }
    QByteArray rtf;
    edit->StreamOutRtf(&rtf, RtfOutOption::WithObjects);
    return m_services.newDocument(title, rtf);
}

QList<qint32> MemosAndLinks::GetMemoCodes(qint32 memo)
{
    return ProjectQueries(m_db).LinkedCodesOf(memo);
}

// Replaces what the list held. The result is true even if no memo is linked to the code, so
// callers must look at the list itself.
bool MemosAndLinks::CollectMemosOfCode(qint32 code, QList<qint32>& ids)
{
    ids = MemosOfCodes({code});
    return true;
}

// Lists each memo once, in the order of the codes given and, within one code, in store order. Say
// memo 11 is linked to code 5 and the later memo 12 to codes 3 and 5: for the codes 3, 5 the
// result is 12, 11, as code 3 brings 12 first and code 5 then adds only 11.
QList<qint32> MemosAndLinks::MemosOfCodes(const QList<qint32>& codes)
{
    const QList<MemoCodeLinks> links = ProjectQueries(m_db).LinkedCodesOfMemos();
    // The places in store order of the memos linked to each code.
    QHash<qint32, QList<qsizetype>> placesOf;
    for (qsizetype at = 0; at < links.size(); ++at)
        for (const qint32 code : links.at(at).codes)
            if (QList<qsizetype>& places = placesOf[code]; places.isEmpty() || places.last() != at)
                places.append(at);
    QList<qint32> ids;
    QSet<qsizetype> listed;
    for (const qint32 code : codes) {
        // The code itself is in the list before collectSubcodes is handed it, and is the only one
        // looked up when the option is off.
        QList<qint32> wanted{code};
        if (m_options.l4)
            m_services.collectSubcodes(code, wanted);
        QList<qsizetype> places;
        for (const qint32 id : std::as_const(wanted))
            places += placesOf.value(id);
        // Each code's places are in ascending order, but several lists joined are not: 0, 4 and 1,
        // 4 give 0, 4, 1, 4. Sorting restores store order and brings equal places together, which
        // std::unique needs to remove them.
        std::sort(places.begin(), places.end());
        places.erase(std::unique(places.begin(), places.end()), places.end());
        // This set spans all the codes of the call, while the step above removes only the repeats
        // within one code and its subcodes.
        for (const qsizetype at : std::as_const(places))
            if (!listed.contains(at)) {
                listed.insert(at);
                ids.append(links.at(at).memo);
            }
    }
    return ids;
}

// A memo counts if at least one of its linked codes still exists. Ids that are 0 or have no row
// are passed over, so a memo linked only to deleted codes is left out.
bool MemosAndLinks::CollectCodeMemos(QList<qint32>& ids)
{
    ids.clear();
    for (const MemoCodeLinks& link : ProjectQueries(m_db).LinkedCodesOfMemos())
        if (std::any_of(link.codes.cbegin(), link.codes.cend(),
                        [this](qint32 id) { return id != 0 && HasRow(ObjectKind::Codes, id); }))
            ids.append(link.memo);
    return true;
}

// A place is taken only if page, position and title all match, so memos with different titles can
// share a position. The test reads the given store, or the project's own if that is null; a
// document without memos gives true.
bool MemosAndLinks::IsMemoPlaceFree(qint32 document, qint32 page, qint32 position, const QString& title,
                                    const TopicDatabase* store) const
{
    const TopicDatabase& db = store ? *store : m_db;
    QList<qint32> memos;
    db.FindKeysByParent(ObjectKind::Memos, ObjectKind::Documents, document, memos);
    return std::none_of(memos.cbegin(), memos.cend(), [&](qint32 memo) {
        return db.GetIntValue(ObjectKind::Memos, memo, MemoField::Page) == page &&
               db.GetIntValue(ObjectKind::Memos, memo, MemoField::Pos) == position &&
               TextOfKey(db, ObjectKind::Memos, memo, MemoField::Title) == title;
    });
}

// Starts from the row as it is now and changes only the parts marked in the edit, so the others go
// back as they were read. An id of 0 or less, or one without a row, is refused even if no part is
// marked.
bool MemosAndLinks::StoreMemo(const MemoEdit& edit)
{
    RowBuffer row;
    if (edit.ID <= 0 || !m_db.ReadRow(ObjectKind::Memos, edit.ID, row, true))
        return false;
    QByteArray codes;
    codes.reserve(edit.Codewords.size() * 4);
    // The codes are stored as one blob of four bytes each, lowest byte first whatever the
    // machine's own order: code 258 becomes 02 01 00 00. An empty list gives an empty blob, which
    // clears the links if CodesPart is set.
    for (const qint32 code : edit.Codewords) {
        char bytes[4];
        qToLittleEndian<qint32>(code, bytes);
        codes.append(bytes, 4);
    }
    // With no known part marked there is nothing to write: the call succeeds without a commit and
    // without a notification.
    if ((edit.Parts & MemoEdit::AllParts) == 0)
        return true;
    const auto has = [&edit](quint32 part) { return (edit.Parts & part) != 0; };
    const bool filled = (!has(MemoEdit::TitlePart) || SetText(row, MemoField::Title, edit.Title)) &&
                        (!has(MemoEdit::AuthorPart) || SetText(row, MemoField::Author, edit.Author)) &&
                        (!has(MemoEdit::TypePart) || SetInt(row, MemoField::Type, edit.Type)) &&
                        (!has(MemoEdit::DatePart) || !edit.Date.isValid() || SetDate(row, MemoField::Date, edit.Date)) &&
                        (!has(MemoEdit::TextPart) || SetBlob(row, MemoField::Text, edit.Text)) &&
                        (!has(MemoEdit::CodesPart) || SetBlob(row, MemoField::Codewords, codes));
    // The row read stays a copy until the one commit succeeds.
    if (!filled || !row.Commit(RowBuffer::WithBlobs))
        return false;
    NotifyChanged(ObjectKind::Memos, edit.ID);
    return true;
}

// ---- Links -------------------------------------------------------------------------

bool MemosAndLinks::AddLink(LinkRecord& record)
{
    if (!HasRow(ObjectKind::Documents, record.TextID))
        return false;
    // Only an end that waits for its partner pairs; one naming a file or
    // address (-1) never does.
    const qint32 partner = record.LinkID == 0 ? FirstWaitingLink(m_db) : 0;
    qint32 key = 0;
    {
        StoreTransaction transaction(&m_db);
        if (!transaction.IsActive())
            return false;
        key = CreateRow(
            m_db, ObjectKind::Links,
            [&](RowBuffer& row, qint32) {
                return SetInt(row, LinkField::Document, record.TextID) &&
                       SetInt(row, LinkField::StartChar, record.StartChar) &&
                       SetInt(row, LinkField::FinishChar, record.FinishChar) &&
                       SetInt(row, LinkField::LinkID, partner ? partner : record.LinkID) &&
                       SetInt(row, LinkField::Page, record.Page) && SetInt(row, LinkField::PosX1, record.PosX1) &&
                       SetInt(row, LinkField::PosX2, record.PosX2) && SetInt(row, LinkField::IsText, record.IsText) &&
                       SetBlob(row, LinkField::Text, record.Text);
            },
            true);
        if (!key)
            return false;
        // The partner can only be completed now that the new key is known. A failure here leaves
        // before the commit, as otherwise the new end would name a partner that still counts as
        // waiting.
        if (partner) {
            RowBuffer row;
            if (!m_db.ReadRow(ObjectKind::Links, partner, row, false) || !SetInt(row, LinkField::LinkID, key) ||
                !row.Commit(RowBuffer::FieldsOnly))
                return false;
        }
        if (!transaction.Commit())
            return false;
    }
    // The caller's record is changed only after the commit: it gets the new key and the partner,
    // and its text is emptied. On failure it is still as it was passed in.
    record.ID = key;
    if (partner)
        record.LinkID = partner;
    record.Text.clear();
    if (partner)
        NotifyChanged(ObjectKind::Links, partner);
    m_registry.NotifyAdded(ObjectKind::Links, key, 0, ObjectKind::Documents, record.TextID, true);
    return true;
}

// Writes the place and the text of a link end. The document, the partner and the IsText value in
// the row are not written, so changes to those in the record have no effect and a pair stays
// joined.
bool MemosAndLinks::UpdateLink(LinkRecord& record)
{
    RowBuffer row;
    // Takes the text out of the caller's record at once, so the record comes back without it even
    // if the update fails.
    const QByteArray text = std::exchange(record.Text, {});
    if (!m_db.ReadRow(ObjectKind::Links, record.ID, row, false))
        return false;
    const bool filled = SetInt(row, LinkField::StartChar, record.StartChar) &&
                        SetInt(row, LinkField::FinishChar, record.FinishChar) &&
                        SetInt(row, LinkField::Page, record.Page) && SetInt(row, LinkField::PosX1, record.PosX1) &&
                        SetInt(row, LinkField::PosX2, record.PosX2) && SetBlob(row, LinkField::Text, text);
    if (!filled || !row.Commit(RowBuffer::WithBlobs))
        return false;
    NotifyChanged(ObjectKind::Links, record.ID);
    return true;
}

// True means that the next AddLink with a LinkID of 0 completes a pair instead of starting one.
bool MemosAndLinks::HasWaitingLink() const
{
    return FirstWaitingLink(m_db) != 0;
}

// Deletes the end that AddLink would pair next, not simply the first link in the store; joined
// ends and those that name a file or address are passed over. False if none waits or the service
// fails.
bool MemosAndLinks::DeleteFirstLink()
{
    const qint32 waiting = FirstWaitingLink(m_db);
    return waiting != 0 && m_services.deleteLink(waiting);
}

// A place is taken only if page, both characters and both x positions equal those of one link of
// the document; the same characters on another page are free. Text and partner play no part, and a
// null store means the project's own.
bool MemosAndLinks::IsLinkPlaceFree(qint32 document, qint32 page, qint32 start, qint32 finish, qint32 x1, qint32 x2,
                                    const TopicDatabase* store) const
{
    const TopicDatabase& db = store ? *store : m_db;
    QList<qint32> links;
    db.FindKeysByParent(ObjectKind::Links, ObjectKind::Documents, document, links);
    return std::none_of(links.cbegin(), links.cend(), [&](qint32 link) {
        const auto at = [&](qint32 field) { return db.GetIntValue(ObjectKind::Links, link, field); };
        return at(LinkField::Page) == page && at(LinkField::StartChar) == start && at(LinkField::FinishChar) == finish &&
               at(LinkField::PosX1) == x1 && at(LinkField::PosX2) == x2;
    });
}
