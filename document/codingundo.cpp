// The coding actions and their undo: the list of actions, the record each
// keeps of what it changed and left, and the plan that tells an undo it may
// run from one that later work stands in the way of.

#include "document/codings.h"

#include "document/codingtext.h"
#include "document/documentedits.h"
#include "document/kordoc.h"
#include "document/kordoc_p.h"
#include "document/rowfields.h"
#include "foundation/richtexthelpers.h"
#include "foundation/sharedtexts.h"
#include "foundation/stringstore.h"
#include "foundation/textedit.h"
#include "foundation/waitwindow.h"
#include "platform/rtf/richeditctrlex.h"
#include "store/fieldvalue.h"
#include "store/projectdataengine.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"

#include <QDataStream>
#include <QMap>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <set>
#include <tuple>

using namespace rowfields;

namespace {

constexpr qint32 kTextRangeOnPage = 2;  // IsText of a text range on a PDF page
// The layouts of a stored undo record: the first kept the codings the action
// changed or deleted; the second also what it left, to tell later work by;
// the third also whether it knows what the action changed, and the names of
// the codes of the codings it keeps; the fourth also the codings that
// overlapped those before the action; the fifth also which of its codings
// an edit of their text removed since.
constexpr qint32 kFirstUndoRecordVersion = 1;
constexpr qint32 kSecondUndoRecordVersion = 2;
constexpr qint32 kThirdUndoRecordVersion = 3;
constexpr qint32 kFourthUndoRecordVersion = 4;
constexpr qint32 kUndoRecordVersion = 5;
// Where an earlier version kept a record: the setting of this name and the action.
constexpr char kSettingsRecordPrefix[] = "CodingUndo_";
constexpr int kUndoRefusedText = 219936;           // "The coding action \"%1\" cannot be undone ..."
constexpr int kUndoOutsideTextText = 219960;       // "The coding action \"%1\" was not undone: a coding ..."
constexpr int kChangedByLaterActionLine = 219937;  // "%1 of \"%2\": changed by the later coding action ..."
constexpr int kChangedSinceLine = 219938;          // "%1 of \"%2\": changed, merged or deleted since"
constexpr int kCodedSinceLine = 219939;            // "%1 of \"%2\": coded again since on the code"
constexpr int kUndoLaterFirstLine = 219944;        // "Undo the later coding action \"%1\" first."
constexpr int kCodeGoneLine = 219951;              // "%1: its code \"%2\" was deleted since, ..."
constexpr int kUnnamedCodeGoneLine = 219952;       // "%1: its code was deleted since, ..."
constexpr int kOutsideTextLine = 219959;           // "%1 of \"%2\": lies outside its document's text ..."
constexpr int kTextDeletedLine = 220411;           // "%1 of \"%2\": its text was deleted in an edit ..."
constexpr int kUndoTextDeletedText = 220412;       // "The coding action \"%1\" was not undone: the text ..."
constexpr qsizetype kMaxObstacleLines = 8;

/// The documents whose codings the record keeps.
template <typename Record>
QList<qint32> DocumentsOf(const Record& record)
{
    QSet<qint32> documents;
    for (const auto& prior : record.priors)
        documents.insert(prior.record.TextID);
    for (const auto& left : record.left)
        documents.insert(left.state.TextID);
    for (const CodingRecord& stood : record.stood)
        documents.insert(stood.TextID);
    QList<qint32> list(documents.cbegin(), documents.cend());
    std::sort(list.begin(), list.end());
    return list;
}

/// What edits did to a coded extent: FollowCodedExtent's answer, and whether
/// any of them changed the text inside it rather than only moving it.
struct ExtentEdited {
    ExtentFollow follow = ExtentFollow::Untouched;
    bool textChanged = false;
};

ExtentEdited FollowExtent(qint32& start, qint32& finish, const QList<TextEdit>& edits)
{
    ExtentEdited result;
    for (const TextEdit& edit : edits) {
        const qint32 p = edit.position;
        // Text replaced or removed between its ends...
        const qint32 replaced = p + (edit.removed == edit.added ? edit.added : edit.removed);
        bool changed = replaced > p && start < replaced && finish > p;
        const ExtentFollow step = FollowCodedExtent(start, finish, edit);
        if (step == ExtentFollow::Deleted)
            return {ExtentFollow::Deleted, true};
        // ...or added inside it or at its end, which it grew by.
        changed = changed || (edit.removed != edit.added && edit.added > 0 && start < p && finish >= p + edit.added);
        if (step == ExtentFollow::Changed)
            result.follow = step;
        result.textChanged = result.textChanged || changed;
    }
    return result;
}

}  // namespace

// ---- Coding actions --------------------------------------------------------------------

QList<Codings::CodingAction> Codings::ListCodingActions() const
{
    const TopicTable* codings = m_db.GetTable(ObjectKind::Codings);
    const FieldDescriptor* actionField = codings ? codings->Fields().GetById(1) : nullptr;
    const FieldDescriptor* codeField = codings ? codings->Fields().GetById(CodingField::Code) : nullptr;
    if (!actionField || !codeField)
        return {};
    QMap<qint32, CodingAction> actions;
    codings->ForEachRow([&](qint32, const char* row) {
        const qint32 action = IntAt(row, actionField->Offset);
        if (action <= 0)
            return;
        auto found = actions.find(action);
        if (found == actions.end())
            found = actions.insert(action, {action, 0, IntAt(row, codeField->Offset)});
        ++found->count;
    });
    // An action that left no coding of its own is listed apart, with the
    // codings it changed: like any other, it stands while they do.
    QList<ProjectDataEngine::ActionWithoutCodings> apart;
    if (m_state.m_engine && m_state.m_engine->ListActionsWithoutCodings(apart)) {
        for (const ProjectDataEngine::ActionWithoutCodings& action : std::as_const(apart)) {
            const auto standing = std::count_if(action.codings.cbegin(), action.codings.cend(), [this](qint32 coding) {
                return m_state.HasRow(ObjectKind::Codings, coding);
            });
            if (standing > 0 && !actions.contains(action.action))
                actions.insert(action.action, {action.action, qint32(standing), action.code});
        }
    }
    QList<CodingAction> list(actions.cbegin(), actions.cend());
    std::reverse(list.begin(), list.end());
    return list;
}

qint32 Codings::FindPreviousAction(qint32& code, qint32 bound) const
{
    code = 0;
    for (const CodingAction& action : ListCodingActions()) {
        if (bound == 0 || action.action < bound) {
            code = action.code;
            return action.action;
        }
    }
    return 0;
}

qint32 Codings::CountActionCodings(qint32 action) const
{
    const TopicTable* codings = m_db.GetTable(ObjectKind::Codings);
    const FieldDescriptor* actionField = codings ? codings->Fields().GetById(1) : nullptr;
    qint32 count = 0;
    if (actionField)
        codings->ForEachRow([&](qint32, const char* row) { count += IntAt(row, actionField->Offset) == action; });
    return count;
}

bool Codings::BuildCodeRankingList(qint32 count, QStringList& lines) const
{
    lines.clear();
    for (const CodingAction& action : ListCodingActions()) {
        if (lines.size() >= count)
            break;
        lines.append(QStringLiteral("%1  (%2)")
                         .arg(m_db.FormatRowDisplay(ObjectKind::Codes, action.code, true),
                              QString::number(action.count)));
    }
    return true;
}

QList<qint32> Codings::ActionCodings(qint32 action) const
{
    QList<qint32> codings;
    m_db.GetAllKeys(ObjectKind::Codings, codings);
    codings.removeIf([&](qint32 coding) { return m_db.GetIntValue(ObjectKind::Codings, coding, 1) != action; });
    return codings;
}

QString Codings::UndoRecordKey(qint32 action)
{
    return QLatin1String(kSettingsRecordPrefix) + QString::number(action);
}

bool Codings::ReadUndoRecord(qint32 action, QByteArray& stored, bool* inSettings) const
{
    // An earlier version kept the records among the settings.
    if (!m_state.m_engine || !m_state.m_engine->ReadCodingUndo(action, stored))
        return false;
    if (!stored.isEmpty())
        return true;
    if (!m_document.ReadSettingData(UndoRecordKey(action), stored))
        return false;
    if (inSettings)
        *inSettings = !stored.isEmpty();
    return true;
}

bool Codings::WriteUndoRecord(qint32 action, const UndoRecord& record, bool inSettings)
{
    return m_state.m_engine && m_state.m_engine->WriteCodingUndo(action, EncodeUndoRecord(record), DocumentsOf(record)) &&
           (!inSettings || m_document.DeleteSetting(UndoRecordKey(action)));
}

bool Codings::DeleteUndoRecord(qint32 action)
{
    return m_state.m_engine && m_state.m_engine->DeleteCodingUndo(action) &&
           m_document.DeleteSetting(UndoRecordKey(action));
}

QByteArray Codings::EncodeUndoRecord(const UndoRecord& record)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << kUndoRecordVersion << qint32(record.priors.size());
    for (const PriorCoding& prior : record.priors) {
        const CodingRecord& r = prior.record;
        out << prior.deleted << r.ID << r.TAID << r.Type << r.TextID << r.WordID << r.StartChar << r.FinishChar
            << r.StartPara << r.FinishPara << r.Weight << r.Preview << r.Text << r.Author << r.Date.value
            << r.Comment << r.GroupID << r.PosX1 << r.PosX2 << r.Page << r.IsText << r.Area << r.Coverage;
    }
    out << qint32(record.left.size());
    for (const LeftCoding& left : record.left) {
        const CodingRecord& r = left.state;
        out << left.own << r.ID << r.TextID << r.WordID << r.Page << r.IsText << r.StartChar << r.FinishChar
            << r.PosX1 << r.PosX2 << r.Weight << r.Comment;
    }
    out << record.priorsKnown << qint32(record.codeNames.size());
    for (auto name = record.codeNames.cbegin(); name != record.codeNames.cend(); ++name)
        out << name.key() << name.value();
    out << qint32(record.stood.size());
    for (const CodingRecord& r : record.stood)
        out << r.ID << r.TextID << r.WordID << r.Page << r.IsText << r.StartChar << r.FinishChar << r.PosX1 << r.PosX2;
    out << qint32(record.priors.size());
    for (const PriorCoding& prior : record.priors)
        out << prior.erased;
    out << qint32(record.left.size());
    for (const LeftCoding& left : record.left)
        out << left.erased;
    return bytes;
}

bool Codings::DecodeUndoRecord(const QByteArray& bytes, UndoRecord& record)
{
    record = {};
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    qint32 version = 0;
    qint32 count = 0;
    in >> version >> count;
    // A record of a later version is not guessed at.
    if (in.status() != QDataStream::Ok || version < kFirstUndoRecordVersion || version > kUndoRecordVersion ||
        count < 0)
        return false;
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        PriorCoding prior;
        CodingRecord& r = prior.record;
        in >> prior.deleted >> r.ID >> r.TAID >> r.Type >> r.TextID >> r.WordID >> r.StartChar >> r.FinishChar >>
            r.StartPara >> r.FinishPara >> r.Weight >> r.Preview >> r.Text >> r.Author >> r.Date.value >> r.Comment >>
            r.GroupID >> r.PosX1 >> r.PosX2 >> r.Page >> r.IsText >> r.Area >> r.Coverage;
        r.DateGiven = true;
        record.priors.append(std::move(prior));
    }
    if (in.status() != QDataStream::Ok || record.priors.size() != count)
        return false;
    // The first layout kept nothing of what the action left.
    if (version == kFirstUndoRecordVersion)
        return true;
    in >> count;
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        LeftCoding left;
        CodingRecord& r = left.state;
        in >> left.own >> r.ID >> r.TextID >> r.WordID >> r.Page >> r.IsText >> r.StartChar >> r.FinishChar >>
            r.PosX1 >> r.PosX2 >> r.Weight >> r.Comment;
        record.left.append(std::move(left));
    }
    if (in.status() != QDataStream::Ok || count < 0 || record.left.size() != count)
        return false;
    if (version == kSecondUndoRecordVersion)
        return true;
    in >> record.priorsKnown >> count;
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        qint32 code = 0;
        QString name;
        in >> code >> name;
        record.codeNames.insert(code, name);
    }
    if (in.status() != QDataStream::Ok || count < 0)
        return false;
    if (version == kThirdUndoRecordVersion)
        return true;
    in >> count;
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        CodingRecord r;
        in >> r.ID >> r.TextID >> r.WordID >> r.Page >> r.IsText >> r.StartChar >> r.FinishChar >> r.PosX1 >> r.PosX2;
        record.stood.append(r);
    }
    if (in.status() != QDataStream::Ok || count < 0 || record.stood.size() != count)
        return false;
    if (version == kFourthUndoRecordVersion)
        return true;
    // One mark for each coding of the lists above, in their order.
    in >> count;
    if (in.status() != QDataStream::Ok || count != record.priors.size())
        return false;
    for (PriorCoding& prior : record.priors)
        in >> prior.erased;
    in >> count;
    if (in.status() != QDataStream::Ok || count != record.left.size())
        return false;
    for (LeftCoding& left : record.left)
        in >> left.erased;
    return in.status() == QDataStream::Ok;
}

bool Codings::StoodBeforeAction(const QByteArray& bytes, QList<CodingRecord>& stood)
{
    UndoRecord record;
    const bool read = DecodeUndoRecord(bytes, record);
    stood = read ? record.stood : QList<CodingRecord>();
    return read;
}

void Codings::BeginUndoRecord()
{
    EndUndoRecord();
    m_recording = true;
    m_recordMark = CodingKeyMark();
    m_cutComments.clear();
}

void Codings::RecordPrior(qint32 coding, bool deleted)
{
    if (!m_recording || coding > m_recordMark)
        return;
    if (const auto at = m_priorAt.constFind(coding); at != m_priorAt.cend()) {
        // Widened first, then merged into another: it comes back as it was first.
        m_priors[*at].deleted = m_priors[*at].deleted || deleted;
        return;
    }
    PriorCoding prior;
    prior.deleted = deleted;
    RowBuffer row;
    if (!m_db.ReadRow(ObjectKind::Codings, coding, row, true))
        return;
    prior.record.CopyFrom(row, true);
    // What overlapped it before the action is no later work: its undo may
    // put the coding back over them again.
    for (const qint32 met : OverlapsOf(prior.record, {coding})) {
        CodingRecord stood;
        if (met <= m_recordMark && !m_stoodKeys.contains(met) && ReadCodingState(met, stood)) {
            m_stoodKeys.insert(met);
            m_stood.append(stood);
        }
    }
    // Named while it exists: an undo that finds it deleted says which it was.
    if (!m_priorCodeNames.contains(prior.record.WordID))
        m_priorCodeNames.insert(prior.record.WordID,
                                m_db.FormatRowDisplay(ObjectKind::Codes, prior.record.WordID, false));
    m_priorAt.insert(coding, m_priors.size());
    m_priors.append(std::move(prior));
}

QList<qint32> Codings::OverlapsOf(const CodingRecord& record, const QSet<qint32>& skip) const
{
    return MeetingCodings(record, m_db, skip);
}

bool Codings::ReadCodingState(qint32 coding, CodingRecord& state, bool withText) const
{
    RowBuffer row;
    if (!m_db.ReadRow(ObjectKind::Codings, coding, row, withText))
        return false;
    state.CopyFrom(row, true);
    return true;
}

bool Codings::SamePlace(const CodingRecord& a, const CodingRecord& b)
{
    return std::tie(a.TextID, a.WordID, a.Page, a.IsText, a.StartChar, a.FinishChar, a.PosX1, a.PosX2) ==
           std::tie(b.TextID, b.WordID, b.Page, b.IsText, b.StartChar, b.FinishChar, b.PosX1, b.PosX2);
}

bool Codings::SameState(const CodingRecord& a, const CodingRecord& b)
{
    return SamePlace(a, b) && a.Weight == b.Weight && a.Comment == b.Comment;
}

bool Codings::StoredAsRecorded(const CodingRecord& prior) const
{
    CodingRecord now;
    return ReadCodingState(prior.ID, now, true) && SameState(now, prior) &&
           std::tie(now.TAID, now.Type, now.StartPara, now.FinishPara, now.Preview, now.Text, now.Author, now.Date.value,
                    now.GroupID, now.Area, now.Coverage) ==
               std::tie(prior.TAID, prior.Type, prior.StartPara, prior.FinishPara, prior.Preview, prior.Text,
                        prior.Author, prior.Date.value, prior.GroupID, prior.Area, prior.Coverage);
}

bool Codings::StoreUndoRecord(qint32& action, qint32 code)
{
    UndoRecord record;
    const QList<PriorCoding> priors = std::exchange(m_priors, {});
    const QList<qint32> made = std::exchange(m_made, {});
    record.codeNames = std::exchange(m_priorCodeNames, {});
    record.stood = std::exchange(m_stood, {});
    // An action named by a coding written while recording began with it,
    // as does one that takes a number of its own below.
    const bool fresh = action == 0 || action > m_recordMark;
    EndUndoRecord();
    for (const qint32 coding : made) {
        LeftCoding left{true, {}};
        // One the action made and then merged into another is gone.
        if (ReadCodingState(coding, left.state) && left.state.TAID == action)
            record.left.append(std::move(left));
    }
    // A coding the action met but left as it was needs no undo; where
    // the action took a coding into it, it still names the action.
    QList<qint32> met;
    for (const PriorCoding& prior : priors) {
        LeftCoding left{false, {}};
        if (!prior.deleted && ReadCodingState(prior.record.ID, left.state)) {
            if (StoredAsRecorded(prior.record)) {
                met.append(prior.record.ID);
                continue;
            }
            record.left.append(std::move(left));
        }
        record.priors.append(prior);
    }
    const bool ownStands = std::any_of(record.left.cbegin(), record.left.cend(),
                                       [](const LeftCoding& left) { return left.own; });
    if (ownStands || (action != 0 && record.priors.isEmpty()))
        return AddToUndoRecord(action, record, fresh);
    if (record.priors.isEmpty())
        return true;  // it changed nothing: nothing to undo
    // No coding names the action: it is listed by its number, which orders
    // it among the others as a coding's key would.
    TopicTable* table = m_db.GetTable(ObjectKind::Codings);
    if (!m_state.m_engine || !table || (action == 0 && !m_state.m_engine->ReserveKey(*table, action)))
        return false;
    ProjectDataEngine::ActionWithoutCodings listed{action, code, met};
    for (const LeftCoding& left : std::as_const(record.left))
        listed.codings.append(left.state.ID);
    return AddToUndoRecord(action, record, fresh) && m_state.m_engine->AddActionWithoutCodings(listed);
}

bool Codings::AddToUndoRecord(qint32 action, const UndoRecord& part, bool fresh)
{
    UndoRecord record;
    QByteArray stored;
    bool inSettings = false;
    if (!fresh && !ReadUndoRecord(action, stored, &inSettings))
        return false;
    if (stored.isEmpty() || !DecodeUndoRecord(stored, record)) {
        record = part;
    } else {
        // The same action written in several calls: a coding keeps the
        // state it had before the first, and the state the last one left.
        QSet<qint32> kept;
        for (const PriorCoding& prior : std::as_const(record.priors))
            kept.insert(prior.record.ID);
        for (const PriorCoding& prior : part.priors) {
            if (!kept.contains(prior.record.ID))
                record.priors.append(prior);
        }
        for (const LeftCoding& left : part.left) {
            record.left.removeIf([&left](const LeftCoding& old) { return old.state.ID == left.state.ID; });
            record.left.append(left);
        }
        for (auto name = part.codeNames.cbegin(); name != part.codeNames.cend(); ++name)
            record.codeNames.insert(name.key(), name.value());
        // A coding keeps the place it had before the first.
        QSet<qint32> stood;
        for (const CodingRecord& coding : std::as_const(record.stood))
            stood.insert(coding.ID);
        for (const CodingRecord& coding : part.stood) {
            if (!stood.contains(coding.ID))
                record.stood.append(coding);
        }
    }
    return WriteUndoRecord(action, record, inSettings);
}

void Codings::EndUndoRecord()
{
    m_recording = false;
    m_priors.clear();
    m_priorAt.clear();
    m_priorCodeNames.clear();
    m_stood.clear();
    m_stoodKeys.clear();
    m_made.clear();
    m_tracedActions.clear();
    m_codingsByAction.reset();
}

// ---- Edits of a document's text ---------------------------------------------------------

bool Codings::FollowDocumentEdits(const DocumentEdits& edits)
{
    // Without the changes made there is nothing to follow them by.
    if (edits.textEdits.isEmpty())
        return true;
    QList<qint32> actions;
    if (!UndoRecordsOf(edits.document, actions))
        return false;
    std::unique_ptr<CRichEditCtrlEx> text;
    for (const qint32 action : std::as_const(actions)) {
        QByteArray stored;
        bool inSettings = false;
        UndoRecord record;
        // A record this version cannot read stays as it is: its undo refuses.
        if (!ReadUndoRecord(action, stored, &inSettings) || stored.isEmpty() || !DecodeUndoRecord(stored, record))
            continue;
        if (FollowEdits(record, edits, text) && !WriteUndoRecord(action, record, inSettings))
            return false;
    }
    return true;
}

bool Codings::FollowEdits(UndoRecord& record, const DocumentEdits& edits, std::unique_ptr<CRichEditCtrlEx>& text) const
{
    // Only a text coding's extent counts in the text's positions.
    const auto inText = [&edits](const CodingRecord& coding) {
        return coding.TextID == edits.document && coding.IsText == 1;
    };
    bool moved = false;
    for (PriorCoding& prior : record.priors) {
        CodingRecord& r = prior.record;
        if (r.TextID != edits.document || r.IsText == 0 || prior.erased)
            continue;
        const CodingRecord was = r;
        bool renew = false;
        if (inText(r)) {
            const ExtentEdited edited = FollowExtent(r.StartChar, r.FinishChar, edits.textEdits);
            if (edited.follow == ExtentFollow::Deleted) {
                r = was;
                prior.erased = moved = true;
                continue;
            }
            renew = edited.textChanged;
            // The paragraphs the browser shows, as it numbers a coding's.
            if (!edits.paragraphs.isEmpty()) {
                const auto [start, finish] = ParagraphsOfExtent(r.StartChar, r.FinishChar, edits.paragraphs);
                if (start > 0)
                    r.StartPara = start;
                if (finish > 0)
                    r.FinishPara = finish;
            }
        }
        // Its share of the text, as the edit leaves every coding of the document.
        if (edits.lengthChanged || r.StartChar != was.StartChar || r.FinishChar != was.FinishChar) {
            if (edits.length > 0)
                r.Area = std::abs(r.FinishChar - r.StartChar);
            r.Coverage = edits.length > 0 ? r.Area * 100.0 / edits.length : 0.0;
        }
        // Its segment's text and preview where that text changed: what it
        // held before would contradict what it covers now.
        if (renew) {
            if (!text) {
                text = CreateHiddenRichEdit();
                text->StreamInRtf(&edits.text, false);
            }
            TakeCodingSegment(*text, r.StartChar, r.FinishChar, r.Text, r.Preview);
        }
        moved = moved ||
                std::tie(r.StartChar, r.FinishChar, r.StartPara, r.FinishPara, r.Area, r.Coverage, r.Preview, r.Text) !=
                    std::tie(was.StartChar, was.FinishChar, was.StartPara, was.FinishPara, was.Area, was.Coverage,
                             was.Preview, was.Text);
    }
    for (LeftCoding& left : record.left) {
        CodingRecord& r = left.state;
        if (!inText(r) || left.erased)
            continue;
        const std::pair<qint32, qint32> was{r.StartChar, r.FinishChar};
        if (FollowExtent(r.StartChar, r.FinishChar, edits.textEdits).follow == ExtentFollow::Deleted) {
            std::tie(r.StartChar, r.FinishChar) = was;
            left.erased = moved = true;
            continue;
        }
        moved = moved || std::pair(r.StartChar, r.FinishChar) != was;
    }
    // What stood beside them goes where the codings went; one whose text
    // went is gone, and meets nothing.
    for (qsizetype i = record.stood.size() - 1; i >= 0; --i) {
        CodingRecord& r = record.stood[i];
        if (!inText(r))
            continue;
        const std::pair<qint32, qint32> was{r.StartChar, r.FinishChar};
        if (FollowExtent(r.StartChar, r.FinishChar, edits.textEdits).follow == ExtentFollow::Deleted) {
            record.stood.removeAt(i);
            moved = true;
            continue;
        }
        moved = moved || std::pair(r.StartChar, r.FinishChar) != was;
    }
    return moved;
}

bool Codings::UndoRecordsOf(qint32 document, QList<qint32>& actions)
{
    bool indexed = false;
    if (!m_state.m_engine || !m_state.m_engine->FindCodingUndoOf(document, actions, indexed))
        return false;
    return indexed ||
           (IndexUndoRecords() && m_state.m_engine->FindCodingUndoOf(document, actions, indexed) && indexed);
}

bool Codings::IndexUndoRecords()
{
    ProjectDataEngine& engine = *m_state.m_engine;
    const QString prefix = QLatin1String(kSettingsRecordPrefix);
    QStringList keys;
    if (!engine.CreateCodingUndoIndex() || !engine.ListSetupKeys(prefix, keys))
        return false;
    // Those an earlier version kept among the settings join the others,
    // where the index finds them; one the file holds there as well is read
    // from there.
    for (const QString& key : std::as_const(keys)) {
        bool number = false;
        const qint32 action = key.mid(prefix.size()).toInt(&number);
        QByteArray stored;
        bool inSettings = false;
        if (!number || action <= 0 || !ReadUndoRecord(action, stored, &inSettings) || !inSettings)
            continue;
        UndoRecord record;
        const QList<qint32> documents = DecodeUndoRecord(stored, record) ? DocumentsOf(record) : QList<qint32>();
        if (!engine.WriteCodingUndo(action, stored, documents) || !m_document.DeleteSetting(key))
            return false;
    }
    // One pass over the records; one this version cannot read holds no
    // coding it could follow.
    bool indexed = true;
    return engine.ForEachCodingUndo([&](qint32 action, const QByteArray& stored) {
        UndoRecord record;
        indexed = indexed && (!DecodeUndoRecord(stored, record) || engine.IndexCodingUndo(action, DocumentsOf(record)));
    }) && indexed;
}

bool Codings::KeepActionAsItStands(qint32 coding)
{
    const qint32 action = m_db.GetIntValue(ObjectKind::Codings, coding, 1);
    // The command's own action is recorded at its end.
    if (action <= 0 || (m_recording && (coding > m_recordMark || action > m_recordMark)) ||
        m_tracedActions.contains(action))
        return true;
    QByteArray stored;
    bool inSettings = false;
    UndoRecord record;
    if (!ReadUndoRecord(action, stored, &inSettings))
        return false;
    const bool tells = !stored.isEmpty() && DecodeUndoRecord(stored, record) && !record.left.isEmpty();
    // Within one command or batch each action is looked at once.
    const bool cached = m_recording || m_batching;
    if (cached)
        m_tracedActions.insert(action);
    if (tells)
        return true;
    // Every coding of the action as it stands: the undo then tells each
    // change made since from the action's own work.
    QList<qint32> codings;
    if (cached) {
        if (!m_codingsByAction) {
            QHash<qint32, QList<qint32>> byAction;
            if (const TopicTable* table = m_db.GetTable(ObjectKind::Codings))
                if (const FieldDescriptor* field = table->Fields().GetById(1))
                    table->ForEachRow([&byAction, field](qint32 key, const char* row) {
                        if (const qint32 of = IntAt(row, field->Offset); of > 0)
                            byAction[of].append(key);
                    });
            m_codingsByAction = std::move(byAction);
        }
        codings = m_codingsByAction->value(action);
    } else {
        codings = ActionCodings(action);
    }
    UndoRecord part;
    part.priorsKnown = false;
    for (const qint32 own : std::as_const(codings)) {
        LeftCoding left{true, {}};
        if (ReadCodingState(own, left.state) && left.state.TAID == action)
            part.left.append(std::move(left));
    }
    return part.left.isEmpty() || AddToUndoRecord(action, part, false);
}

bool Codings::AppendComment(qint32 target, const QString& comment)
{
    RecordPrior(target, false);
    qsizetype lost = 0;
    if (!KeepActionAsItStands(target) || !m_state.AppendCodingComment(target, comment, &lost))
        return false;
    if (lost > 0)
        NoteCutComment(target, lost);
    return true;
}

bool Codings::RestoreChangedCoding(const CodingRecord& prior)
{
    CodingRecord record = prior;
    RowBuffer row;
    if (!m_db.ReadRow(ObjectKind::Codings, record.ID, row, false))
        return false;
    FillCodingRow(row, record, record.TAID);
    SetInt(row, CodingField::Type, record.Type);
    SetText(row, CodingField::Comment, record.Comment);
    if (!row.Commit(RowBuffer::WithBlobs))
        return false;
    m_document.NotifyChanged(ObjectKind::Codings, record.ID);
    return true;
}

QList<Codings::Obstacle> Codings::PlanUndo(const UndoRecord& record, const QList<qint32>& own,
                                          const QList<qint32>& met, const QHash<qint32, LaterChange>& later,
                                          UndoPlan& plan) const
{
    QList<Obstacle> obstacles;
    QSet<qint32> named;
    const auto stand = [&](Obstacle::Kind kind, const CodingRecord& coding) {
        if (!named.contains(coding.ID)) {
            named.insert(coding.ID);
            obstacles.append({kind, coding});
        }
    };
    // Where the document or the code went since, their codings went with
    // them: nothing there to check or put back.
    const auto placeStands = [this](const CodingRecord& coding) {
        return m_state.HasRow(ObjectKind::Documents, coding.TextID) && m_state.HasRow(ObjectKind::Codes, coding.WordID);
    };
    // Each coding the action left must be as it left it: one changed since
    // holds later work that the undo would take back. Of its own codings the
    // comment and weight count too, for the undo deletes them; one of them
    // deleted since may stay so, unless a later action merged it away, whose
    // undo would bring it back.
    QHash<qint32, const CodingRecord*> leftState;
    for (const LeftCoding& left : record.left) {
        leftState.insert(left.state.ID, &left.state);
        if (!placeStands(left.state))
            continue;
        CodingRecord now;
        if (!ReadCodingState(left.state.ID, now)) {
            // An edit that removed its text deleted it: no work on it.
            if (left.erased && !left.own)
                stand(Obstacle::TextDeleted, left.state);
            else if (!left.own || later.contains(left.state.ID))
                stand(Obstacle::Changed, left.state);
        } else if (!SamePlace(now, left.state) ||
                   (left.own && (now.Weight != left.state.Weight || now.Comment != left.state.Comment))) {
            stand(Obstacle::Changed, now);
        }
    }
    // A coding it took whose code went since cannot come back: the undo
    // would delete what the action made of it, or narrow the coding it went
    // into, or leave the coding it went into as it is, and that text would
    // be on no code.
    QSet<qint32> ownDocuments;
    for (const QList<qint32>* codings : {&own, &met})
        for (const qint32 coding : *codings)
            ownDocuments.insert(m_db.GetIntValue(ObjectKind::Codings, coding, CodingField::Document));
    for (const LeftCoding& left : record.left)
        ownDocuments.insert(left.state.TextID);
    for (const PriorCoding& prior : record.priors) {
        const CodingRecord& was = prior.record;
        if (!placeStands(was)) {
            if (ownDocuments.contains(was.TextID) && m_state.HasRow(ObjectKind::Documents, was.TextID))
                stand(Obstacle::CodeGone, was);
            continue;
        }
        // An edit removed all of its text: nothing is there to code.
        if (prior.erased) {
            stand(Obstacle::TextDeleted, was);
            continue;
        }
        CodingRecord now;
        const bool present = ReadCodingState(was.ID, now);
        if (prior.deleted) {
            if (!present)
                plan.deleted.append(was);
            else if (!SameState(now, was))
                stand(Obstacle::Changed, now);
            continue;
        }
        // Gone: the check above names it; a record without the codings it
        // left lets the user's deletion stand.
        if (!present)
            continue;
        CodingRecord back = was;
        if (const CodingRecord* left = leftState.value(was.ID)) {
            // A comment or weight given since stays where the action left
            // that field as it was; where both changed it, neither wins.
            const auto keep = [&](auto CodingRecord::*field) {
                if (now.*field == left->*field)
                    return;
                if (was.*field != left->*field)
                    stand(Obstacle::Changed, now);
                back.*field = now.*field;
            };
            keep(&CodingRecord::Comment);
            keep(&CodingRecord::Weight);
        }
        plan.changed.append(back);
    }

    // What comes back must not meet a coding of its code that stays, unless
    // that coding met it before the action and stands as it stood then: one
    // that stood there and was resized since was changed; any other was
    // coded or moved onto the text since.
    QSet<qint32> settled(own.cbegin(), own.cend());
    for (const QList<CodingRecord>* list : {&plan.changed, &plan.deleted})
        for (const CodingRecord& back : *list)
            settled.insert(back.ID);
    QHash<qint32, const CodingRecord*> stood;
    for (const CodingRecord& coding : record.stood)
        stood.insert(coding.ID, &coding);
    for (const QList<CodingRecord>* list : {&plan.changed, &plan.deleted}) {
        for (const CodingRecord& back : *list) {
            // A record read from the file may be damaged: what lies outside
            // its document's text is not put back.
            if (!FitsItsDocument(back)) {
                stand(Obstacle::OutsideText, back);
                continue;
            }
            for (const qint32 coding : OverlapsOf(back, settled)) {
                CodingRecord meets;
                const CodingRecord* before = stood.value(coding);
                if (ReadCodingState(coding, meets) && !(before && SamePlace(meets, *before)))
                    stand(before ? Obstacle::Changed : Obstacle::CodedSince, meets);
            }
        }
    }
    return obstacles;
}

QList<qint32> Codings::MetCodings(qint32 action) const
{
    QList<ProjectDataEngine::ActionWithoutCodings> apart;
    if (m_state.m_engine && m_state.m_engine->ListActionsWithoutCodings(apart))
        for (const ProjectDataEngine::ActionWithoutCodings& listed : std::as_const(apart))
            if (listed.action == action)
                return listed.codings;
    return {};
}

bool Codings::FitsItsDocument(const CodingRecord& coding) const
{
    if (coding.StartChar < 0 || coding.FinishChar < coding.StartChar || coding.IsText < 0 ||
        coding.IsText > kTextRangeOnPage || coding.Page < 0)
        return false;
    if (coding.IsText == 0 ||
        m_db.GetIntValue(ObjectKind::Documents, coding.TextID, DocumentField::DocType) != DocumentKind::RichText)
        return true;
    return coding.FinishChar <= m_db.GetIntValue(ObjectKind::Documents, coding.TextID, DocumentField::Size);
}

QString Codings::ActionLine(const CodingAction& action) const
{
    return QStringLiteral("%1  (%2)").arg(m_db.FormatRowDisplay(ObjectKind::Codes, action.code, true),
                                          QString::number(action.count));
}

QHash<qint32, Codings::LaterChange> Codings::LaterChanges(qsizetype n, const QList<CodingAction>& actions) const
{
    QHash<qint32, LaterChange> changes;
    // Newest first: the one to undo first is the most recent that changed it.
    for (qsizetype i = 0; i < n; ++i) {
        QByteArray stored;
        UndoRecord later;
        if (!ReadUndoRecord(actions.at(i).action, stored) || stored.isEmpty() ||
            !DecodeUndoRecord(stored, later))
            continue;
        for (const PriorCoding& prior : std::as_const(later.priors))
            if (!changes.contains(prior.record.ID))
                changes.insert(prior.record.ID, {i, prior.record});
    }
    return changes;
}

QString Codings::RefusalText(qsizetype n, const QList<CodingAction>& actions, const QList<Obstacle>& obstacles,
                             const QHash<qint32, LaterChange>& changes, const QHash<qint32, QString>& codeNames) const
{
    // The later actions to undo first, newest first, each once; then the
    // codings in the way, by their code's own name.
    std::set<qsizetype> first;
    QStringList lines;
    for (const Obstacle& obstacle : obstacles) {
        const CodingRecord& coding = obstacle.coding;
        const auto later = obstacle.kind == Obstacle::Changed ? changes.constFind(coding.ID) : changes.cend();
        if (later != changes.cend())
            first.insert(later->action);
        if (lines.size() > kMaxObstacleLines)
            continue;
        if (lines.size() == kMaxObstacleLines) {
            lines.append(QStringLiteral("…"));
            continue;
        }
        const QString where = QStringLiteral("%1: %2-%3")
                                  .arg(m_document.GetQueries().Title(ObjectKind::Documents, coding.TextID))
                                  .arg(coding.StartChar)
                                  .arg(coding.FinishChar);
        if (obstacle.kind == Obstacle::CodeGone) {
            const QString name = codeNames.value(coding.WordID);
            lines.append(name.isEmpty() ? LoadString(kUnnamedCodeGoneLine).arg(where)
                                        : LoadString(kCodeGoneLine).arg(where, name));
            continue;
        }
        const QString code = m_db.FormatRowDisplay(ObjectKind::Codes, coding.WordID, false);
        if (obstacle.kind == Obstacle::TextDeleted) {
            lines.append(LoadString(kTextDeletedLine).arg(where, code));
            continue;
        }
        if (obstacle.kind == Obstacle::OutsideText) {
            lines.append(LoadString(kOutsideTextLine)
                             .arg(where, code)
                             .arg(m_db.GetIntValue(ObjectKind::Documents, coding.TextID, DocumentField::Size)));
            continue;
        }
        const int text = obstacle.kind == Obstacle::CodedSince ? kCodedSinceLine
                         : later != changes.cend()             ? kChangedByLaterActionLine
                                                               : kChangedSinceLine;
        lines.append(LoadString(text).arg(where, code));
    }
    QStringList undoFirst;
    for (const qsizetype later : first)
        undoFirst.append(LoadString(kUndoLaterFirstLine).arg(ActionLine(actions.at(later))));
    // A coding outside its text, or whose text an edit removed, is no later
    // work on the codings: the headline says what it is.
    const auto only = [&obstacles](Obstacle::Kind kind) {
        return std::all_of(obstacles.cbegin(), obstacles.cend(),
                           [kind](const Obstacle& obstacle) { return obstacle.kind == kind; });
    };
    const int headline = only(Obstacle::OutsideText)   ? kUndoOutsideTextText
                         : only(Obstacle::TextDeleted) ? kUndoTextDeletedText
                                                       : kUndoRefusedText;
    return LoadString(headline).arg(ActionLine(actions.at(n)), (undoFirst + lines).join(u'\n'));
}

QList<qint32> Codings::UnrestorableCodings(qint32 n)
{
    const QList<CodingAction> actions = ListCodingActions();
    if (n < 0 || n >= actions.size())
        return {};
    const qint32 action = actions.at(n).action;
    QByteArray stored;
    UndoRecord record;
    // A record made after the action knows what it left, not what it changed.
    if (ReadUndoRecord(action, stored) && !stored.isEmpty() && DecodeUndoRecord(stored, record) &&
        record.priorsKnown)
        return {};
    // Without a record, a coding the action changed was there before it and
    // was written when it was: the older codings of its code stamped within
    // its time.
    const QList<qint32> own = ActionCodings(action);
    const auto dateOf = [this](qint32 coding) {
        RowBuffer row;
        FieldValue date;
        return m_db.ReadRow(ObjectKind::Codings, coding, row, false) && row.GetFieldValue(CodingField::Date, date)
                   ? date.GetDate().value
                   : 0.0;
    };
    double first = std::numeric_limits<double>::max();
    double last = std::numeric_limits<double>::lowest();
    for (const qint32 coding : own) {
        const double date = dateOf(coding);
        first = std::min(first, date);
        last = std::max(last, date);
    }
    QList<qint32> codings;
    m_db.FindKeysByParent(ObjectKind::Codings, ObjectKind::Codes, actions.at(n).code, codings);
    codings.removeIf([&](qint32 coding) {
        const double date = dateOf(coding);
        return coding >= action || date < first || date > last;
    });
    return codings;
}

bool Codings::UndoCodingAction(qint32 n, QString* refusal)
{
    if (refusal)
        refusal->clear();
    // The plan reads the codings as stored: the browser's edit goes first.
    if (m_document.GetFrame() && !m_document.GetFrame()->CommitDocumentEdits())
        return false;
    const QList<CodingAction> actions = ListCodingActions();
    if (n < 0 || n >= actions.size())
        return false;
    const qint32 action = actions.at(n).action;
    const QList<qint32> codings = ActionCodings(action);
    SetWaitText(LoadString(DocumentText::UndoingCodings).arg(0));
    QByteArray stored;
    UndoRecord record;
    if (!ReadUndoRecord(action, stored) || (!stored.isEmpty() && !DecodeUndoRecord(stored, record)))
        return false;
    const QHash<qint32, LaterChange> later = LaterChanges(n, actions);
    UndoPlan plan;
    QList<Obstacle> obstacles;
    if (stored.isEmpty()) {
        // Without a record the action's own codings are all it knows: one a
        // later action changed or merged away is that action's to give
        // back first.
        for (const LaterChange& change : later)
            if (change.was.TAID == action)
                obstacles.append({Obstacle::Changed, change.was});
    } else {
        obstacles = PlanUndo(record, codings, MetCodings(action), later, plan);
    }
    if (!obstacles.isEmpty()) {
        if (refusal)
            *refusal = RefusalText(n, actions, obstacles, later, record.codeNames);
        return false;
    }
    // Without a record, an action listed apart has nothing to give back.
    if (stored.isEmpty())
        return codings.isEmpty() ? DeleteUndoRecord(action)
                                 : m_state.m_deletion.DeleteTopicRows(ObjectKind::Codings, codings,
                                                                      DocumentText::UndoingCodings);
    // The action's codings go, then the older ones come back as they were:
    // all of it or nothing.
    ObjectDeletion::Deletion deletion;
    {
        CKorDoc::Transaction transaction(m_document);
        bool ok = transaction.IsActive() &&
                  m_state.m_deletion.DeleteRowsInTransaction(ObjectKind::Codings, codings, deletion,
                                                             DocumentText::UndoingCodings);
        // The count goes on over the codings put back, so that the window
        // shows the work moving.
        const QString line = LoadString(DocumentText::UndoingCodings);
        qsizetype done = codings.size();
        for (qsizetype i = 0; ok && i < plan.changed.size(); ++i) {
            SetWaitText(line.arg(++done));
            ok = RestoreChangedCoding(plan.changed.at(i));
        }
        for (qsizetype i = 0; ok && i < plan.deleted.size(); ++i) {
            SetWaitText(line.arg(++done));
            // A coding the action took comes back under its own key.
            CodingRecord back = plan.deleted.at(i);
            qint32 none = -1;
            ok = WriteNewCoding(back, none, back.ID) != Added::Failed;
        }
        ok = ok && DeleteUndoRecord(action) && transaction.Commit();
        if (!ok)
            return false;
    }
    m_state.m_deletion.AnnounceDeletion(deletion);
    // A coding put back, or narrowed again, that belongs in the retrieval
    // shows there as it is now.
    for (const QList<CodingRecord>* list : {&plan.changed, &plan.deleted}) {
        if (std::any_of(list->cbegin(), list->cend(),
                        [this](const CodingRecord& back) { return StoredAs(back) == Added::InRetrieval; })) {
            m_document.RunRetrieval(m_settings, RetrievalRun::Announce);
            break;
        }
    }
    return true;
}
