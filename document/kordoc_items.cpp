// What the trees, lists and viewers show of an object (item queries) and
// what they hand back (renames, moves, expansion, a document's content and
// view state); colours, counts, special codes and the time marks of
// transcripts.

#include "document/kordoc.h"
#include "document/kordoc_p.h"

#include "document/colorhsl.h"
#include "document/documentids.h"
#include "document/listnotifyinfo.h"
#include "document/refusededitids.h"
#include "document/memosandlinks.h"
#include "foundation/colorhelpers.h"
#include "foundation/filehelpers.h"
#include "foundation/messageservice.h"
#include "foundation/stringstore.h"
#include "foundation/texthelpers.h"
#include "foundation/waitwindow.h"
#include "platform/rtf/richeditctrlex.h"
#include "platform/rtf/rtfformat.h"
#include "store/fieldvalue.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"

#include <QSet>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <map>

namespace {

/// Fields shared by groups, document sets and code sets.
namespace GroupItem {
constexpr qint32 Index = 1;
constexpr qint32 State = 2;
constexpr qint32 Name = 3;
}  // namespace GroupItem

// All three are field 1, but they are named per kind because field 1 of other kinds is not a
// position.
constexpr qint32 kDocumentIndex = 1;
constexpr qint32 kCodeIndex = 1;
constexpr qint32 kMemberIndex = 1;
constexpr qint32 kMemoType = 6;

/// The field a tree's object keeps its position in; 0 for a kind no tree
/// orders (its field 1 is something else).
qint32 IndexFieldOf(qint32 topic)
{
    // For a kind that answers 0, HandleStoreOrder skips the position and carries on with the rest.
    switch (topic) {
    case ObjectKind::DocumentGroups:
    case ObjectKind::DocumentSets:
    case ObjectKind::CodeSets: return GroupItem::Index;
    case ObjectKind::Documents: return kDocumentIndex;
    case ObjectKind::Codes: return kCodeIndex;
    case ObjectKind::DocumentSetMembers:
    case ObjectKind::CodeSetMembers: return kMemberIndex;
    default: return 0;
    }
}

/// Image numbers of the trees.
namespace Image {
constexpr qint32 DocumentsRoot = 0;
constexpr qint32 SetsRoot = 1;
constexpr qint32 Group = 2;
constexpr qint32 Set = 3;
constexpr qint32 CodeSystemRoot = 12;
constexpr qint32 Code = 13;
constexpr qint32 ActivatedCode = 14;
constexpr qint32 CodeSet = 15;
constexpr qint32 CodeSetMember = 16;
constexpr qint32 ActivatedCodeSetMember = 17;
}  // namespace Image

/// Images of a document by kind, each as (open and active, open, active,
/// neither); documents in the tree and members of sets.
struct DocumentImages {
    qint32 pdf, picture, table, withMedia, plain;
};
// Each value is the first of four images that count down. A PDF in the tree uses 25 when open and
// active, 24 when open, 23 when active and 22 for neither; as a member of a set it uses 37 to 34.
constexpr DocumentImages kDocumentImages{25, 29, 46, 21, 7};
constexpr DocumentImages kMemberImages{37, 41, 50, 33, 11};

/// The views change only the expanded bit: activation and the shown-in-
/// browser bit belong to the document and may have changed meanwhile.
qint32 MergeViewState(qint32 stored, qint32 fromView)
{
    // If the stored state is activated and collapsed and a view sends expanded without activated,
    // the result is activated and expanded.
    return (stored & ~ObjectState::Expanded) | (fromView & ObjectState::Expanded);
}

/// Sets an integer field of a buffered row; true when it changed.
bool SetInt(RowBuffer& row, qint32 fieldId, qint32 value)
{
    // False means either that the field is missing or that it already held the value, so it is no
    // sign of a failed write. Setting the FieldValue changes the buffered row; the file changes
    // only with the row's Commit.
    FieldValue field;
    if (!row.GetFieldValue(fieldId, field) || field.GetInt() == value)
        return false;
    field.SetInt(value);
    return true;
}

// Like SetInt, this answers true only for a real change. The comparison is exact, so a change of
// letter case alone counts as one.
bool SetText(RowBuffer& row, qint32 fieldId, const QString& text)
{
    FieldValue field;
    if (!row.GetFieldValue(fieldId, field) || field.GetText() == text)
        return false;
    field.SetText(text);
    return true;
}

// A missing field reads as 0, which callers cannot tell from a stored 0.
qint32 IntOf(RowBuffer& row, qint32 fieldId)
{
    FieldValue field;
    return row.GetFieldValue(fieldId, field) ? field.GetInt() : 0;
}

}  // namespace

// ---- Colours, special codes, counts ------------------------------------

quint32 CKorDoc::GetItemColor(qint32 kind, qint32 id) const
{
    // Each kind keeps its colour type in a field of its own. Kinds without one answer a plain 0,
    // while a missing row of a known kind gets the colour of type 0.
    qint32 field = 0;
    if (kind == ObjectKind::Documents)
        field = DocumentField::Type;
    else if (kind == ObjectKind::Codes)
        field = CodeField::Type;
    else if (kind == ObjectKind::Codings)
        field = CodingField::Type;
    else
        return 0;
    if (!d->HasRow(kind, id))
        return ColorOfType(0);
    return ColorOfType(d->m_db.GetIntValue(kind, id, field));
}

bool CKorDoc::IsSpecialCode(qint32 code) const
{
    // Code 0 is no code, so it is ruled out before the list is searched.
    return code != 0 && std::find(d->m_specialCodes.cbegin(), d->m_specialCodes.cend(), code) != d->m_specialCodes.cend();
}

// Keys without a row add nothing, so a set that still lists a missing object does not fail. A key
// that is listed twice is counted twice.
qint32 CKorDocPrivate::SumOf(qint32 topic, const QList<qint32>& keys, qint32 fieldId) const
{
    qint32 sum = 0;
    for (const qint32 key : keys)
        sum += HasRow(topic, key) ? m_db.GetIntValue(topic, key, fieldId) : 0;
    return sum;
}

// Here group 0 means all documents, for the count at the root. In IsValidGroup and
// FindOrCreateDocument it means the documents outside any group, so the two uses must not be mixed
// up.
qint32 CKorDocPrivate::CountGroupCodings(qint32 group) const
{
    QList<qint32> documents;
    if (group == 0)
        m_db.GetAllKeys(ObjectKind::Documents, documents);
    else
        m_db.FindKeysByParent(ObjectKind::Documents, ObjectKind::DocumentGroups, group, documents);
    return SumOf(ObjectKind::Documents, documents, DocumentField::Codes);
}

// Goes from the member rows to their objects and sums the objects' counts; set 0 takes the members
// of all sets. The sum is by membership: a document with 10 codings that is in two sets adds 20 to
// the root's count.
qint32 CKorDocPrivate::CountMemberCodings(qint32 memberTopic, qint32 setTopic, qint32 set, qint32 objectTopic,
                                  qint32 countField) const
{
    QList<qint32> members;
    if (set == 0)
        m_db.GetAllKeys(memberTopic, members);
    else
        m_db.FindKeysByParent(memberTopic, setTopic, set, members);
    QList<qint32> objects;
    for (const qint32 member : std::as_const(members))
        objects.append(m_db.GetIntValue(memberTopic, member, SetMemberField::ObjectID));
    return SumOf(objectTopic, objects, countField);
}

qint32 CKorDocPrivate::CountSetCodings(qint32 set) const
{
    return CountMemberCodings(ObjectKind::DocumentSetMembers, ObjectKind::DocumentSets, set, ObjectKind::Documents,
                              DocumentField::Codes);
}

qint32 CKorDocPrivate::CountCodeSetCodings(qint32 codeSet) const
{
    return CountMemberCodings(ObjectKind::CodeSetMembers, ObjectKind::CodeSets, codeSet, ObjectKind::Codes,
                              CodeField::Codes);
}

qint32 CKorDocPrivate::CountSubtreeCodings(qint32 code) const
{
    // The list starts with the code itself, so that its own codings are part of the total.
    QList<qint32> codes{code};
    m_queries.CollectSubcodes(code, codes);
    return SumOf(ObjectKind::Codes, codes, CodeField::Codes);
}

// ---- Item queries -------------------------------------------------------

qint32 CKorDocPrivate::DocumentImage(qint32 document, bool member, bool showActivation, qint32& mediaKind) const
{
    const qint32 state = m_db.GetIntValue(ObjectKind::Documents, document, DocumentField::State);
    const qint32 docType = m_db.GetIntValue(ObjectKind::Documents, document, DocumentField::DocType);
    const bool open = state & ObjectState::ShownInBrowser;
    // Activation affects the image only if the view asked for that variant; otherwise an activated
    // document looks like any other.
    const bool active = showActivation && (state & ObjectState::Activated);
    const bool media = !FieldText(ObjectKind::Documents, document, DocumentField::MediaFile).trimmed().isEmpty();
    const DocumentImages& images = member ? kMemberImages : kDocumentImages;
    // The kind of document picks the first image of a row of four, and the open and active states
    // then pick one of them. An attached media file changes the image only for kinds without a
    // case of their own, so a PDF with media still shows as a PDF. mediaKind is set in every
    // branch.
    qint32 first = images.plain;
    switch (docType) {
    case DocumentKind::Pdf:
        first = images.pdf;
        mediaKind = 2;
        break;
    case DocumentKind::Picture:
        first = images.picture;
        mediaKind = 3;
        break;
    case DocumentKind::Table:
        first = images.table;
        mediaKind = 4;
        break;
    default:
        first = media ? images.withMedia : images.plain;
        mediaKind = media ? 1 : 0;
        break;
    }
    // Each kind's four images run down from open and active to neither.
    return first - (open && active ? 0 : open ? 1 : active ? 2 : 3);
}

// Name and FullName both write info.name. If a view asks for both, the full form wins because it
// comes second.
void CKorDocPrivate::AnswerRowTexts(ListNotifyInfo& info, qint32 topic, qint32 key) const
{
    if (info.mask & ListNotifyMask::Name)
        info.name = m_db.FormatRowDisplay(topic, key, false);
    if (info.mask & ListNotifyMask::FullName)
        info.name = m_db.FormatRowDisplay(topic, key, true);
    if (info.mask & ListNotifyMask::LongText)
        info.longText = m_db.FormatAnnotation(topic, key);
    if (info.mask & ListNotifyMask::SecondText)
        info.secondText = m_db.FormatRowDisplay(topic, key, false);
}

// A view sends topic, id and a mask, and the document fills in the fields the mask asks for. If
// the object no longer exists, the method returns early and handled stays false. Some fields may
// have been written by then, so callers must look at handled before they use the rest.
void CKorDoc::HandleItemQuery(ListNotifyInfo& info)
{
    info.handled = false;
    const quint32 mask = info.mask;
    const qint32 id = info.itemId;
    // These answers are cleared first because some kinds, such as codings, never set them. A
    // reused info would otherwise keep the values of the object asked about before.
    if (mask & (ListNotifyMask::Count | ListNotifyMask::CountSubcodes))
        info.count = 0;
    if (mask & ListNotifyMask::Memo)
        info.memoId = 0;
    if (mask & ListNotifyMask::ColourIndex)
        info.colourIndex = 0;
    // Roots have no row to format, so all their texts come from the string table.
    const auto rootTexts = [&info](int textId) {
        if (info.mask & (ListNotifyMask::Name | ListNotifyMask::FullName))
            info.name = LoadString(textId);
        if (info.mask & ListNotifyMask::LongText)
            info.longText = LoadString(textId);
        if (info.mask & ListNotifyMask::SecondText)
            info.secondText = LoadString(textId);
    };
    // Writes only what the mask asks for. The arguments are worked out before the call, though, so
    // a costly count must be held back by the caller, which is what plainCount is for.
    const auto answer = [&](qint32 image, qint32 state, qint32 count, qint32 memo) {
        if (mask & ListNotifyMask::Image)
            info.image = image;
        if (mask & ListNotifyMask::State)
            info.state = state;
        if (mask & (ListNotifyMask::Count | ListNotifyMask::CountSubcodes))
            info.count = count;
        if (mask & ListNotifyMask::Memo)
            info.memoId = memo;
    };
    // Summing the codings of a group or set reads many rows, so it is done only if Count itself
    // was asked for. With CountSubcodes alone these kinds answer 0.
    const bool plainCount = mask & ListNotifyMask::Count;

    switch (info.topic) {
    case ObjectKind::DocumentsRoot:
        rootTexts(DocumentText::DocumentsRoot);
        answer(Image::DocumentsRoot, 1, plainCount ? d->CountGroupCodings(0) : 0, d->m_memos->ProjectMemo());
        break;
    case ObjectKind::DocumentSetsRoot:
        rootTexts(DocumentText::SetsRoot);
        answer(Image::SetsRoot, 1, plainCount ? d->CountSetCodings(0) : 0, 0);
        break;
    case ObjectKind::CodeSystemRoot:
        rootTexts(DocumentText::CodeSystemRoot);
        // The total is taken from the documents' counters, so it equals the count at the documents
        // root. It is worked out whether or not Count is set.
        answer(Image::CodeSystemRoot, 1, d->CountGroupCodings(0), 0);
        break;
    case ObjectKind::CodeSetsRoot:
        rootTexts(DocumentText::SetsRoot);
        answer(Image::SetsRoot, 1, d->CountCodeSetCodings(0), 0);
        break;
    case ObjectKind::DocumentGroups:
    case ObjectKind::DocumentSets:
    case ObjectKind::CodeSets: {
        if (!d->HasRow(info.topic, id))
            return;
        d->AnswerRowTexts(info, info.topic, id);
        const qint32 memo = d->m_db.GetIntValue(info.topic, id, GroupField::MemoID);
        // The three kinds share this field number, which is why one case can serve them all.
        const qint32 state = d->m_db.GetIntValue(info.topic, id, GroupItem::State);
        if (info.topic == ObjectKind::DocumentGroups)
            answer(Image::Group, state, plainCount ? d->CountGroupCodings(id) : 0, memo);
        else if (info.topic == ObjectKind::DocumentSets)
            answer(Image::Set, state, plainCount ? d->CountSetCodings(id) : 0, memo);
        else
            answer(Image::CodeSet, state, d->CountCodeSetCodings(id), memo);
        if (info.topic == ObjectKind::CodeSets && (mask & ListNotifyMask::Name))
            info.mayRename = true;
        break;
    }
    case ObjectKind::Documents:
    case ObjectKind::DocumentSetMembers: {
        // A member of a set takes its texts from its own row, but image, state, count, memo and
        // colour from the document behind it. Both rows must exist, or the query stays unhandled.
        const bool member = info.topic == ObjectKind::DocumentSetMembers;
        if (!d->HasRow(info.topic, id))
            return;
        const qint32 document = member ? d->m_queries.GetSetMemberDocument(id) : id;
        if (!d->HasRow(ObjectKind::Documents, document))
            return;
        d->AnswerRowTexts(info, info.topic, id);
        qint32 mediaKind = 0;
        const qint32 image = d->DocumentImage(document, member, info.imageVariant, mediaKind);
        // The document kind is a by-product of choosing the image, so it is answered with the
        // Image bit and has none of its own.
        if (mask & ListNotifyMask::Image)
            info.documentKind = mediaKind;
        answer(image, d->m_db.GetIntValue(ObjectKind::Documents, document, DocumentField::State),
               plainCount ? d->SumOf(ObjectKind::Documents, {document}, DocumentField::Codes) : 0,
               d->m_db.GetIntValue(ObjectKind::Documents, document, DocumentField::MemoID));
        if (mask & ListNotifyMask::Colour)
            info.colour = GetItemColor(ObjectKind::Documents, document);
        // Content, view state and type are answered only for the document itself, not for a member
        // of a set. A row that cannot be read there leaves the whole query unhandled.
        if (!member && !d->AnswerDocumentDetails(info, document))
            return;
        break;
    }
    case ObjectKind::Codes: {
        if (!d->HasRow(ObjectKind::Codes, id))
            return;
        d->AnswerRowTexts(info, ObjectKind::Codes, id);
        const qint32 state = d->m_db.GetIntValue(ObjectKind::Codes, id, CodeField::State);
        const bool active = info.imageVariant && (state & ObjectState::Activated);
        // The count starts as the code's own. With 3 codings here and 4 and 5 in two subcodes,
        // CountSubcodes gives 12 while the code is collapsed and 3 once it is expanded. Count
        // always gives 3.
        qint32 count = d->m_db.GetIntValue(ObjectKind::Codes, id, CodeField::Codes);
        // A collapsed code shows what its whole subtree holds.
        if (!plainCount && (mask & ListNotifyMask::CountSubcodes) && !(state & ObjectState::Expanded))
            count = d->CountSubtreeCodings(id);
        answer(active ? Image::ActivatedCode : Image::Code, state, count,
               d->m_db.GetIntValue(ObjectKind::Codes, id, CodeField::MemoID));
        // Special codes are refused here, so mayRename is written in both cases and not only when
        // it is true.
        if (mask & ListNotifyMask::Name)
            info.mayRename = !IsSpecialCode(id);
        if (mask & ListNotifyMask::Colour)
            info.colour = GetItemColor(ObjectKind::Codes, id);
        if (mask & ListNotifyMask::ColourIndex)
            info.colourIndex = d->m_db.GetIntValue(ObjectKind::Codes, id, CodeField::Type);
        break;
    }
    case ObjectKind::CodeSetMembers: {
        if (!d->HasRow(ObjectKind::CodeSetMembers, id))
            return;
        const qint32 code = d->m_db.GetIntValue(ObjectKind::CodeSetMembers, id, SetMemberField::ObjectID);
        if (!d->HasRow(ObjectKind::Codes, code))
            return;
        d->AnswerRowTexts(info, ObjectKind::CodeSetMembers, id);
        const qint32 state = d->m_db.GetIntValue(ObjectKind::Codes, code, CodeField::State);
        const bool active = info.imageVariant && (state & ObjectState::Activated);
        // The state and counts are those of the code behind the member. Subcodes are not added
        // here, as the members of a code set have no tree below them.
        answer(active ? Image::ActivatedCodeSetMember : Image::CodeSetMember, state,
               d->m_db.GetIntValue(ObjectKind::Codes, code, CodeField::Codes),
               d->m_db.GetIntValue(ObjectKind::Codes, code, CodeField::MemoID));
        if (mask & ListNotifyMask::Colour)
            info.colour = GetItemColor(ObjectKind::Codes, code);
        break;
    }
    case ObjectKind::Codings: {
        // Reading the row also proves that it exists; the plain lookup below is only for queries
        // without content or comment. The blob is loaded only if the content is wanted.
        if (mask & (ListNotifyMask::Content | ListNotifyMask::Comment)) {
            RowBuffer row;
            if (!d->m_db.ReadRow(ObjectKind::Codings, id, row, mask & ListNotifyMask::Content))
                return;
            FieldValue value;
            if ((mask & ListNotifyMask::Content) && row.GetFieldValue(CodingField::Text, value))
                info.content = value.GetBlob() ? *value.GetBlob() : QByteArray();
            if ((mask & ListNotifyMask::Comment) && row.GetFieldValue(CodingField::Comment, value))
                info.comment = value.GetText();
        } else if (!d->HasRow(ObjectKind::Codings, id)) {
            return;
        }
        d->AnswerRowTexts(info, ObjectKind::Codings, id);
        // An annotation whose first line is empty is treated as none.
        if (info.longText.startsWith(QLatin1Char('\n')))
            info.longText.clear();
        break;
    }
    case ObjectKind::Memos:
        if (!d->HasRow(ObjectKind::Memos, id))
            return;
        d->AnswerRowTexts(info, ObjectKind::Memos, id);
        if (mask & ListNotifyMask::Image)
            info.image = d->m_db.GetIntValue(ObjectKind::Memos, id, kMemoType);
        break;
    case ObjectKind::Paragraph:
        // A paragraph has no row: its id is the number shown, so 12 gives "§ 12". For 0 no text is
        // written, yet the query counts as handled.
        if ((mask & ListNotifyMask::LongText) && id != 0)
            info.longText = QStringLiteral("§ %1").arg(id);
        break;
    case ObjectKind::DictionaryCategories:
        // Id 0 is the root of the categories and has no row, so it must be answered before the
        // lookup.
        if (id == 0) {
            rootTexts(DocumentText::CategoriesRoot);
            break;
        }
        if (!d->HasRow(ObjectKind::DictionaryCategories, id))
            return;
        d->AnswerRowTexts(info, ObjectKind::DictionaryCategories, id);
        if (mask & ListNotifyMask::Name)
            info.mayRename = true;
        if (mask & ListNotifyMask::Image)
            info.image = d->m_db.GetIntValue(ObjectKind::DictionaryCategories, id, CategoryField::Type);
        if (mask & ListNotifyMask::State)
            info.state = d->m_db.GetIntValue(ObjectKind::DictionaryCategories, id, CategoryField::State);
        break;
    default:
        return;
    }
    info.handled = true;
}

bool CKorDocPrivate::AnswerDocumentDetails(ListNotifyInfo& info, qint32 document)
{
    if (info.mask & ListNotifyMask::DocumentType)
        info.documentType = m_db.GetIntValue(ObjectKind::Documents, document, DocumentField::DocType);
    if (info.mask & ListNotifyMask::View) {
        RowBuffer row;
        if (!m_db.ReadRow(ObjectKind::Documents, document, row, false))
            return false;
        FieldValue zoom;
        if (row.GetFieldValue(DocumentField::ScaleFactor, zoom))
            info.zoom = zoom.GetReal();
        // The view fields are copied as one run that starts at codesWndWidth. The members of
        // viewState and the field numbers from CodesWndWidth on must therefore keep the same order
        // without gaps, and ViewStateCount must match both. ChangeDocumentItem writes them back in
        // the same way.
        qint32* view = &info.viewState.codesWndWidth;
        for (qint32 i = 0; i < DocumentField::ViewStateCount; ++i)
            view[i] = IntOf(row, DocumentField::CodesWndWidth + i);
    }
    if (info.mask & ListNotifyMask::Content) {
        // Each query hands over a copy of its own; the row keeps its blob.
        RowBuffer row;
        FieldValue text;
        if (!m_db.ReadRow(ObjectKind::Documents, document, row, true))
            return false;
        info.content = row.GetFieldValue(DocumentField::Text, text) && text.GetBlob() ? *text.GetBlob() : QByteArray();
    }
    return true;
}

// ---- Item changes -------------------------------------------------------

void CKorDoc::HandleItemChange(ListNotifyInfo& info)
{
    // The two flags say different things. handled means the change was stored; refused means a
    // rename or move the user asked for could not be written. Both false is a change that was not
    // applied and is not reported to the user.
    info.handled = false;
    info.refused = false;
    BeginWait();
    switch (info.topic) {
    case ObjectKind::DocumentGroups:
    case ObjectKind::DocumentSets:
    case ObjectKind::CodeSets:
        info.handled = d->ChangeGroupItem(info);
        break;
    case ObjectKind::Documents:
        info.handled = d->ChangeDocumentItem(info);
        break;
    case ObjectKind::DocumentSetMembers:
    case ObjectKind::CodeSetMembers:
        info.handled = d->ChangeMemberItem(info);
        break;
    case ObjectKind::Codes:
        info.handled = d->ChangeCodeItem(info);
        break;
    case ObjectKind::DictionaryCategories:
        info.handled = d->ChangeCategoryItem(info);
        break;
    default:
        break;
    }
    // Each case above ends with break, not return, so that this call always pairs with BeginWait.
    // It also comes before the message, which would otherwise appear with the wait still on.
    EndWait();
    // Every rename or move the project refused is told here, once; the
    // sender offers what was typed again.
    if (info.refused)
        ShowMessage(d->RefusedChangeText(info), MessageKind::Error);
}

// Stores the order after a drag in a tree, together with the move to another parent if there was
// one. The move goes through HandleItemChange and so keeps the rules for a single move. Then the
// positions are written and the whole is committed; the notices about the order come last.
void CKorDoc::HandleStoreOrder(OrderNotifyInfo& info)
{
    info.result = false;
    info.refused = false;
    BeginWait();
    // The move and the order are one change: both stay, or neither.
    Transaction transaction(*this);
    bool written = transaction.IsActive();
    bool told = false;   // a move that did not happen was told or never asked for
    // An id of 0 means the objects were only reordered under the same parent.
    if (written && info.move.id != 0) {
        ListNotifyInfo move;
        move.topic = info.move.topic;
        move.itemId = info.move.id;
        move.mask = ListNotifyMask::Parent;
        move.newParentTopic = info.move.parentTopic;
        move.newParentId = info.move.parentId;
        HandleItemChange(move);
        written = move.handled;
        told = !written;
    }
    // Only the positions that changed are written.
    std::map<qint32, QList<qint32>> reordered;
    for (const OrderNotifyInfo::Position& position : std::as_const(info.positions)) {
        if (!written)
            break;
        const qint32 field = IndexFieldOf(position.topic);
        // A position is passed over, without failing the order, if its kind has none, its row is
        // gone or it already holds that index. If the last two of ten siblings swap places, only
        // two rows are written.
        if (field == 0 || !d->HasRow(position.topic, position.id)
            || d->m_db.GetIntValue(position.topic, position.id, field) == position.index)
            continue;
        RowBuffer row;
        // SetInt can stand in this chain because the position is known to differ, so false can
        // only mean that the field could not be set. The first failure ends the loop at its next
        // turn.
        written = d->m_db.ReadRow(position.topic, position.id, row, false)
                  && SetInt(row, field, position.index) && row.Commit(RowBuffer::FieldsOnly);
        reordered[position.topic].append(position.id);
    }
    written = written && transaction.Commit();
    // This runs after a successful commit too, and relies on having nothing to undo then. After a
    // failure it takes back the move and the positions before the message is shown.
    transaction.Rollback();
    EndWait();
    if (!written) {
        info.refused = true;
        if (!told)
            ShowMessage(LoadString(RefusedWriteText::OrderNotStored), MessageKind::Error);
        return;
    }
    // An order changes no count, name or image: one notice per kind.
    for (const auto& [topic, ids] : reordered)
        d->m_registry.NotifyReordered(topic, ids);
    info.result = true;
}

// For a document the Name bit decides which text is used: a request with a name is told as a
// rename, even if it also held a move. The name shown is the one the user typed, not the stored
// one.
QString CKorDocPrivate::RefusedChangeText(const ListNotifyInfo& info) const
{
    switch (info.topic) {
    case ObjectKind::Codes: return LoadString(RefusedWriteText::CodeRenamed);
    case ObjectKind::Documents:
        if (!(info.mask & ListNotifyMask::Name))
            return LoadString(RefusedWriteText::DocumentMoved);
        return LoadString(RefusedEditText::DocumentRenamed).arg(info.name.trimmed());
    case ObjectKind::DocumentGroups: return LoadString(RefusedEditText::GroupRenamed).arg(info.name.trimmed());
    case ObjectKind::DocumentSets: return LoadString(RefusedEditText::DocumentSetRenamed).arg(info.name.trimmed());
    case ObjectKind::CodeSets: return LoadString(RefusedEditText::CodeSetRenamed).arg(info.name.trimmed());
    case ObjectKind::DictionaryCategories:
        return LoadString(RefusedEditText::CategoryRenamed).arg(info.name.trimmed());
    default: return LoadString(RefusedEditText::ChangeRefused);
    }
}

bool CKorDocPrivate::ChangeGroupItem(ListNotifyInfo& info)
{
    RowBuffer row;
    if (!m_db.ReadRow(info.topic, info.itemId, row, false))
        return false;
    bool renamed = false;
    if (info.mask & ListNotifyMask::Name) {
        // An empty name would leave an object the user cannot find again.
        const QString name = info.name.trimmed();
        // The row has only been changed in memory, so this return also drops a state or index sent
        // in the same request.
        if (name.isEmpty())
            return false;
        // Typing the same name again leaves this false, so a failed commit is then logged and not
        // shown as a refused rename.
        renamed = SetText(row, GroupItem::Name, name);
    }
    // Only the expanded bit is taken from the view, merged into the state just read from the row.
    if (info.mask & ListNotifyMask::State)
        SetInt(row, GroupItem::State, MergeViewState(IntOf(row, GroupItem::State), info.state));
    if (info.mask & ListNotifyMask::Index)
        SetInt(row, GroupItem::Index, info.index);
    const bool committed = row.Commit(RowBuffer::FieldsOnly);
    info.refused = !committed && renamed;
    if (!committed && !renamed)
        qCWarning(lcRefusedWrites) << "the order or expansion of" << info.topic << info.itemId << "was not stored";
    // The group's documents can also be listed as members of document sets. Those entries are told
    // as well, since they do not hang below the group and its own notice would not reach them.
    if (info.topic == ObjectKind::DocumentGroups) {
        QList<qint32> documents;
        m_db.FindKeysByParent(ObjectKind::Documents, ObjectKind::DocumentGroups, info.itemId, documents);
        for (const qint32 document : std::as_const(documents))
            q->NotifyRelatedChanged(ObjectKind::DocumentSetMembers, ObjectKind::Documents, document);
    }
    return committed;
}

// Applies all parts of the request to one buffered row and writes them with a single commit. A
// return before the transaction leaves the stored document as it was, including the parts that
// were fine. Once the transaction has been tried, the document is announced whether it succeeded
// or not.
bool CKorDocPrivate::ChangeDocumentItem(ListNotifyInfo& info)
{
    const qint32 id = info.itemId;
    RowBuffer row;
    // The blob is loaded only if the content is to be replaced, so a rename or a change of view
    // does not read the whole document.
    if (!m_db.ReadRow(ObjectKind::Documents, id, row, (info.mask & ListNotifyMask::Content) != 0))
        return false;
    if (info.mask & ListNotifyMask::View) {
        FieldValue zoom;
        if (row.GetFieldValue(DocumentField::ScaleFactor, zoom))
            zoom.SetReal(info.zoom);
        const qint32* view = &info.viewState.codesWndWidth;
        for (qint32 i = 0; i < DocumentField::ViewStateCount; ++i)
            SetInt(row, DocumentField::CodesWndWidth + i, view[i]);
    }
    bool renamed = false;
    if (info.mask & ListNotifyMask::Name) {
        const QString name = info.name.trimmed();
        if (name.isEmpty())
            return false;
        renamed = SetText(row, DocumentField::Name, name);
    }
    if (info.mask & ListNotifyMask::State)
        SetInt(row, DocumentField::State, MergeViewState(IntOf(row, DocumentField::State), info.state));
    if (info.mask & ListNotifyMask::Index)
        SetInt(row, kDocumentIndex, info.index);
    // The old group must be read before GroupID is overwritten; it is needed to see whether the
    // document moves and to tell the group it left.
    const qint32 oldGroup = IntOf(row, DocumentField::GroupID);
    bool moved = false;
    // A parent of another kind, or the group the document is already in, is not an error: the move
    // is ignored and the rest of the request is still written.
    if ((info.mask & ListNotifyMask::Parent) && info.newParentTopic == ObjectKind::DocumentGroups
        && info.newParentId != oldGroup) {
        if (!HasRow(ObjectKind::DocumentGroups, info.newParentId))
            return false;
        moved = SetInt(row, DocumentField::GroupID, info.newParentId);
    }
    const bool withContent = info.mask & ListNotifyMask::Content;
    if (withContent) {
        FieldValue text;
        if (!row.GetFieldValue(DocumentField::Text, text) || !text.SetBlob(info.content))
            return false;
        // The row holds the new content now. The sender's copy is emptied, so callers must not
        // read info.content after this.
        info.content.clear();
    }
    // A moved document takes its codings and memos along, or stays where it was.
    CKorDoc::Transaction transaction(*q);
    bool committed = transaction.IsActive() && row.Commit(withContent ? RowBuffer::WithBlobs : RowBuffer::FieldsOnly);
    // Codings and memos store the group of their document in their own rows. They have to follow
    // in the same transaction, or they would still name the old group.
    if (committed && moved)
        committed = SetRelatedGroup(ObjectKind::Codings, CodingField::Group, id, info.newParentId) &&
                    SetRelatedGroup(ObjectKind::Memos, MemoField::GroupID, id, info.newParentId);
    committed = committed && transaction.Commit();
    transaction.Rollback();
    // The panes show the row as it is, moved or not.
    q->NotifyChanged(ObjectKind::Documents, id);
    q->NotifyRelatedChanged(ObjectKind::DocumentSetMembers, ObjectKind::Documents, id);
    if (!committed) {
        // Only a rename or a move is reported to the user. Lost view state, expansion or position
        // goes to the log.
        info.refused = renamed || moved;
        if (!info.refused)
            qCWarning(lcRefusedWrites) << "a change of the document" << id << "was not stored";
        return false;
    }
    if (moved) {
        // Both groups are told, as the one gained and the other lost a document and its codings.
        q->NotifyChanged(ObjectKind::DocumentGroups, info.newParentId);
        q->NotifyChanged(ObjectKind::DocumentGroups, oldGroup);
    }
    return true;
}

// Writes the new group into each coding or memo of one document; topic and groupField choose which
// of the two.
bool CKorDocPrivate::SetRelatedGroup(qint32 topic, qint32 groupField, qint32 document, qint32 group)
{
    QList<qint32> keys;
    m_db.FindKeysByParent(topic, ObjectKind::Documents, document, keys);
    // One transaction: a document's codings and memos never end up split
    // between two groups.
    StoreTransaction transaction(&m_db);
    bool written = transaction.IsActive();
    for (const qint32 key : std::as_const(keys)) {
        RowBuffer row;
        if (!written || !m_db.ReadRow(topic, key, row, false))
            continue;
        // SetInt is false for a row that already names the group, which then needs no write and
        // does not count as a failure.
        if (SetInt(row, groupField, group))
            written = row.Commit(RowBuffer::FieldsOnly);
    }
    written = written && transaction.Commit();
    if (written)
        q->NotifyRelatedChanged(topic, ObjectKind::Documents, document);
    return written;
}

bool CKorDocPrivate::ChangeMemberItem(ListNotifyInfo& info)
{
    // The two kinds of members differ only in the kind of their set. A member can therefore move
    // to another set of its own kind, and a parent of any other kind is ignored.
    const bool codeSet = info.topic == ObjectKind::CodeSetMembers;
    const qint32 setTopic = codeSet ? ObjectKind::CodeSets : ObjectKind::DocumentSets;
    RowBuffer row;
    if (!m_db.ReadRow(info.topic, info.itemId, row, false))
        return false;
    if (info.mask & ListNotifyMask::Index)
        SetInt(row, kMemberIndex, info.index);
    const qint32 oldSet = IntOf(row, SetMemberField::SetID);
    bool moved = false;
    if ((info.mask & ListNotifyMask::Parent) && info.newParentTopic == setTopic && info.newParentId != oldSet) {
        if (!HasRow(setTopic, info.newParentId))
            return false;
        moved = SetInt(row, SetMemberField::SetID, info.newParentId);
    }
    // Only one row is written, so its own commit is enough and no transaction is opened.
    const bool committed = row.Commit(RowBuffer::FieldsOnly);
    if (committed && moved) {
        q->NotifyChanged(setTopic, info.newParentId);
        q->NotifyChanged(setTopic, oldSet);
    }
    return committed;
}

// Looks among the direct children of parent for exactly this name, including letter case. except
// leaves out the code being renamed or moved, which would otherwise block its own name. The answer
// is 0 if the name is free.
qint32 CKorDocPrivate::FindChildCode(qint32 parent, const QString& name, qint32 except) const
{
    QList<qint32> children;
    m_queries.GetChildCodes(parent, children);
    for (const qint32 child : std::as_const(children)) {
        if (child != except && FieldText(ObjectKind::Codes, child, CodeField::Name) == name)
            return child;
    }
    return 0;
}

// Returns the name itself if it is free, else the first free numbered one: with "Theme" and "Theme
// (1)" taken it gives "Theme (2)". A name of 63 units is cut to 59 to make room for " (1)". The
// loop ends because each number gives a different name and a code has only so many children.
QString CKorDocPrivate::FreeChildName(qint32 parent, const QString& name, qint32 except) const
{
    if (!FindChildCode(parent, name, except))
        return name;
    for (int n = 1;; ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        // The base gives way, so that the number always fits the field.
        const QString candidate = CutToUnits(name, FieldDescriptor::kNameUnits - suffix.size()) + suffix;
        if (!FindChildCode(parent, candidate, except))
            return candidate;
    }
}

bool CKorDocPrivate::ChangeCodeItem(ListNotifyInfo& info)
{
    const qint32 id = info.itemId;
    RowBuffer row;
    if (!m_db.ReadRow(ObjectKind::Codes, id, row, false))
        return false;
    FieldValue nameField;
    row.GetFieldValue(CodeField::Name, nameField);
    const QString oldName = nameField.GetText();
    const qint32 oldParent = IntOf(row, CodeField::Parent);
    bool renamed = false;
    bool moved = false;
    bool changed = false;

    if (info.mask & ListNotifyMask::Name) {
        // The name is cut before it is compared. Typing an overlong name again thus equals what
        // was stored the first time and is no change.
        const QString name = CutToUnits(info.name.trimmed(), FieldDescriptor::kNameUnits);
        const bool caseOnly = name.compare(oldName, Qt::CaseInsensitive) == 0;
        // An empty or unchanged name is left out, but unlike a group's empty name it does not end
        // the request: state, position and parent are still applied.
        bool allowed = !name.isEmpty() && name != oldName;
        if (allowed && !caseOnly)
            allowed = FindChildCode(oldParent, name, id) == 0;
        if (allowed)
            renamed = SetText(row, CodeField::Name, name);
    }
    if (info.mask & ListNotifyMask::State)
        changed |= SetInt(row, CodeField::State, MergeViewState(IntOf(row, CodeField::State), info.state));
    if (info.mask & ListNotifyMask::Index)
        changed |= SetInt(row, kCodeIndex, info.index);
    if (info.mask & ListNotifyMask::Parent) {
        // The root of the code system is stored as parent 0. A parent of a kind other than codes
        // or that root leaves validParent false, so its 0 is never written.
        const qint32 parent = info.newParentTopic == ObjectKind::Codes ? info.newParentId : 0;
        const bool validParent = info.newParentTopic == ObjectKind::CodeSystemRoot
            || (info.newParentTopic == ObjectKind::Codes && HasRow(ObjectKind::Codes, parent));
        // A code never moves under itself or one of its own subcodes.
        if (validParent && parent != oldParent && parent != id && !m_queries.IsCodeDescendant(id, parent)) {
            // The name is read from the row again because the rename above may have changed it;
            // oldName would bring the old one back.
            FieldValue current;
            row.GetFieldValue(CodeField::Name, current);
            const QString free = FreeChildName(parent, current.GetText(), id);
            // Under the new parent the name may be taken, and the move then renames the code as
            // well. If it is free, SetText sees no change and renamed keeps its value.
            renamed |= SetText(row, CodeField::Name, free);
            moved = SetInt(row, CodeField::Parent, parent);
        }
    }
    // With nothing to write there is no commit and no notice, and refused stays false.
    if (!renamed && !moved && !changed)
        return false;
    // A long name kept as the alias belongs to the old name: it goes with
    // the rename, or the code keeps both.
    CKorDoc::Transaction transaction(*q);
    bool committed = transaction.IsActive() && row.Commit(RowBuffer::FieldsOnly);
    if (committed && renamed)
        committed = q->DeleteCodeAlias(id);
    committed = committed && transaction.Commit();
    transaction.Rollback();
    // The code is announced even after a rollback, so that a tree which already shows the new name
    // or place goes back to the stored one. Its codings are told only after a rename or move.
    q->NotifyChanged(ObjectKind::Codes, id);
    if (renamed || moved)
        q->NotifyRelatedChanged(ObjectKind::Codings, ObjectKind::Codes, id);
    info.refused = !committed && (renamed || moved);
    return committed;
}

bool CKorDocPrivate::ChangeCategoryItem(ListNotifyInfo& info)
{
    const qint32 id = info.itemId;
    RowBuffer row;
    if (!m_db.ReadRow(ObjectKind::DictionaryCategories, id, row, false))
        return false;
    bool changed = false;
    // The state is taken over whole here, not merged bit by bit as for groups, documents and
    // codes.
    if (info.mask & ListNotifyMask::State)
        changed |= SetInt(row, CategoryField::State, info.state);
    bool renamed = false;
    // A blank or taken name is left out while the rest of the request goes on. The lookup gets no
    // parent, so unlike a code's name this one is not compared among siblings only.
    if ((info.mask & ListNotifyMask::Name) && !info.name.trimmed().isEmpty() && q->FindCategoryByName(info.name) == 0)
        renamed = SetText(row, CategoryField::Name, info.name);
    changed |= renamed;
    const bool move = info.mask & ListNotifyMask::Parent;
    // A category must not go below itself or one of its descendants, or that part of the tree
    // would form a ring cut off from the root.
    if (move && info.newParentId != id && !m_queries.IsCategoryDescendant(id, info.newParentId))
        changed |= SetInt(row, CategoryField::Parent, info.newParentId);
    // A request that asked for a move goes on to the commit and the notice even if the parent
    // stays the same, so that the tree shows the category at its stored place.
    if (!move && !changed)
        return false;
    const bool committed = row.Commit(RowBuffer::FieldsOnly);
    q->NotifyChanged(ObjectKind::DictionaryCategories, id);
    info.refused = !committed && renamed;
    return committed;
}
