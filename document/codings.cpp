// Codings as the user makes them: adding one with its overlap rules and
// counters, merging, batches, copying, moving and pasting. The coding
// actions and their undo are in codingundo.cpp.

#include "document/codings.h"

#include "document/codingtext.h"
#include "document/documentframe.h"
#include "document/documentids.h"
#include "document/kordoc.h"
#include "document/kordoc_p.h"
#include "document/objectlistregistry.h"
#include "document/rowfields.h"
#include "foundation/messageservice.h"
#include "foundation/optionsrecord.h"
#include "foundation/sharedtexts.h"
#include "foundation/stringstore.h"
#include "foundation/texthelpers.h"
#include "foundation/waitwindow.h"
#include "platform/rtf/richeditctrlex.h"
#include "store/fielddescriptor.h"
#include "store/fieldvalue.h"
#include "store/projectdataengine.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"

#include <QScopeGuard>
#include <QScopedValueRollback>

#include <algorithm>
#include <set>
#include <tuple>

using namespace rowfields;

namespace {

constexpr qint32 kMaxWeight = 100;
// The codings the code had hold what went into them: they widened, never shrank.
constexpr int kCodingsMadeJoinedText = 219931;    // "%1 codings made, %2 merged into existing ones ..."
constexpr int kCodingsMovedText = 219932;         // "%1 coded segments moved: %2 as new codings, %3 merged ..."
constexpr int kCodingsMergedText = 219933;        // "..., %3 existing ones merged into others"
constexpr int kCodingsMovedMergedText = 219934;   // "%1 coded segments moved: ..., %4 existing ones merged ..."
constexpr int kCommentsCutText = 219950;          // "%1 joined comments were longer than ... cut:\n%3"
constexpr int kCommentCutText = 219953;           // "%1 joined comment was longer than ... cut:\n%3"
constexpr int kMoreLinesText = 219954;            // "and %1 more"
constexpr int kCodingPlaceText = 219955;          // "%1: %2, paragraph %3, \"%4\""
constexpr int kJoinCutsQuestion = 219956;         // "Coding the selection joins codings ...:\n%2\n..."
constexpr int kJoinCutLine = 219957;              // "%1: %2 characters of the joined comment would be cut"
constexpr int kJoinCutOneLine = 219958;           // "%1: 1 character of the joined comment would be cut"
constexpr qsizetype kMaxCutCommentLines = 8;
constexpr qsizetype kPlaceWords = 40;  // characters of a coding's text that name it
constexpr qint32 kTextRangeOnPage = 2;  // IsText of a text range on a PDF page
/// Union, and the coding met keeps its weight, comment, author, date and
/// colour: segments a command hands to a code. Never a stored setting.
constexpr OverlapMode kWiden = OverlapMode(4);

using Extent = CodingExtent;

/// Offsets of the fields the overlap test reads in packed coding rows.
struct CodingOffsets {
    explicit CodingOffsets(const TopicTable& table)
    {
        const auto offset = [&table](qint32 field) {
            const FieldDescriptor* descriptor = table.Fields().GetById(field);
            return descriptor ? descriptor->Offset : -1;
        };
        code = offset(CodingField::Code);
        page = offset(CodingField::Page);
        start = offset(CodingField::StartChar);
        finish = offset(CodingField::FinishChar);
        startPara = offset(CodingField::StartPara);
        finishPara = offset(CodingField::FinishPara);
        x1 = offset(CodingField::PosX1);
        x2 = offset(CodingField::PosX2);
    }
    bool IsComplete() const
    {
        return std::min({code, page, start, finish, startPara, finishPara, x1, x2}) >= 0;
    }

    qint32 code, page, start, finish, startPara, finishPara, x1, x2;
};

/// The record's field values that are integers, as a coding row holds them.
void SetInts(RowBuffer& row, std::initializer_list<std::pair<qint32, qint32>> values)
{
    for (const auto& [field, value] : values)
        SetInt(row, field, value);
}

/// How an added extent meets a stored one of its code on its page.
enum class Meeting { None, Equal, Conflict };

Meeting MeetingOf(const Extent& added, const Extent& stored, bool range)
{
    if (range && stored.x1 != added.x1)
        return Meeting::None;
    if (added.start == stored.start && added.finish == stored.finish &&
        (range || (added.x1 == stored.x1 && added.x2 == stored.x2)))
        return Meeting::Equal;
    return CodingExtentsConflict(added, stored, range) ? Meeting::Conflict : Meeting::None;
}

}  // namespace

bool CodingExtentsConflict(const CodingExtent& added, const CodingExtent& stored, bool range)
{
    const bool addedInside = stored.start <= added.start && added.finish <= stored.finish;
    const bool storedInside = added.start <= stored.start && stored.finish <= added.finish;
    if (range)
        return addedInside || storedInside || (added.start < stored.finish && stored.start < added.finish);
    const bool xInside = stored.x1 <= added.x1 && added.x2 <= stored.x2;
    const bool xHolds = added.x1 <= stored.x1 && stored.x2 <= added.x2;
    if ((addedInside && xInside) || (storedInside && xHolds))
        return true;
    return added.start < stored.finish && stored.start < added.finish && added.x1 <= stored.x2 &&
           stored.x1 <= added.x2;
}

QString JoinComments(const QString& own, const QString& added)
{
    if (added.isEmpty() || own.contains(added))
        return own;
    return own.isEmpty() ? added : own + QStringLiteral("\n\n") + added;
}

QString CommentAsStored(const QString& comment)
{
    return CutToUnits(comment, kCodingCommentUnits);
}

namespace {

QString CountsText(const CodingTally& tally, bool moved)
{
    // Codings the code had that went say so: without them the numbers
    // would not add up to what the code gained.
    if (moved && tally.merged > 0)
        return LoadString(kCodingsMovedMergedText)
            .arg(tally.made + tally.joined)
            .arg(tally.made)
            .arg(tally.joined)
            .arg(tally.merged);
    if (moved)
        return LoadString(kCodingsMovedText).arg(tally.made + tally.joined).arg(tally.made).arg(tally.joined);
    if (tally.merged > 0)
        return LoadString(kCodingsMergedText).arg(tally.made).arg(tally.joined).arg(tally.merged);
    if (tally.joined == 0)
        return LoadString(SharedText::CodingsMade).arg(tally.made);
    return LoadString(kCodingsMadeJoinedText).arg(tally.made).arg(tally.joined);
}

/// The first lines, and how many more there are: the count stays exact.
QString FirstLines(const QStringList& lines)
{
    QStringList shown = lines.mid(0, kMaxCutCommentLines);
    if (lines.size() > kMaxCutCommentLines)
        shown.append(LoadString(kMoreLinesText).arg(lines.size() - kMaxCutCommentLines));
    return shown.join(u'\n');
}

/// The lines that tell where joined comments were cut: no comment text is
/// lost unsaid, the user can look where it was.
QString CutCommentsText(const QStringList& cut)
{
    return LoadString(cut.size() == 1 ? kCommentCutText : kCommentsCutText)
        .arg(cut.size())
        .arg(kCodingCommentUnits)
        .arg(FirstLines(cut));
}

/// The start of a coded text, cut after a word: enough to find it again.
QString FirstWords(const QString& text)
{
    const QString words = text.simplified();
    if (words.size() <= kPlaceWords)
        return words;
    const qsizetype space = words.lastIndexOf(u' ', kPlaceWords);
    return words.left(space > 0 ? space : kPlaceWords) + u'…';
}

}  // namespace

QString CodingTallyText(const CodingTally& tally, bool moved)
{
    const QString counts = CountsText(tally, moved);
    return tally.cutComments.isEmpty() ? counts : counts + u'\n' + CutCommentsText(tally.cutComments);
}

struct Codings::LaidOutText {
    qint32 document = 0;
    QByteArray rtf;
    std::unique_ptr<CRichEditCtrlEx> edit;
    ParagraphMap ranges;
};

Codings::Codings(CKorDoc& document, TopicDatabase& db, ObjectListRegistry& registry, OptionsRecord& settings)
    : m_document(document), m_state(CKorDocPrivate::Of(document)), m_db(db), m_registry(registry), m_settings(settings)
{
}

Codings::~Codings() = default;

// ---- Adding a coding -------------------------------------------------------------

void Codings::Normalise(CodingRecord& record)
{
    if (record.StartChar > record.FinishChar) {
        std::swap(record.StartChar, record.FinishChar);
        std::swap(record.StartPara, record.FinishPara);
    }
    if (record.StartPara > record.FinishPara)
        std::swap(record.StartPara, record.FinishPara);
    if (record.PosX1 > record.PosX2 && record.IsText != kTextRangeOnPage)
        std::swap(record.PosX1, record.PosX2);
    record.Weight = qBound(0, record.Weight, kMaxWeight);
}

qint32 Codings::FindOverlappingCoding(CodingRecord& record, OverlapMode overlapMode, const TopicDatabase* store) const
{
    QSet<qint32> skip;
    if (record.ID != 0)
        skip.insert(record.ID);
    return ScanOverlaps(record, overlapMode, store ? *store : m_db, skip);
}

qint32 Codings::ScanOverlaps(CodingRecord& record, OverlapMode mode, const TopicDatabase& store, const QSet<qint32>& skip)
{
    const TopicTable* codings = store.GetTable(ObjectKind::Codings);
    if (!codings || record.IsText < 0 || record.IsText > kTextRangeOnPage)
        return OverlapResult::Free;
    const CodingOffsets at(*codings);
    if (!at.IsComplete())
        return OverlapResult::Free;
    const bool range = record.IsText == kTextRangeOnPage;
    const Extent added{record.StartChar, record.FinishChar, record.PosX1, record.PosX2};

    // Only codings of the same document, code and page take part. An equal
    // coding anywhere in the list wins over an overlapping one found first.
    qint32 equalKey = 0;
    qint32 conflictKey = 0;
    Extent stored{};
    qint32 startPara = 0;
    qint32 finishPara = 0;
    codings->ForEachRowOfParent(ObjectKind::Documents, record.TextID, [&](qint32 key, const char* row) {
        if (equalKey != 0 || IntAt(row, at.code) != record.WordID || IntAt(row, at.page) != record.Page ||
            skip.contains(key))
            return;
        const Extent other{IntAt(row, at.start), IntAt(row, at.finish), IntAt(row, at.x1), IntAt(row, at.x2)};
        const Meeting meeting = MeetingOf(added, other, range);
        if (meeting == Meeting::Equal) {
            equalKey = key;
        } else if (conflictKey == 0 && meeting == Meeting::Conflict) {
            conflictKey = key;
            stored = other;
            startPara = IntAt(row, at.startPara);
            finishPara = IntAt(row, at.finishPara);
        }
    });
    if (equalKey != 0) {
        record.ID = equalKey;
        return OverlapResult::Drop;
    }
    if (conflictKey == 0)
        return OverlapResult::Free;

    switch (mode == kWiden ? OverlapMode::Union : mode) {
    case OverlapMode::Replace:
        record.ID = conflictKey;
        return OverlapResult::Replace;
    case OverlapMode::Drop:
        return OverlapResult::Drop;
    case OverlapMode::Union:
    case OverlapMode::Intersection: {
        // A union takes the outer bounds of both, an intersection the inner.
        const bool outer = mode != OverlapMode::Intersection;
        const auto low = [outer](qint32 a, qint32 b) { return outer ? std::min(a, b) : std::max(a, b); };
        const auto high = [outer](qint32 a, qint32 b) { return outer ? std::max(a, b) : std::min(a, b); };
        record.ID = conflictKey;
        record.StartChar = low(record.StartChar, stored.start);
        record.FinishChar = high(record.FinishChar, stored.finish);
        record.StartPara = low(record.StartPara, startPara);
        record.FinishPara = high(record.FinishPara, finishPara);
        if (!range) {
            record.PosX1 = low(record.PosX1, stored.x1);
            record.PosX2 = high(record.PosX2, stored.x2);
        }
        return OverlapResult::Combined;
    }
    default:
        return OverlapResult::Free;
    }
}

QList<qint32> Codings::MeetingCodings(const CodingRecord& record, const TopicDatabase& store, const QSet<qint32>& skip)
{
    const TopicTable* codings = store.GetTable(ObjectKind::Codings);
    if (!codings || record.IsText < 0 || record.IsText > kTextRangeOnPage)
        return {};
    const CodingOffsets at(*codings);
    if (!at.IsComplete())
        return {};
    const bool range = record.IsText == kTextRangeOnPage;
    const Extent added{record.StartChar, record.FinishChar, record.PosX1, record.PosX2};
    // A scan per coding met cost the square of the document's codings for
    // a stack of nested ones.
    QList<qint32> equal;
    QList<qint32> conflicting;
    codings->ForEachRowOfParent(ObjectKind::Documents, record.TextID, [&](qint32 key, const char* row) {
        if (IntAt(row, at.code) != record.WordID || IntAt(row, at.page) != record.Page || skip.contains(key))
            return;
        const Extent other{IntAt(row, at.start), IntAt(row, at.finish), IntAt(row, at.x1), IntAt(row, at.x2)};
        const Meeting meeting = MeetingOf(added, other, range);
        if (meeting == Meeting::Equal)
            equal.append(key);
        else if (meeting == Meeting::Conflict)
            conflicting.append(key);
    });
    return equal + conflicting;
}

std::optional<qint32> Codings::JoinOverlap(CodingRecord& record) const
{
    // Given the selection's extent, the first coding would drop the others'
    // text beyond it: the selection joins them all instead.
    CodingRecord probe = record;
    if (ScanOverlaps(probe, OverlapMode::Replace, m_db, {record.ID}) == OverlapResult::Free)
        return std::nullopt;
    record.ID = 0;
    return FindOverlappingCoding(record, kWiden, nullptr);
}

bool Codings::AddCoding(CodingRecord& record, qint32& actionId, OverlapMode overlapMode, bool* written, bool commitEdits)
{
    const bool alone = !m_recording && !m_batching;
    if (alone)
        m_cutComments.clear();
    const Added added = Add(record, actionId, overlapMode, commitEdits);
    if (written)
        *written = added == Added::Stored || added == Added::InRetrieval;
    // A merge outside a command tells of a comment it cut (a selection's
    // join asked first); a command tells of them in its own message.
    if (alone && !m_cutComments.isEmpty())
        ShowMessage(CutCommentsText(TakeCutComments()), MessageKind::Warning);
    return added == Added::InRetrieval;
}

Codings::Added Codings::Add(CodingRecord& record, qint32& actionId, OverlapMode overlapMode, bool commitEdits)
{
    if (commitEdits && m_document.GetFrame() && !m_document.GetFrame()->CommitDocumentEdits())
        return Added::Refused;
    // A coding never names an object that does not exist.
    if (!m_state.HasRow(ObjectKind::Documents, record.TextID) ||
        (record.WordID != 0 && !m_state.HasRow(ObjectKind::Codes, record.WordID)))
        return Added::Refused;
    Normalise(record);
    const std::array<qint32, 4> given = {record.StartChar, record.FinishChar, record.PosX1, record.PosX2};
    std::optional<QScopedValueRollback<bool>> agreed;
    qint32 overlap = OverlapResult::Free;
    if (record.WordID != 0) {
        // Counting at commit, the batch's codings are the only ones of a
        // code in a document that had none of it.
        const std::optional<qint32> held = m_countAtCommit && m_batching && record.ID == 0
                                               ? HeldOverlap(record, overlapMode)
                                               : std::nullopt;
        overlap = held ? *held : FindOverlappingCoding(record, overlapMode, nullptr);
        // A selection that meets two or more codings of the code joins them.
        const std::optional<qint32> joined =
            overlap == OverlapResult::Replace ? JoinOverlap(record) : std::nullopt;
        if (joined) {
            overlapMode = kWiden;
            overlap = *joined;
            // Outside a command's undo record nothing gives a cut comment
            // back: the user allows it first, or nothing is written.
            if (overlap == OverlapResult::Combined && !m_recording && !m_batching && !m_cutsAgreed) {
                if (const std::optional<CommentCut> cut = CommentCutOfJoin(record)) {
                    if (!AgreeToCutComments({*cut}))
                        return Added::Refused;
                    agreed.emplace(m_cutsAgreed, true);
                }
            }
        }
        // An equal coding or a dropped overlap: nothing to write, nothing to rerun.
        if (overlap == OverlapResult::Drop || (overlap != OverlapResult::Free && record.ID == 0))
            return Added::Refused;
    }
    // A merge may move a coding the held extents name.
    if (overlap != OverlapResult::Free)
        m_heldExtentsKnown = false;
    const Added added =
        overlap == OverlapResult::Free ? WriteNewCoding(record, actionId) : MergeCoding(record, overlapMode, given);
    if (added == Added::Failed && m_batching)
        m_batchFailed = true;
    return added;
}

void Codings::FillCodingRow(RowBuffer& row, CodingRecord& record, std::optional<qint32> action)
{
    if (action)
        SetInt(row, 1, *action);
    const qint32 colorIndex = record.WordID ? m_db.GetIntValue(ObjectKind::Codes, record.WordID, CodeField::Type) : 0;
    const qint32 group = m_db.GetIntValue(ObjectKind::Documents, record.TextID, DocumentField::GroupID);
    SetInts(row, {{CodingField::Type, colorIndex},
                  {CodingField::Document, record.TextID},
                  {CodingField::Code, record.WordID},
                  {CodingField::StartChar, record.StartChar},
                  {CodingField::FinishChar, record.FinishChar},
                  {CodingField::PosX1, record.PosX1},
                  {CodingField::PosX2, record.PosX2},
                  {CodingField::Page, record.Page},
                  {CodingField::IsText, record.IsText},
                  {CodingField::StartPara, record.StartPara},
                  {CodingField::FinishPara, record.FinishPara},
                  {CodingField::Weight, record.Weight},
                  {CodingField::Area, record.Area},
                  {CodingField::Group, group}});
    SetReal(row, CodingField::Coverage, record.Coverage);
    SetText(row, CodingField::Preview, record.Preview);
    SetBlob(row, CodingField::Text, record.Text, record.PreparedText);
    FieldValue date;
    if (!record.Author.isEmpty() || record.DateGiven) {
        SetText(row, CodingField::Author, record.Author.isEmpty() ? m_db.GetUserName() : record.Author);
        if (row.GetFieldValue(CodingField::Date, date))
            date.SetDate(record.Date);
    } else {
        SetText(row, CodingField::Author, m_db.GetUserName());
        SetDate(row, CodingField::Date, m_document.Now());
    }
    if (TextOf(row, CodingField::Comment).isEmpty() && !record.Comment.isEmpty())
        SetText(row, CodingField::Comment, record.Comment);
}

bool Codings::AddToStoredCount(RowBuffer& row, qint32 field, qint32 delta)
{
    FieldValue value;
    // A count variable of a document made after it holds none yet: it counts from 0.
    return row.GetFieldValue(field, value) &&
           row.SetFieldText(field, QString::number((value.IsMissing() ? 0 : value.GetInt()) + delta));
}

Codings::Added Codings::WriteNewCoding(CodingRecord& record, qint32& actionId, qint32 restoredKey)
{
    const qint32 document = record.TextID;
    const qint32 code = record.WordID;
    qint32 key = 0;
    qint32 action = 0;
    {
        // The coding and the counters that count it stand or fall together:
        // in a transaction of their own, or in a batch's, which a failure
        // here takes back whole.
        std::optional<StoreTransaction> own;
        if (!m_batching || !m_db.InTransaction())
            own.emplace(&m_db);
        RowBuffer row;
        if ((own && !own->IsActive()) || !m_db.AddRow(ObjectKind::Codings, row, restoredKey))
            return Added::Failed;
        key = row.GetKey();
        action = restoredKey >= 0 ? record.TAID : actionId == 0 ? key : actionId == -1 ? 0 : actionId;
        FillCodingRow(row, record, action);
        // A coding put back by an undo is as it was, its own colour too.
        if (restoredKey >= 0)
            SetInt(row, CodingField::Type, record.Type);
        if (!row.Commit(RowBuffer::WithBlobs | RowBuffer::WithUserVariables))
            return Added::Failed;
        // Codings of code 0 are temporary and count nowhere. Each counter
        // the file holds is written alone; the others live in memory only.
        if (code != 0 && m_countAtCommit && m_batching) {
            HoldCounts(record);
        } else if (code != 0) {
            RowBuffer codeRow;
            if (!m_db.ReadRow(ObjectKind::Codes, code, codeRow, false)
                || !AddToStoredCount(codeRow, CodeField::Codes, 1))
                return Added::Failed;
            if (m_document.CountCodingsOfCodeInDocument(code, document) == 1)
                SetInt(codeRow, CodeFrequencyField::DocumentCount,
                       IntOf(codeRow, CodeFrequencyField::DocumentCount) + 1);
            if (m_document.GetActivation().IsDocumentActivated(document))
                SetInt(codeRow, CodeField::ActiveCodes, IntOf(codeRow, CodeField::ActiveCodes) + 1);
            m_state.SetCodeShares(codeRow);
            const qint32 variable = IntOf(codeRow, CodeField::Variable);
            const qint32 parent = IntOf(codeRow, CodeField::Parent);
            if (!codeRow.WriteBack())
                return Added::Failed;
            // A value the project refuses fails the coding: no category is left stale.
            if (const qint32 categorical =
                    parent ? m_db.GetIntValue(ObjectKind::Codes, parent, CodeField::CatVariable) : 0;
                categorical && !m_document.UpdateCategoricalValue(document, parent, categorical))
                return Added::Failed;
            RowBuffer documentRow;
            FieldValue value;
            if (!m_db.ReadRow(ObjectKind::Documents, document, documentRow, false) ||
                !AddToStoredCount(documentRow, DocumentField::Codes, 1) ||
                (variable != 0 && documentRow.GetFieldValue(variable, value) &&
                 !AddToStoredCount(documentRow, variable, 1)))
                return Added::Failed;
        }
        // A coding of an action that no caller records keeps its part of
        // the action's undo record beside it: as it was made.
        if (restoredKey < 0 && action > 0 && !m_recording && !m_batching) {
            UndoRecord part;
            part.left.append(LeftCoding{true, {}});
            if (!ReadCodingState(key, part.left.first().state) || !AddToUndoRecord(action, part, action == key))
                return Added::Failed;
        }
        if (own && !own->Commit())
            return Added::Failed;
    }
    if (m_recording && restoredKey < 0)
        m_made.append(key);
    record.ID = key;
    record.TAID = action;
    record.Text.clear();
    record.PreparedText = PreparedBlob();
    if (actionId == 0 && restoredKey < 0)
        actionId = key;
    if (m_batching)
        m_held.append({key, document, code, record.StartChar});
    else
        AnnounceNewCoding(key, document, code);
    return StoredAs(record);
}

void Codings::HoldCounts(const CodingRecord& record)
{
    const qint32 code = record.WordID;
    const qint32 document = record.TextID;
    HeldCodeCounts& counts = m_heldCounts[code];
    if (counts.codings++ == 0) {
        qint32 codings = 0;
        if (const TopicTable* table = m_db.GetTable(ObjectKind::Codings))
            table->ForEachRowOfParent(ObjectKind::Codes, code, [&codings](qint32, const char*) { ++codings; });
        counts.hadNone = codings == 1;
    }
    HeldInDocument& inDocument = counts.byDocument[document];
    // The first of the batch in the document is the code's first there when
    // the document had none: later ones are not, for codings only grow.
    if (inDocument.codings++ == 0 &&
        (counts.hadNone || m_document.CountCodingsOfCodeInDocument(code, document) == 1)) {
        ++counts.documents;
        inDocument.fresh = true;
    }
    if (inDocument.fresh)
        inDocument.extents.append(
            {record.Page, CodingExtent{record.StartChar, record.FinishChar, record.PosX1, record.PosX2}});
    if (m_document.GetActivation().IsDocumentActivated(document))
        ++counts.activated;
}

std::optional<qint32> Codings::HeldOverlap(const CodingRecord& record, OverlapMode overlapMode) const
{
    if (!m_heldExtentsKnown || record.IsText < 0 || record.IsText > kTextRangeOnPage)
        return std::nullopt;
    const auto counts = m_heldCounts.find(record.WordID);
    if (counts == m_heldCounts.cend())
        return std::nullopt;
    const auto inDocument = counts->second.byDocument.find(record.TextID);
    if (inDocument == counts->second.byDocument.cend())
        return counts->second.hadNone ? std::optional<qint32>(OverlapResult::Free) : std::nullopt;
    if (!inDocument->second.fresh)
        return std::nullopt;
    // ScanOverlaps over these codings: for a dropping add, equal and
    // conflicting ones alike drop it; any other add that meets one is left
    // to the scan, which knows the stored coding it merges with.
    const bool range = record.IsText == kTextRangeOnPage;
    const Extent added{record.StartChar, record.FinishChar, record.PosX1, record.PosX2};
    for (const auto& [page, other] : inDocument->second.extents) {
        if (page == record.Page && MeetingOf(added, other, range) != Meeting::None)
            return overlapMode == OverlapMode::Drop ? std::optional<qint32>(OverlapResult::Drop) : std::nullopt;
    }
    return OverlapResult::Free;
}

void Codings::CountAtCommit()
{
    if (m_batching)
        m_countAtCommit = true;
}

bool Codings::WriteHeldCounts()
{
    const std::map<qint32, HeldCodeCounts> held = std::exchange(m_heldCounts, {});
    // The documents' counters of all codes together, each row once.
    std::map<qint32, qint32> byDocument;
    std::map<std::pair<qint32, qint32>, qint32> byVariable;  // document, field
    bool ok = true;
    for (const auto& [code, counts] : held) {
        RowBuffer codeRow;
        if (!m_db.ReadRow(ObjectKind::Codes, code, codeRow, false) ||
            !AddToStoredCount(codeRow, CodeField::Codes, counts.codings)) {
            ok = false;
            break;
        }
        SetInt(codeRow, CodeFrequencyField::DocumentCount,
               IntOf(codeRow, CodeFrequencyField::DocumentCount) + counts.documents);
        SetInt(codeRow, CodeField::ActiveCodes, IntOf(codeRow, CodeField::ActiveCodes) + counts.activated);
        m_state.SetCodeShares(codeRow);
        const qint32 variable = IntOf(codeRow, CodeField::Variable);
        const qint32 parent = IntOf(codeRow, CodeField::Parent);
        if (!codeRow.WriteBack()) {
            ok = false;
            break;
        }
        const qint32 categorical = parent ? m_db.GetIntValue(ObjectKind::Codes, parent, CodeField::CatVariable) : 0;
        for (const auto& [document, inDocument] : counts.byDocument) {
            const qint32 codings = inDocument.codings - inDocument.settled;
            // As coding by coding: a refused value fails the batch.
            if (categorical && !m_document.UpdateCategoricalValue(document, parent, categorical)) {
                ok = false;
                break;
            }
            if (codings == 0)
                continue;  // settled while the run went on
            byDocument[document] += codings;
            if (variable != 0)
                byVariable[{document, variable}] += codings;
        }
        if (!ok)
            break;
    }
    auto variables = byVariable.cbegin();
    for (auto it = byDocument.cbegin(); ok && it != byDocument.cend(); ++it) {
        const auto& [document, codings] = *it;
        std::map<qint32, qint32> ofVariables;  // field -> codings
        for (; variables != byVariable.cend() && variables->first.first == document; ++variables)
            ofVariables[variables->first.second] += variables->second;
        ok = AddToDocumentCounts(document, codings, ofVariables);
    }
    if (!ok && m_batching)
        m_batchFailed = true;
    return ok;
}

bool Codings::AddToDocumentCounts(qint32 document, qint32 codings, const std::map<qint32, qint32>& ofVariables)
{
    RowBuffer documentRow;
    if (!m_db.ReadRow(ObjectKind::Documents, document, documentRow, false) ||
        !AddToStoredCount(documentRow, DocumentField::Codes, codings))
        return false;
    for (const auto& [field, count] : ofVariables) {
        FieldValue value;
        if (documentRow.GetFieldValue(field, value) && !AddToStoredCount(documentRow, field, count))
            return false;
    }
    return true;
}

bool Codings::SettleDocument(qint32 document)
{
    if (!m_batching || !m_countAtCommit || m_batchFailed)
        return !m_batchFailed;
    qint32 codings = 0;
    std::map<qint32, qint32> ofVariables;
    for (auto& [code, counts] : m_heldCounts) {
        const auto inDocument = counts.byDocument.find(document);
        if (inDocument == counts.byDocument.end() || inDocument->second.codings == inDocument->second.settled)
            continue;
        const qint32 added = inDocument->second.codings - inDocument->second.settled;
        inDocument->second.settled = inDocument->second.codings;
        codings += added;
        if (const qint32 variable = m_db.GetIntValue(ObjectKind::Codes, code, CodeField::Variable))
            ofVariables[variable] += added;
    }
    if (codings == 0)
        return true;
    if (!AddToDocumentCounts(document, codings, ofVariables) ||
        !m_db.WriteHeldFieldsOf(ObjectKind::Documents, document)) {
        m_batchFailed = true;
        return false;
    }
    return true;
}

void Codings::AnnounceNewCoding(qint32 coding, qint32 document, qint32 code)
{
    AnnounceAdded({coding, document, code, 0});
    QSet<std::pair<qint32, qint32>> told;
    if (code != 0)
        AnnounceCountersOf({coding, document, code, 0}, told);
}

void Codings::AnnounceAdded(const HeldCoding& coding)
{
    m_registry.NotifyAdded(ObjectKind::Codings, coding.coding, 0, ObjectKind::Documents, coding.document, true);
    if (coding.code != 0)
        m_registry.NotifyAdded(ObjectKind::Codings, coding.coding, 0, ObjectKind::Codes, coding.code, true);
}

void Codings::BeginBatch()
{
    m_laidOut.reset();
    m_tracedActions.clear();
    m_codingsByAction.reset();
    m_batching = true;
    m_batchFailed = false;
    m_countAtCommit = false;
    m_heldExtentsKnown = true;
    m_heldCounts.clear();
    m_held.clear();
}

QSet<std::pair<qint32, qint32>> Codings::HeldObjects() const
{
    QSet<std::pair<qint32, qint32>> objects;
    for (const HeldCoding& held : m_held)
        objects.insert({ObjectKind::Codings, held.coding});
    return objects;
}

void Codings::EndBatch(bool announce)
{
    m_laidOut.reset();
    m_tracedActions.clear();
    m_codingsByAction.reset();
    m_batching = false;
    m_batchFailed = false;
    m_countAtCommit = false;
    m_heldExtentsKnown = true;
    m_heldCounts.clear();
    const QList<HeldCoding> held = std::exchange(m_held, {});
    if (announce)
        AnnounceBatch(held);
}

void Codings::AnnounceBatch(const QList<HeldCoding>& codings)
{
    if (codings.isEmpty())
        return;
    const qint32 code = codings.first().code;
    const bool oneCode = code != 0 && std::all_of(codings.cbegin(), codings.cend(),
                                                  [code](const HeldCoding& held) { return held.code == code; });
    QSet<std::pair<qint32, qint32>> told;
    if (!oneCode) {
        // Lists without a parent would see codings of several codes grouped
        // by code: these go one by one. The objects that count them are told
        // of once, after all.
        for (const HeldCoding& held : codings)
            AnnounceAdded(held);
        for (const HeldCoding& held : codings)
            if (held.code != 0)
                AnnounceCountersOf(held, told);
        return;
    }
    // A list puts each coding added alone on top, and a batch on top in the
    // order given: newest first. The code's batch comes first, so that
    // lists without a parent take every coding in one go.
    QList<quint32> newestFirst;
    newestFirst.reserve(codings.size());
    for (qsizetype i = codings.size(); i-- > 0;)
        newestFirst.append(quint32(codings.at(i).coding));
    m_registry.NotifyAddedMany(ObjectKind::Codings, newestFirst, ObjectKind::Codes, code);

    // The browser places codings of equal start in the order they come: a
    // document's batch is cut before a start it holds already, and its
    // parts go in the order written, each newest first.
    QList<qint32> documents;
    QHash<qint32, QList<const HeldCoding*>> byDocument;
    for (const HeldCoding& held : codings) {
        auto& list = byDocument[held.document];
        if (list.isEmpty())
            documents.append(held.document);
        list.append(&held);
    }
    for (const qint32 document : std::as_const(documents)) {
        QList<quint32> part;
        QSet<qint32> starts;
        const auto announce = [&] {
            std::reverse(part.begin(), part.end());
            m_registry.NotifyAddedMany(ObjectKind::Codings, part, ObjectKind::Documents, document);
            part.clear();
            starts.clear();
        };
        for (const HeldCoding* held : byDocument.value(document)) {
            if (starts.contains(held->start))
                announce();
            part.append(quint32(held->coding));
            starts.insert(held->start);
        }
        announce();
    }

    // Each changed object once: the panes read it again as it is now.
    for (const HeldCoding& held : codings)
        AnnounceCountersOf(held, told);
}

void Codings::AnnounceCountersOf(const HeldCoding& coding, QSet<std::pair<qint32, qint32>>& told)
{
    const auto tell = [&](qint32 topic, qint32 id) {
        if (!told.contains({topic, id})) {
            told.insert({topic, id});
            m_document.NotifyChanged(topic, id);
        }
    };
    tell(ObjectKind::Codes, coding.code);
    // Code-set members show their code's count, a set the sum of its members.
    QList<qint32> codeMembers;
    m_db.FindKeysByParent(ObjectKind::CodeSetMembers, ObjectKind::Codes, coding.code, codeMembers);
    for (const qint32 member : std::as_const(codeMembers)) {
        tell(ObjectKind::CodeSetMembers, member);
        tell(ObjectKind::CodeSets, m_db.GetIntValue(ObjectKind::CodeSetMembers, member, SetMemberField::SetID));
    }
    if (!codeMembers.isEmpty())
        tell(ObjectKind::CodeSetsRoot, 0);
    // A document already told of had its group, sets and roots told too.
    if (told.contains({ObjectKind::Documents, coding.document}))
        return;
    tell(ObjectKind::Documents, coding.document);
    tell(ObjectKind::DocumentGroups, m_db.GetIntValue(ObjectKind::Documents, coding.document, DocumentField::GroupID));
    QList<qint32> members;
    m_db.FindKeysByParent(ObjectKind::DocumentSetMembers, ObjectKind::Documents, coding.document, members);
    for (const qint32 member : std::as_const(members)) {
        tell(ObjectKind::DocumentSetMembers, member);
        tell(ObjectKind::DocumentSets, m_db.GetIntValue(ObjectKind::DocumentSetMembers, member, SetMemberField::SetID));
    }
    tell(ObjectKind::DocumentsRoot, 0);
    if (!members.isEmpty())
        tell(ObjectKind::DocumentSetsRoot, 0);
    tell(ObjectKind::CodeSystemRoot, 0);
}

Codings::Added Codings::MergeCoding(CodingRecord& record, OverlapMode mode, const std::array<qint32, 4>& given)
{
    const qint32 target = record.ID;
    const QList<qint32> absorbed = AbsorbedBy(record, mode);
    const bool extentChanged =
        given != std::array<qint32, 4>{record.StartChar, record.FinishChar, record.PosX1, record.PosX2};

    ObjectDeletion::Deletion deletion;
    {
        // The merged coding is written before the codings it absorbed go.
        StoreTransaction transaction(&m_db);
        RowBuffer row;
        if (!transaction.IsActive() || !m_db.ReadRow(ObjectKind::Codings, target, row, false))
            return Added::Failed;
        // What an undo of the action puts back: the coding as it was, and
        // each absorbed one; an action without a record of what it left
        // gets one first, so that its own undo sees this change.
        RecordPrior(target, false);
        bool kept = KeepActionAsItStands(target);
        for (const qint32 gone : std::as_const(absorbed)) {
            RecordPrior(gone, true);
            kept = kept && KeepActionAsItStands(gone);
        }
        if (!kept)
            return Added::Failed;
        std::optional<qint32> colour;
        if (mode == kWiden) {
            // The coding the user had stays theirs: only its extent grows.
            record.Weight = IntOf(row, CodingField::Weight);
            record.Author = TextOf(row, CodingField::Author);
            FieldValue date;
            record.DateGiven = row.GetFieldValue(CodingField::Date, date);
            if (record.DateGiven)
                record.Date = date.GetDate();
            colour = IntOf(row, CodingField::Type);
        }
        FillCodingRow(row, record, std::nullopt);
        if (colour)
            SetInt(row, CodingField::Type, *colour);
        // What the codings merged away said stays said: their comments join
        // the one that stays, and so does the comment a command hands over.
        const QString comment = JoinedComment(TextOf(row, CodingField::Comment), record, mode, absorbed);
        if (comment != TextOf(row, CodingField::Comment)) {
            // A cut the user allowed beforehand was named then.
            if (const qsizetype lost = comment.size() - CommentAsStored(comment).size(); lost > 0 && !m_cutsAgreed)
                NoteCutComment(target, lost);
            SetText(row, CodingField::Comment, comment);
        }
        // A trial that is rolled back reads extents and comments alone.
        if (extentChanged && record.IsText == 1 && !m_trying) {
            // The record's text, preview and shares describe its own extent:
            // those of the stored extent come from the document.
            RowBuffer documentRow;
            FieldValue text;
            const QByteArray* rtf = m_db.ReadRow(ObjectKind::Documents, record.TextID, documentRow, true)
                                        ? OwnRichText(documentRow, text)
                                        : nullptr;
            if (rtf) {
                // A batch's merges in one long text lay it out once; the
                // text must be the same, for a batch may store an edit.
                std::unique_ptr<LaidOutText> text = std::exchange(m_laidOut, {});
                if (!text || text->document != record.TextID || text->rtf != *rtf) {
                    text = std::make_unique<LaidOutText>();
                    text->document = record.TextID;
                    text->rtf = *rtf;
                    text->edit = CreateHiddenRichEdit();
                    text->edit->StreamInRtf(rtf, false);
                    text->ranges = GetParagraphRanges(*text->edit);
                }
                if (!RenewCodingSegment(row, *text->edit, text->ranges, text->edit->GetTextLength()))
                    return Added::Failed;
                if (m_batching)
                    m_laidOut = std::move(text);
            }
        }
        if (!row.Commit(RowBuffer::WithBlobs)
            || !m_state.m_deletion.DeleteRowsInTransaction(ObjectKind::Codings, absorbed, deletion)
            || !transaction.Commit())
            return Added::Failed;
    }
    record.Text.clear();
    m_document.NotifyChanged(ObjectKind::Codings, target);
    m_state.m_deletion.AnnounceDeletion(deletion);
    return StoredAs(record);
}

QList<qint32> Codings::AbsorbedBy(CodingRecord& record, OverlapMode mode) const
{
    // Further codings of the code that the stored extent meets go; in union
    // mode the stored coding grows by each, so that nothing coded is lost.
    const qint32 target = record.ID;
    const bool grows = mode == OverlapMode::Union || mode == kWiden;
    QSet<qint32> skip{target};
    QList<qint32> absorbed;
    for (;;) {
        CodingRecord probe = record;
        probe.ID = target;
        const qint32 found = ScanOverlaps(probe, grows ? OverlapMode::Union : OverlapMode::Replace, m_db, skip);
        if (found == OverlapResult::Free || skip.contains(probe.ID))
            break;
        absorbed.append(probe.ID);
        skip.insert(probe.ID);
        if (grows) {
            record.StartChar = probe.StartChar;
            record.FinishChar = probe.FinishChar;
            record.StartPara = probe.StartPara;
            record.FinishPara = probe.FinishPara;
            record.PosX1 = probe.PosX1;
            record.PosX2 = probe.PosX2;
        }
    }
    return absorbed;
}

QString Codings::JoinedComment(QString comment, const CodingRecord& record, OverlapMode mode,
                               const QList<qint32>& absorbed) const
{
    if (mode == kWiden)
        comment = JoinComments(comment, record.Comment);
    for (const qint32 gone : absorbed)
        comment = JoinComments(comment, TextOfKey(m_db, ObjectKind::Codings, gone, CodingField::Comment));
    return comment;
}

// ---- A selection's join and the comments it cuts -----------------------------------------

std::optional<Codings::CommentCut> Codings::CommentCutOfJoin(const CodingRecord& record) const
{
    CodingRecord widened = record;
    const QList<qint32> absorbed = AbsorbedBy(widened, kWiden);
    const QString own = TextOfKey(m_db, ObjectKind::Codings, record.ID, CodingField::Comment);
    const QString joined = JoinedComment(own, record, kWiden, absorbed);
    if (const qsizetype lost = joined.size() - CommentAsStored(joined).size(); lost > 0)
        return CommentCut{record.ID, lost, {}};
    return std::nullopt;
}

std::optional<Codings::CommentCut> Codings::CommentCutOfSelection(CodingRecord record) const
{
    // As Add tests it, without writing.
    if (record.WordID == 0)
        return std::nullopt;
    Normalise(record);
    if (FindOverlappingCoding(record, OverlapMode::Replace, nullptr) != OverlapResult::Replace ||
        JoinOverlap(record) != OverlapResult::Combined)
        return std::nullopt;
    return CommentCutOfJoin(record);
}

bool Codings::ShareAPlace(const QList<CodingRecord>& ranges)
{
    // The overlap test looks only at codings of the record's document and
    // page, and of a text range on a page at those of its cell's row.
    std::set<std::tuple<qint32, qint32, qint32>> places;
    for (const CodingRecord& range : ranges) {
        const std::tuple<qint32, qint32, qint32> place{range.TextID, range.Page,
                                                       range.IsText == kTextRangeOnPage ? range.PosX1 : 0};
        if (!places.insert(place).second)
            return true;
    }
    return false;
}

bool Codings::TrySelection(const QList<CodingRecord>& ranges, QList<CommentCut>& cuts)
{
    cuts.clear();
    // Only a range that meets a coding of its code can join anything.
    const bool meets = std::any_of(ranges.cbegin(), ranges.cend(), [this](CodingRecord range) {
        Normalise(range);
        return range.WordID != 0 && FindOverlappingCoding(range, OverlapMode::Replace, nullptr) == OverlapResult::Replace;
    });
    if (!meets)
        return true;
    const qint32 mark = CodingKeyMark();
    const QScopedValueRollback noted(m_cutComments, {});
    const QScopedValueRollback trying(m_trying, true);
    {
        // Nothing of the trial stays, nor is heard of: the notices wait for
        // a commit that never comes, and the rows go back.
        CKorDoc::Transaction trial(m_document);
        if (!trial.IsActive())
            return false;
        for (CodingRecord range : ranges) {
            qint32 none = -1;
            if (Add(range, none, OverlapMode::Replace, false) == Added::Failed)
                return false;
        }
        cuts = TakeCommentCuts();
        // A coding the trial made is gone when the user is asked: named now.
        for (CommentCut& cut : cuts)
            if (cut.coding > mark)
                cut.place = CodingPlace(cut.coding);
    }
    return true;
}

bool Codings::AgreeToCutComments(const QList<CommentCut>& cuts) const
{
    QStringList lines;
    for (const CommentCut& cut : cuts) {
        const QString place = cut.place.isEmpty() ? CodingPlace(cut.coding) : cut.place;
        lines.append(cut.lost == 1 ? LoadString(kJoinCutOneLine).arg(place)
                                   : LoadString(kJoinCutLine).arg(place, QString::number(cut.lost)));
    }
    return AskYesNo(LoadString(kJoinCutsQuestion).arg(kCodingCommentUnits).arg(FirstLines(lines)), false);
}

bool Codings::CodeSelection(QList<CodingRecord>& ranges, qint32& actionId, bool& belongs)
{
    if (ranges.isEmpty())
        return false;
    // Asked once for the whole selection, before any range is written. A
    // range may meet what an earlier one in its place widened: such ranges
    // are tried together, as the coding will go; ranges each in a place of
    // their own (table cells, pages) join apart.
    QList<CommentCut> cuts;
    if (!ShareAPlace(ranges)) {
        for (const CodingRecord& range : std::as_const(ranges))
            if (const std::optional<CommentCut> cut = CommentCutOfSelection(range))
                cuts.append(*cut);
    } else if (!TrySelection(ranges, cuts)) {
        ShowMessage(LoadString(RefusedWriteText::SelectionNotCoded), MessageKind::Error);
        return false;
    }
    if (!cuts.isEmpty() && !AgreeToCutComments(cuts))
        return false;
    const QScopedValueRollback agreed(m_cutsAgreed, !cuts.isEmpty());
    for (CodingRecord& range : ranges)
        belongs = AddCoding(range, actionId, OverlapMode::Replace, nullptr, false) || belongs;
    return true;
}

QString Codings::CodingPlace(qint32 coding) const
{
    const qint32 document = m_db.GetIntValue(ObjectKind::Codings, coding, CodingField::Document);
    const qint32 code = m_db.GetIntValue(ObjectKind::Codings, coding, CodingField::Code);
    return LoadString(kCodingPlaceText)
        .arg(m_document.GetQueries().Title(ObjectKind::Documents, document),
             m_db.FormatRowDisplay(ObjectKind::Codes, code, false),
             QString::number(m_db.GetIntValue(ObjectKind::Codings, coding, CodingField::StartPara)),
             FirstWords(TextOfKey(m_db, ObjectKind::Codings, coding, CodingField::Preview)));
}

void Codings::NoteCutComment(qint32 coding, qsizetype lost)
{
    m_cutComments.append({coding, lost, {}});
}

QList<Codings::CommentCut> Codings::TakeCommentCuts()
{
    // A coding that several merges reached is one cut comment, which lost
    // what each of them cut; one merged away since handed its comment on to
    // a coding that is named itself.
    QList<CommentCut> cuts;
    QHash<qint32, qsizetype> at;
    for (const CommentCut& cut : std::exchange(m_cutComments, {})) {
        if (const auto found = at.constFind(cut.coding); found != at.cend()) {
            cuts[*found].lost += cut.lost;
            continue;
        }
        if (!m_state.HasRow(ObjectKind::Codings, cut.coding))
            continue;
        at.insert(cut.coding, cuts.size());
        cuts.append(cut);
    }
    return cuts;
}

QStringList Codings::TakeCutComments()
{
    QStringList places;
    for (const CommentCut& cut : TakeCommentCuts())
        places.append(CodingPlace(cut.coding));
    return places;
}

Codings::Added Codings::StoredAs(const CodingRecord& record) const
{
    if (!m_document.GetActivation().IsDocumentActivated(record.TextID) || !m_state.IsCodeRetrieved(record.WordID))
        return Added::Stored;
    const bool passes = !m_settings.weightFilter ||
                        (record.Weight >= m_settings.weightMinimum && record.Weight <= m_settings.weightMaximum);
    return passes ? Added::InRetrieval : Added::Stored;
}

bool Codings::UpdateCodingSegment(CodingRecord& record, bool withText)
{
    Normalise(record);
    RowBuffer row;
    // A new extent given by a command is later work its action's undo must
    // see; one that moves with its text codes nothing new.
    if (!m_db.ReadRow(ObjectKind::Codings, record.ID, row, false) || (!withText && !KeepActionAsItStands(record.ID))) {
        record.Text.clear();
        return false;
    }
    SetInts(row, {{CodingField::StartChar, record.StartChar},
                  {CodingField::FinishChar, record.FinishChar},
                  {CodingField::StartPara, record.StartPara},
                  {CodingField::FinishPara, record.FinishPara},
                  {CodingField::Area, record.Area}});
    SetReal(row, CodingField::Coverage, record.Coverage);
    SetText(row, CodingField::Preview, record.Preview);
    SetBlob(row, CodingField::Text, record.Text);
    record.Text.clear();
    if (!row.Commit(RowBuffer::WithBlobs))
        return false;
    m_document.NotifyChanged(ObjectKind::Codings, record.ID);
    return true;
}

// ---- A batch of segments -------------------------------------------------------------

CodingTally Codings::CodeSegments(const QList<qint32>& codings, qint32 code, qint32 weight, bool* belongs,
                                  const std::function<void(qint32)>& progress)
{
    return CodeSegments(SegmentsOfCodings(codings), code, weight, belongs, progress);
}

bool Codings::Taken(Added added, const CodingRecord& record)
{
    return added == Added::Stored || added == Added::InRetrieval || (added == Added::Refused && record.ID != 0);
}

qint32 Codings::CodingKeyMark() const
{
    const TopicTable* table = m_db.GetTable(ObjectKind::Codings);
    return table ? qMax(table->GetLastKey(), table->GetKeyHighWater()) : 0;
}

std::pair<qint32, qint32> Codings::CodingsOfCode(qint32 code, qint32 mark) const
{
    qint32 all = 0;
    qint32 above = 0;
    if (const TopicTable* table = m_db.GetTable(ObjectKind::Codings))
        table->ForEachRowOfParent(ObjectKind::Codes, code, [&](qint32 key, const char*) {
            ++all;
            above += key > mark ? 1 : 0;
        });
    return {all, above};
}

CodingTally Codings::TallyOf(qint32 code, qint32 mark, qint32 handed, qint32 held) const
{
    // Counted from the rows: a coding made early in a batch that a later
    // one was joined into is made once; one the overlap rule removed is not.
    // A segment that meets two codings the code had keeps one and deletes
    // the other: that one is merged away, not made nor joined.
    const auto [all, made] = CodingsOfCode(code, mark);
    return {made, qMax(0, handed - made), qMax(0, held - (all - made)), {}};
}

CodingTally Codings::CodeSegments(QList<CodingRecord> records, qint32 code, qint32 weight, bool* belongs,
                                  const std::function<void(qint32)>& progress)
{
    if (belongs)
        *belongs = false;
    qint32 action = 0;  // the batch is one coding action
    qint32 written = 0;
    qint32 taken = 0;
    const qint32 mark = CodingKeyMark();
    const qint32 held = CodingsOfCode(code, mark).first;
    bool inRetrieval = false;
    bool failed = false;
    {
        // All segments or none: a coding the store refused takes the batch
        // with it.
        StoreTransaction transaction(&m_db);
        failed = !transaction.IsActive();
        BeginUndoRecord();
        const auto endRecord = qScopeGuard([this] { EndUndoRecord(); });
        for (qsizetype i = 0; !failed && i < records.size(); ++i) {
            CodingRecord& segment = records[i];
            segment.ID = 0;
            segment.WordID = code;
            segment.Weight = weight;
            const qint32 rows = m_db.GetRowCount(ObjectKind::Codings);
            // A segment that meets codings of the code widens them: nothing
            // the code held is lost, and they stay the user's.
            const Added added = Add(segment, action, kWiden, false);
            failed = added == Added::Failed;
            inRetrieval = inRetrieval || added == Added::InRetrieval;
            taken += Taken(added, segment) ? 1 : 0;
            // A merge writes no row of its own.
            if (!failed && m_db.GetRowCount(ObjectKind::Codings) > rows) {
                ++written;
                if (progress)
                    progress(written);
            }
        }
        failed = failed || !StoreUndoRecord(action, code) || !transaction.Commit();
    }
    if (failed) {
        // Nothing of the batch stays; the windows were told of its codings.
        // The activation is the user's and stays.
        m_state.RestartWindows(false);
        return {};
    }
    if (belongs)
        *belongs = inRetrieval;
    CodingTally tally = TallyOf(code, mark, taken, held);
    tally.cutComments = TakeCutComments();
    return tally;
}

QList<CodingRecord> Codings::SegmentsOfCodings(const QList<qint32>& codings)
{
    QList<CodingRecord> records;
    for (const qint32 coding : codings) {
        CodingRecord record;
        if (!ReadCodingRecord(coding, record))
            continue;
        record.TAID = 0;
        record.Type = 0;
        record.Author.clear();
        record.Comment.clear();
        records.append(std::move(record));
    }
    return records;
}

// ---- Copying, moving and pasting codings -----------------------------------------------

bool Codings::ReadCodingRecord(qint32 coding, CodingRecord& record)
{
    RowBuffer row;
    if (!m_db.ReadRow(ObjectKind::Codings, coding, row, true))
        return false;
    record.CopyFrom(row, false);
    return true;
}

bool Codings::CopyCodingToCode(qint32 coding, qint32 code)
{
    // The coding's positions are read with the browser's edit stored.
    if (m_document.GetFrame() && !m_document.GetFrame()->CommitDocumentEdits())
        return true;
    CodingRecord record;
    if (!ReadCodingRecord(coding, record))
        return true;
    if (record.WordID == code || !m_state.HasRow(ObjectKind::Codes, code))
        return false;
    record.WordID = code;
    qint32 action = 0;
    if (AddCoding(record, action, OverlapMode::Drop, nullptr, false))
        m_document.RunRetrieval(m_settings, RetrievalRun::Announce);
    return true;
}

bool Codings::MoveCodingToCode(qint32 coding, qint32 code)
{
    // The coding's positions are read with the browser's edit stored.
    if (m_document.GetFrame() && !m_document.GetFrame()->CommitDocumentEdits())
        return true;
    CodingRecord record;
    if (!ReadCodingRecord(coding, record))
        return true;
    if (record.WordID == code || !m_state.HasRow(ObjectKind::Codes, code))
        return false;
    record.WordID = code;
    const QString comment = record.Comment;
    bool rerun = m_document.IsActivated(ObjectKind::Codings, coding);
    // The copy and the original's removal are one change: a segment is
    // never coded twice, nor lost.
    bool moved = false;
    {
        CKorDoc::Transaction transaction(m_document);
        BeginUndoRecord();
        const auto endRecord = qScopeGuard([this] { EndUndoRecord(); });
        qint32 action = 0;
        bool written = false;
        rerun = (transaction.IsActive() && AddCoding(record, action, kWiden, &written, false)) || rerun;
        moved = transaction.IsActive();
        // The original goes only once the code holds the segment; an undo
        // of the move brings it back. A coding written or merged took its
        // comment; an equal one the code held takes it here, once.
        if (moved && record.ID != 0 && m_state.HasRow(ObjectKind::Codings, record.ID)) {
            RecordPrior(coding, true);
            moved = m_document.DeleteCodings({coding}) && (written || AppendComment(record.ID, comment));
        }
        moved = moved && StoreUndoRecord(action, code) && transaction.Commit();
    }
    if (!moved) {
        ShowMessage(LoadString(RefusedWriteText::CodingMoved), MessageKind::Error);
        return true;
    }
    if (const QStringList cut = TakeCutComments(); !cut.isEmpty())
        ShowMessage(CutCommentsText(cut), MessageKind::Warning);
    if (rerun)
        m_document.RunRetrieval(m_settings, RetrievalRun::Announce);
    return true;
}

void Codings::SetPendingCodings(qint32 code, bool copy)
{
    m_pendingCode = code;
    m_copyPendingCodings = copy;
}

qint32 Codings::PastePendingCodings(qint32 target, CodingTally* tally)
{
    if (tally)
        *tally = {};
    const qint32 pending = m_pendingCode;
    if (pending == 0 || target == pending || !m_state.HasRow(ObjectKind::Codes, target))
        return 0;
    const bool copy = m_copyPendingCodings;
    const QString line = LoadString(copy ? DocumentText::CopyingCodings : DocumentText::MovingCodings);
    QList<qint32> codings;
    m_db.FindKeysByParent(ObjectKind::Codings, ObjectKind::Codes, pending, codings);
    if (m_document.GetFrame() && !m_document.GetFrame()->CommitDocumentEdits())
        return 0;
    bool rerun = false;
    bool done = true;
    const qint32 mark = CodingKeyMark();
    const qint32 held = CodingsOfCode(target, mark).first;
    qint32 taken = 0;
    {
        // All codings go, or none: the panes hear of the new codings and
        // the removals once, afterwards.
        CKorDoc::Transaction transaction(m_document);
        // The copies, or the moved segments, form one coding action; its
        // undo record brings back the codings it widened, merged or moved.
        qint32 action = 0;
        BeginUndoRecord();
        const auto endRecord = qScopeGuard([this] { EndUndoRecord(); });
        for (qsizetype i = 0; done && i < codings.size(); ++i) {
            SetWaitText(line.arg(i + 1));
            const qint32 coding = codings.at(i);
            CodingRecord record;
            if (!ReadCodingRecord(coding, record))
                continue;
            record.WordID = target;
            // The loop stops at the first write the project refuses; the
            // rollback takes back the rest.
            if (copy) {
                const Added added = Add(record, action, kWiden, false);
                done = added != Added::Failed;
                rerun = added == Added::InRetrieval || rerun;
                taken += Taken(added, record) ? 1 : 0;
                continue;
            }
            const QString comment = record.Comment;
            rerun = m_document.IsActivated(ObjectKind::Codings, coding) || rerun;
            const Added added = Add(record, action, kWiden, false);
            done = added != Added::Failed;
            rerun = added == Added::InRetrieval || rerun;
            taken += Taken(added, record) ? 1 : 0;
            // Its comment went with a coding written or merged; an equal
            // one the target held takes it here, once.
            if (done && record.ID != 0 && m_state.HasRow(ObjectKind::Codings, record.ID)) {
                RecordPrior(coding, true);
                done = m_document.DeleteCodings({coding}) &&
                       (added != Added::Refused || AppendComment(record.ID, comment));
            }
        }
        // Told with the rest of the batch, each object once.
        if (done) {
            m_document.NotifyChanged(ObjectKind::Codes, pending);
            m_document.NotifyChanged(ObjectKind::Codes, target);
            m_document.NotifyCodeSubtree(pending);
            m_document.NotifyCodeSubtree(target);
        }
        // A coding the batch failed to write leaves its part-written rows to
        // the rollback.
        done = done && transaction.IsActive() && StoreUndoRecord(action, target) && transaction.Commit();
    }
    if (!done) {
        m_document.UpdateCodeFrequencies(0);
        return 0;
    }
    m_pendingCode = 0;
    if (tally) {
        *tally = TallyOf(target, mark, taken, held);
        tally->cutComments = TakeCutComments();
    }
    if (m_document.GetFrame())
        m_document.GetFrame()->RefreshBrowser();
    if (rerun)
        m_document.RunRetrieval(m_settings, RetrievalRun::Announce);
    return pending;
}
