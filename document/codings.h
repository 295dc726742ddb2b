#pragma once

#include "document/codingrecord.h"
#include "document/codingtext.h"
#include "document/documentids.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

class CKorDoc;
struct CKorDocPrivate;
class CRichEditCtrlEx;
struct DocumentEdits;
class ObjectListRegistry;
class OptionsRecord;
class RowBuffer;
class TopicDatabase;

/// What a batch of segments or codings handed to one code came to, counted
/// from the code's rows before and after the batch: made, the codings the
/// code holds now that it did not hold before; joined, the others handed
/// over, which went into a coding of the code (widening it where they
/// reached beyond it) or that a coding of the code held already; merged,
/// the codings the code held before that are gone, fused into another one
/// by a segment that met both. The code gains made - merged codings. Segments
/// that were not taken at all (an absent document) count in none.
struct CodingTally {
    qint32 made = 0;
    qint32 joined = 0;
    qint32 merged = 0;
    /// Where a joined comment was longer than a comment holds and was cut,
    /// one line per coding that holds a cut comment (CodingPlace).
    QStringList cutComments;
};

/// The message that tells the user what a batch came to: "N codings made",
/// with how many went into existing ones when any did, and how many the code had were
/// merged into others when any were; moved: how many moved first. Comments
/// that were cut are counted and placed on lines of their own.
QString CodingTallyText(const CodingTally& tally, bool moved = false);

/// @short The codings the user makes in the open project: adding one with
/// the overlap rules and the counters it changes, copying and moving
/// codings to another code, the pending codings that wait to be pasted, a
/// batch of segments coded in one transaction, and the coding actions with
/// their undo.
///
/// Owned by the project document for its whole life. It writes through the
/// store it is given and announces through the registry; the state of the
/// document's other concerns that a coding touches (activation, the shares
/// and categorical values of codes, deletion, the retrieval run, the frame)
/// it asks of the document, so that each rule lives in one place. Not
/// re-entrant: a broadcast must not add a coding while one is being added.
class Codings {
public:
    /// settings: the project's retrieval settings (weight filter, function).
    Codings(CKorDoc& document, TopicDatabase& db, ObjectListRegistry& registry, OptionsRecord& settings);
    ~Codings();
    Codings(const Codings&) = delete;
    Codings& operator=(const Codings&) = delete;

    /// Writes the coding of record, or merges it into an overlapping coding
    /// of the same code as overlapMode (OverlapMode) says, in one
    /// transaction with the counters of code and document, then announces.
    /// Refused (false, nothing written): an absent document or code (code 0
    /// checks no overlap), a record an equal coding holds or mode Drop
    /// drops. A reversed range is turned round, the weight kept within 0 to
    /// 100. actionId 0 receives the new coding's key (a merge leaves it 0),
    /// -1 stores no action, any other value is stored. record.Text moves
    /// into the row; record.ID names the stored coding. commitEdits first
    /// has the frame write the browser's edits. True when the coding counts
    /// as activated (IsActivated) and passes the weight filter: the caller
    /// then reruns the retrieval once. In mode Replace a record that meets
    /// one coding of the code gives it its extent; one that meets two or
    /// more joins them into the first, over the union of all, which keeps
    /// its weight and takes the others' comments; where those comments would
    /// not fit one, the join is refused unless the user allows the cut when
    /// asked (outside an undo record nothing gives it back). Outside a
    /// transaction of the document and an undo record of the caller's, a new
    /// coding of an action is written with its part of the action's undo
    /// record.
    bool AddCoding(CodingRecord& record, qint32& actionId, OverlapMode overlapMode, bool* written = nullptr,
                   bool commitEdits = true);
    /// Codes the ranges of one browser selection (mode Replace) as one
    /// coding action. Where the selection joins codings whose comments
    /// together do not fit the field, the user is asked once, before
    /// anything is written, naming each coding whose comment would be cut
    /// and by how much: no undo gives a join back. The selection is judged
    /// whole: a later range meets what an earlier one widened. False when
    /// nothing was handed over, the user said No or the project refused
    /// the trial (nothing changed). belongs as AddCoding's result. A single
    /// AddCoding of a selection that would cut asks the same itself.
    bool CodeSelection(QList<CodingRecord>& ranges, qint32& actionId, bool& belongs);
    /// Looks among the codings of the record's document with its code and
    /// page (IsText 2: and its PosX1) for one equal to the record (result
    /// Drop, ID the equal coding's) or overlapping it (OverlapResult by
    /// mode, ID the coding's; Union and Intersection also change the
    /// record's extent). Ranges that only touch do not overlap. The record's
    /// own ID is skipped. store: default the project's.
    qint32 FindOverlappingCoding(CodingRecord& record, OverlapMode overlapMode,
                                 const TopicDatabase* store = nullptr) const;

    /// Codes every segment with the code and weight as one coding action,
    /// each widening the codings of the code that it meets to their union
    /// (they keep their weight and comment), all in one
    /// transaction: when a coding cannot be written or the transaction not
    /// committed, nothing of the batch stays and the windows start again.
    /// Segments that an equal coding holds are skipped. progress hears the
    /// running count of new codings written. What the code holds afterwards
    /// (nothing after a failure); belongs is set when a coding belongs in
    /// the current retrieval, which the caller then reruns. The browser's
    /// edits are the caller's to commit first.
    [[nodiscard]] CodingTally CodeSegments(QList<CodingRecord> records, qint32 code, qint32 weight,
                                           bool* belongs = nullptr, const std::function<void(qint32)>& progress = {});
    /// The segments of the codings (SegmentsOfCodings) coded once more.
    [[nodiscard]] CodingTally CodeSegments(const QList<qint32>& codings, qint32 code, qint32 weight,
                                           bool* belongs = nullptr, const std::function<void(qint32)>& progress = {});
    /// The segments of the codings (absent ones skipped) as records a batch
    /// codes once more: place, text, paragraphs and date, nothing of the
    /// old coding's author, comment, colour or action.
    QList<CodingRecord> SegmentsOfCodings(const QList<qint32>& codings);

    /// Gives the coding named by record.ID the record's extent, paragraphs,
    /// preview, text (moved), area and coverage, and announces it; false
    /// (record.Text cleared) when the coding is absent or was not written.
    /// withText: the coding moves with an edit of its text.
    [[nodiscard]] bool UpdateCodingSegment(CodingRecord& record, bool withText = false);

    /// The batch of a CKorDoc::Transaction, from its outermost begin to
    /// its end: new codings wait to be announced together (announce, once
    /// committed) or forgotten (after a rollback).
    void BeginBatch();
    /// True once a coding of the open Transaction could not be written
    /// (the store refused it, not the overlap rules): the transaction can
    /// only roll back, which takes back what that coding wrote too.
    bool BatchFailed() const { return m_batchFailed; }
    /// The codings waiting, as (topic, id).
    QSet<std::pair<qint32, qint32>> HeldObjects() const;
    void EndBatch(bool announce);
    /// CKorDoc::CountNewCodingsAtCommit: from now until the batch ends, the
    /// counters a new coding changes are counted up here and put in their
    /// rows by WriteHeldCounts, once per row.
    void CountAtCommit();
    /// Puts the counted-up counters in their rows; false, and the batch
    /// failed, when a row refused them. Nothing to do without any.
    bool WriteHeldCounts();
    /// While counting at commit: the run added its last coding to the
    /// document for now, and the document's counters take the codings held
    /// so far, in memory and in the file, which writes them beside the run
    /// (a run's new codings touch thousands of documents). False, and the
    /// batch failed, when the file refuses them.
    bool SettleDocument(qint32 document);

    /// Adds a copy of the coding (with its text) to the code, dropped when
    /// the code already overlaps it there, and reruns the retrieval when it
    /// belongs in it. False when the code is the coding's own or absent;
    /// true otherwise, also for an absent coding.
    [[nodiscard]] bool CopyCodingToCode(qint32 coding, qint32 code);
    /// As the copy, but an overlapping coding of the code widens to hold
    /// the segment, and the coding is deleted once its copy is stored; its
    /// comment is carried over (after a blank line when the target has
    /// one). A move that made a new coding is a coding action whose undo
    /// brings the coding back.
    [[nodiscard]] bool MoveCodingToCode(qint32 coding, qint32 code);

    /// Remembers the code whose codings PastePendingCodings copies (copy)
    /// or moves.
    void SetPendingCodings(qint32 code, bool copy);
    qint32 PendingCode() const { return m_pendingCode; }
    bool IsPendingCopy() const { return m_copyPendingCodings; }
    /// Forgets the pending code (the copy flag stays, as the user set it).
    void ForgetPendingCode() { m_pendingCode = 0; }
    /// Copies or moves every coding of the pending code to the target as
    /// one coding action, widening the target's codings they meet (its undo
    /// record brings back what the action widened, merged or moved) and
    /// forgets the pending code; the retrieval reruns once when a coding
    /// belongs in it. The former pending code; 0 when none was pending, the
    /// target is absent or is the pending code itself, or the project
    /// refused a write (nothing changed); the pending code is then kept.
    /// tally: what the target holds of them afterwards.
    [[nodiscard]] qint32 PastePendingCodings(qint32 target, CodingTally* tally = nullptr);

    /// The weight the coding options dialog offers next (0 to 100); -1
    /// until a batch was coded in this session.
    qint32 BatchCodingWeight() const { return m_batchCodingWeight; }
    void SetBatchCodingWeight(qint32 weight) { m_batchCodingWeight = weight; }

    // Coding actions: the codings one user action made share its number
    // (TAID); the first coding's key names the action.
    /// The greatest coding action below bound (0: no bound) and, in code,
    /// the code of a coding of it; 0 when there is none.
    qint32 FindPreviousAction(qint32& code, qint32 bound) const;
    qint32 CountActionCodings(qint32 action) const;
    /// Up to count lines "<code's full name>  (<codings>)" for the most
    /// recent coding actions, newest first; true.
    bool BuildCodeRankingList(qint32 count, QStringList& lines) const;
    /// Undoes the action n steps below the most recent one (0: the most
    /// recent) in one transaction: deletes its codings and puts back, as
    /// its undo record keeps them, the codings it widened, narrowed or
    /// deleted. Later work stays whole: a comment or weight given since to
    /// a coding it changed is kept where the action did not change that
    /// field; where later work changed what the undo would delete or put
    /// back, or coded that text on the code again, the undo refuses before
    /// it runs and refusal says what stands in the way. False (nothing
    /// changed) when there are fewer actions, the undo is refused or the
    /// project refused a write (refusal then empty).
    [[nodiscard]] bool UndoCodingAction(qint32 n, QString* refusal = nullptr);
    /// The codings an undo of that action cannot put back as they were: for
    /// an action stored without an undo record (by an earlier version), the
    /// other codings of its code that were written when it was (it may have
    /// changed them); empty when it has a record or changed none.
    QList<qint32> UnrestorableCodings(qint32 n);

    // The undo record of a coding action: the codings older than the action
    // that it changed or deleted, each as it was before, and each coding it
    // left (made or changed) as it left it, by which its undo tells later
    // work. The commands that make an action record it themselves; a caller
    // that makes one of many AddCoding calls inside a transaction of the
    // document records it around them.
    /// Starts recording: codings with keys up to the current mark count as
    /// older than the action.
    void BeginUndoRecord();
    /// Stores the record under the action, joined to one stored under it
    /// before, and stops recording; false when the project refused it. An
    /// action that changed codings but left none of its own (all it handed
    /// to code went into codings the code held) is listed among the
    /// actions without codings, so that its undo gives back what it
    /// changed, cut comments included; action 0 then takes a number of its
    /// own first. Nothing is stored for an action 0 that changed nothing.
    [[nodiscard]] bool StoreUndoRecord(qint32& action, qint32 code);
    /// Stops recording without storing.
    void EndUndoRecord();
    /// Inside the transaction that stores the browser's edits of a
    /// document: what the undo records keep of its codings follows the
    /// edits as the codings did (FollowCodedExtent), so that an undo puts
    /// a coding back where its text lies now. A coding whose text changed
    /// takes its segment's text and preview from the new text; one whose
    /// whole text went is kept as gone. False when the project refused a
    /// write.
    [[nodiscard]] bool FollowDocumentEdits(const DocumentEdits& edits);
    /// The codings a stored undo record names as overlapping, before its
    /// action, the codings it puts back, with their places: an undo may lay
    /// those back over them where they stand still. False for bytes that
    /// are no record this version reads.
    static bool StoodBeforeAction(const QByteArray& record, QList<CodingRecord>& stood);
    /// Before a command changes or removes a coding that is not its own:
    /// where the coding's action keeps no record of what it left (stored by
    /// an earlier version, or by an import), its codings as they stand now
    /// become that record, so that its undo sees the change and keeps it or
    /// refuses. False when the project refused the record.
    [[nodiscard]] bool KeepActionAsItStands(qint32 coding);

private:
    /// What adding one coding came to.
    enum class Added {
        Refused,      ///< nothing to write: refused, equal or dropped
        Failed,       ///< the store refused a write; nothing changed
        Stored,       ///< written or merged
        InRetrieval,  ///< written or merged, and it belongs in the retrieval
    };
    Added Add(CodingRecord& record, qint32& actionId, OverlapMode overlapMode, bool commitEdits);
    /// Whether an add took the record: written, merged, or held already by
    /// an equal coding (whose key it then names).
    static bool Taken(Added added, const CodingRecord& record);
    /// The greatest key a coding has had: new codings get greater ones.
    qint32 CodingKeyMark() const;
    /// The codings of the code: all, and those with keys above mark.
    std::pair<qint32, qint32> CodingsOfCode(qint32 code, qint32 mark) const;
    /// Of handed codings taken by the code, which held `held` codings
    /// before: those it holds with keys above mark are made, the rest
    /// joined; the held ones it no longer holds were merged away.
    CodingTally TallyOf(qint32 code, qint32 mark, qint32 handed, qint32 held) const;
    /// Reversed ranges turned round, the weight kept within 0 to 100.
    static void Normalise(CodingRecord& record);
    /// Where the record (mode Replace) meets a coding of its code besides
    /// the one it names, a selection joins them: the overlap of the record
    /// taken as widening (ID and extent of the first); nothing otherwise.
    std::optional<qint32> JoinOverlap(CodingRecord& record) const;
    /// FindOverlappingCoding, skipping the listed codings.
    static qint32 ScanOverlaps(CodingRecord& record, OverlapMode mode, const TopicDatabase& store,
                               const QSet<qint32>& skip);
    /// Every coding but the skipped ones that ScanOverlaps would find for
    /// the record, one after the other, in one pass: the equal ones first.
    static QList<qint32> MeetingCodings(const CodingRecord& record, const TopicDatabase& store,
                                        const QSet<qint32>& skip);
    /// restoredKey: the key of a coding an undo puts back, with the
    /// record's action and colour; -1 for a new coding.
    Added WriteNewCoding(CodingRecord& record, qint32& actionId, qint32 restoredKey = -1);
    /// given: the record's extent before the overlap test changed it
    /// (start, finish, x1, x2).
    Added MergeCoding(CodingRecord& record, OverlapMode mode, const std::array<qint32, 4>& given);
    /// The further codings of the code that the record's extent meets, which
    /// a merge into the coding it names (ID) deletes; where the mode grows
    /// the coding, the record's extent takes in each.
    QList<qint32> AbsorbedBy(CodingRecord& record, OverlapMode mode) const;
    /// The comment a merge leaves on the coding that stays: its own
    /// (`comment`), the one the record hands over where it widens, then
    /// those of the codings it absorbs.
    QString JoinedComment(QString comment, const CodingRecord& record, OverlapMode mode,
                          const QList<qint32>& absorbed) const;
    /// A coding whose joined comment did not fit the field, and how many
    /// characters of it were (or would be) cut.
    struct CommentCut {
        qint32 coding = 0;
        qsizetype lost = 0;
        QString place;  // CodingPlace, where taken before the coding went
    };
    /// What the selection's join into the coding the record names (widened
    /// by the overlap test) would cut; nothing where it fits.
    std::optional<CommentCut> CommentCutOfJoin(const CodingRecord& record) const;
    /// The same for a selection as the browser hands it over; nothing where
    /// it joins no codings.
    std::optional<CommentCut> CommentCutOfSelection(CodingRecord record) const;
    /// Whether two of the ranges lie in one place (document, page and, for
    /// a text range on a page, row), where one may meet what another made.
    static bool ShareAPlace(const QList<CodingRecord>& ranges);
    /// What a selection of several ranges would cut, each coding once with
    /// all it would lose: tried range by range, as the coding does it, in a
    /// transaction rolled back. False when the project refused the trial.
    bool TrySelection(const QList<CodingRecord>& ranges, QList<CommentCut>& cuts);
    /// Asks whether the joins may cut these comments; true for Yes.
    bool AgreeToCutComments(const QList<CommentCut>& cuts) const;
    /// Where a researcher finds the coding: document, code, paragraph and
    /// the first words of its text.
    QString CodingPlace(qint32 coding) const;
    /// The fields AddCoding takes from the record; the action only for a
    /// new row (a merged coding keeps its own).
    void FillCodingRow(RowBuffer& row, CodingRecord& record, std::optional<qint32> action);
    /// Stored or InRetrieval: whether the coding belongs in the current
    /// retrieval (its document activated, its code retrieved, its weight
    /// within the filter).
    Added StoredAs(const CodingRecord& record) const;
    /// Adds to an integer field of the row and writes that field alone to
    /// the file and the table.
    static bool AddToStoredCount(RowBuffer& row, qint32 field, qint32 delta);
    /// Adds codings to the document's count and to its code variables'
    /// counts (field -> codings).
    bool AddToDocumentCounts(qint32 document, qint32 codings, const std::map<qint32, qint32>& ofVariables);
    /// Counts a new coding in the held counters (CountAtCommit).
    void HoldCounts(const CodingRecord& record);
    /// Announces a new coding and what its counters changed.
    void AnnounceNewCoding(qint32 coding, qint32 document, qint32 code);
    /// A new coding of the open batch, not yet announced.
    struct HeldCoding {
        qint32 coding;
        qint32 document;
        qint32 code;
        qint32 start;
    };
    /// Announces the batch's codings (in the order they were written) as
    /// AnnounceNewCoding one after the other would leave the panes.
    void AnnounceBatch(const QList<HeldCoding>& codings);
    /// The coding added to the lists of its document and its code.
    void AnnounceAdded(const HeldCoding& coding);
    /// The objects whose counters a new coding changed, in the order
    /// AnnounceNewCoding tells of them; each once.
    void AnnounceCountersOf(const HeldCoding& coding, QSet<std::pair<qint32, qint32>>& told);
    /// The coding with its text, without its id; false when it is absent.
    bool ReadCodingRecord(qint32 coding, CodingRecord& record);
    /// One pass over the codings: each action (TAID above 0) with its
    /// number of codings and the code of its first coding, newest first.
    struct CodingAction {
        qint32 action;
        qint32 count;
        qint32 code;
    };
    QList<CodingAction> ListCodingActions() const;
    /// The codings of the action.
    QList<qint32> ActionCodings(qint32 action) const;
    /// Joins the comment to the target's (AppendCodingComment), keeping the
    /// target's state for the undo first and noting a cut.
    [[nodiscard]] bool AppendComment(qint32 target, const QString& comment);
    /// Notes that the joined comment of the coding was cut by lost characters.
    void NoteCutComment(qint32 coding, qsizetype lost);
    /// The codings whose comment was cut since the last call, each once and
    /// only where it still stands, named by CodingPlace.
    QStringList TakeCutComments();
    /// The same as cuts, each coding once with all it lost.
    QList<CommentCut> TakeCommentCuts();

    struct PriorCoding {
        bool deleted = false;  // the action deleted it (else it changed it)
        CodingRecord record;   // with its ID
        bool erased = false;   // an edit removed all of its text since (kept where it lay then)
    };
    struct LeftCoding {
        bool own = false;     // the action made it
        CodingRecord state;   // its ID, place, extent, weight and comment
        bool erased = false;  // an edit removed all of its text since
    };
    struct UndoRecord {
        QList<PriorCoding> priors;
        QList<LeftCoding> left;
        // False where the record was made after the action (it was stored
        // without one): what the action changed before is unknown.
        bool priorsKnown = true;
        QHash<qint32, QString> codeNames;  // the priors' codes, to name one deleted since
        // The codings of their codes that overlapped the priors before the
        // action, by place: what comes back may overlap them again while
        // they stand there still.
        QList<CodingRecord> stood;
    };
    /// What stands in the way of an undo, at one coding.
    struct Obstacle {
        enum Kind { Changed, CodedSince, CodeGone, OutsideText, TextDeleted } kind;
        CodingRecord coding;  // as it is now, or as the action left it when gone
    };
    /// What an undo puts back.
    struct UndoPlan {
        QList<CodingRecord> changed;  // codings it changed, as they come back
        QList<CodingRecord> deleted;  // codings it deleted, as they come back
    };
    /// Keeps the coding as it is now, unless it is new or kept already,
    /// with the older codings of its code that overlap it.
    void RecordPrior(qint32 coding, bool deleted);
    /// The codings of the record's code that overlap it in its place (an
    /// equal one too), but for those skipped.
    QList<qint32> OverlapsOf(const CodingRecord& record, const QSet<qint32>& skip) const;
    /// The coding with its ID, its text only withText; false when it is
    /// absent.
    bool ReadCodingState(qint32 coding, CodingRecord& state, bool withText = false) const;
    static bool SamePlace(const CodingRecord& a, const CodingRecord& b);
    static bool SameState(const CodingRecord& a, const CodingRecord& b);
    /// Whether the coding holds every stored field as the record keeps it.
    bool StoredAsRecorded(const CodingRecord& prior) const;
    /// Joins the part to the record stored under the action, or stores it;
    /// fresh: the action began with this part, so nothing is stored yet.
    [[nodiscard]] bool AddToUndoRecord(qint32 action, const UndoRecord& part, bool fresh);
    /// A coding that an action after the one undone changed or merged away.
    struct LaterChange {
        qsizetype action;  // the most recent such action: its index in the list
        CodingRecord was;  // the coding before it
    };
    /// The undo of the action against the project as it is now: what it
    /// puts back, or what stands in the way.
    /// met: the codings a merge left as they were, by which an action
    /// without codings of its own is listed.
    QList<Obstacle> PlanUndo(const UndoRecord& record, const QList<qint32>& own, const QList<qint32>& met,
                             const QHash<qint32, LaterChange>& later, UndoPlan& plan) const;
    /// The codings that the records of the actions before the n-th in the
    /// list (those after it) keep as they were before them.
    QHash<qint32, LaterChange> LaterChanges(qsizetype n, const QList<CodingAction>& actions) const;
    /// The refusal that names the obstacles; a later action that changed a
    /// coding is named to be undone first.
    QString RefusalText(qsizetype n, const QList<CodingAction>& actions, const QList<Obstacle>& obstacles,
                        const QHash<qint32, LaterChange>& changes, const QHash<qint32, QString>& codeNames) const;
    /// Whether the coding, as a record read from the file would put it
    /// back, lies within its document: a text range inside a rich text.
    bool FitsItsDocument(const CodingRecord& coding) const;
    /// The line of the undo list for the action.
    QString ActionLine(const CodingAction& action) const;
    /// Puts back a coding the action changed, as the record keeps it.
    [[nodiscard]] bool RestoreChangedCoding(const CodingRecord& prior);
    /// The action's stored record, empty when it has none; inSettings: it
    /// stands where an earlier version kept it, among the settings.
    bool ReadUndoRecord(qint32 action, QByteArray& stored, bool* inSettings = nullptr) const;
    [[nodiscard]] bool WriteUndoRecord(qint32 action, const UndoRecord& record, bool inSettings);
    [[nodiscard]] bool DeleteUndoRecord(qint32 action);
    /// The actions whose records hold codings of the document. A file whose
    /// records were written before they were indexed by document has them
    /// indexed first, those among the settings moved to the others.
    bool UndoRecordsOf(qint32 document, QList<qint32>& actions);
    [[nodiscard]] bool IndexUndoRecords();
    /// Moves the record's codings of the edited document with the edits;
    /// text: the new text, loaded when a coding's own text changed. True
    /// when anything moved.
    bool FollowEdits(UndoRecord& record, const DocumentEdits& edits, std::unique_ptr<CRichEditCtrlEx>& text) const;
    /// The codings a merge left as they were, of an action listed without
    /// codings of its own.
    QList<qint32> MetCodings(qint32 action) const;
    /// The settings key an earlier version kept the action's record under.
    static QString UndoRecordKey(qint32 action);
    static QByteArray EncodeUndoRecord(const UndoRecord& record);
    static bool DecodeUndoRecord(const QByteArray& bytes, UndoRecord& record);

    CKorDoc& m_document;
    CKorDocPrivate& m_state;  // the helpers the document shares with its parts
    TopicDatabase& m_db;
    ObjectListRegistry& m_registry;
    OptionsRecord& m_settings;
    qint32 m_pendingCode = 0;          // the code whose codings wait to be pasted onto another
    bool m_copyPendingCodings = true;  // pasting copies them; false: moves them
    qint32 m_batchCodingWeight = -1;   // the coding options dialog's weight
    bool m_batching = false;           // new codings wait in m_held for EndBatch
    bool m_batchFailed = false;        // a write of the open batch failed
    QList<HeldCoding> m_held;
    // Counters of new codings not yet in their rows (CountAtCommit).
    struct HeldInDocument {
        qint32 codings = 0;
        qint32 settled = 0;  // of them already in the document's row (SettleDocument)
        // The document had no coding of the code before the batch: its
        // codings of the code are those below, the batch's.
        bool fresh = false;
        QList<std::pair<qint32, CodingExtent>> extents;  // page, extent
    };
    struct HeldCodeCounts {
        qint32 codings = 0;
        qint32 documents = 0;  // documents that had no coding of the code before
        qint32 activated = 0;  // codings in activated documents
        bool hadNone = false;  // the code had no coding before the batch
        std::map<qint32, HeldInDocument> byDocument;
    };
    /// The overlap test of an add against the batch's own codings where they
    /// are all the code has in the document: Free, or Drop for a dropping
    /// add; nullopt where the scan must decide.
    std::optional<qint32> HeldOverlap(const CodingRecord& record, OverlapMode overlapMode) const;
    bool m_recording = false;  // RecordPrior keeps what it is handed
    qint32 m_recordMark = 0;   // codings above it are the action's own
    QList<PriorCoding> m_priors;
    QHash<qint32, qsizetype> m_priorAt;  // coding -> index in m_priors
    QHash<qint32, QString> m_priorCodeNames;
    QList<CodingRecord> m_stood;  // UndoRecord::stood, while recording
    QSet<qint32> m_stoodKeys;
    // While recording: actions known to keep a record of what they left,
    // and the codings of each action, found in one pass when first needed.
    QSet<qint32> m_tracedActions;
    std::optional<QHash<qint32, QList<qint32>>> m_codingsByAction;
    // The text of the document a batch merged into last, laid out once for
    // all its merges there.
    struct LaidOutText;
    std::unique_ptr<LaidOutText> m_laidOut;
    QList<CommentCut> m_cutComments;  // codings whose joined comment was cut, as noted
    bool m_cutsAgreed = false;    // the user allowed the selection's joins to cut comments
    bool m_trying = false;        // a selection is tried in a transaction that is rolled back
    QList<qint32> m_made;                // the codings written while recording
    bool m_countAtCommit = false;
    bool m_heldExtentsKnown = true;  // no merge changed a coding since the batch began
    std::map<qint32, HeldCodeCounts> m_heldCounts;
};
