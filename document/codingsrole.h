#pragma once

#include "document/codingrecord.h"
#include "document/memorecords.h"
#include "document/teamexchangeservice.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

struct ObjectRef;

/// @short Codings, memos, links and media marks, and the deletion of
/// project objects.
/// The project document (CKorDoc) implements it; a window that needs no
/// more of the document includes this header instead of kordoc.h.
class CodingsRole {
public:
    // ---- Codings ---------------------------------------------------------------
    // A coding is a segment of a document assigned to a code: a range of
    // rich-edit positions, or a rectangle (PosX1, StartChar)-(PosX2,
    // FinishChar) on a page. A stored end one past the text's length (older
    // files counted the last paragraph mark) is kept as stored and read as
    // the text's end. Codings of code 0 are temporary rows and count nowhere.

    /// Writes the coding of record, or merges it into an overlapping coding
    /// of the same code as overlapMode (OverlapMode) says; the file first,
    /// in one transaction with the counters of code and document, then the
    /// broadcasts. Refused (false, nothing written): an absent document, an
    /// absent code (code 0 is allowed and checks no overlap), a record that
    /// an equal coding already holds or that mode Drop drops. A reversed
    /// range is turned round and the weight kept within 0 to 100. actionId
    /// 0 receives the new coding's key (a merge keeps the coding's own
    /// action and leaves actionId 0), -1 stores no action, any other value
    /// is stored as given. record.Text moves into the row; record.ID names
    /// the stored coding afterwards. commitEdits first has the frame write
    /// the browser's edits. True when the coding was written or merged into
    /// an activated code (or one under an activated code with subcodes
    /// included, or the code of the current retrieval function) of an
    /// activated document and passes the weight filter: the caller then
    /// reruns the retrieval once (RunRetrieval), whatever the function.
    virtual bool AddCoding(CodingRecord& record, qint32& actionId, OverlapMode overlapMode, bool* written = nullptr,
                   bool commitEdits = true) = 0;
    /// Looks among the codings of the record's document with its code and
    /// page (IsText 2: and its PosX1) for one equal to the record (result
    /// Drop, ID the equal coding's) or overlapping it (OverlapResult by
    /// mode, ID the coding's; Union and Intersection also change the
    /// record's extent). Ranges that only touch do not overlap. The record's
    /// own ID is skipped. store: default the project's.
    virtual qint32 FindOverlappingCoding(CodingRecord& record, OverlapMode overlapMode, const TopicDatabase* store = nullptr) const = 0;
    /// Gives the coding named by record.ID the record's extent, paragraphs,
    /// preview, text (moved), area and coverage, and announces it; false
    /// (record.Text cleared) when the coding is absent or was not written.
    [[nodiscard]] virtual bool UpdateCodingSegment(CodingRecord& record) = 0;
    /// Writes text (cut to 127 units) into the coding's comment only when
    /// that is empty and the text is not; announced.
    [[nodiscard]] virtual bool SetCodingComment(qint32 coding, const QString& text) = 0;
    virtual QString GetCodingComment(qint32 coding) const = 0;
    /// Stores the weight (pulled into 0 to 100) of the coding and announces
    /// it; false when the coding is absent, the weight is the stored one or
    /// the row was not written.
    [[nodiscard]] virtual bool SetCodingWeight(qint32 coding, qint32 weight) = 0;
    /// Replaces the comment of a coding or media mark (cut to 127 units)
    /// and announces it; false when the row is absent, the comment is the
    /// stored one or the row was not written.
    [[nodiscard]] virtual bool ReplaceComment(qint32 topic, qint32 key, const QString& text) = 0;
    /// Adds a copy of the coding (with its text) to the code, dropped when
    /// the code already overlaps it there, and reruns the retrieval when it
    /// belongs in it. False when the code is the coding's own or absent;
    /// true otherwise, also for an absent coding.
    [[nodiscard]] virtual bool CopyCodingToCode(qint32 coding, qint32 code) = 0;
    /// As the copy, but an overlapping coding of the code takes the extent,
    /// and the coding is deleted once its copy is stored; its comment is
    /// carried over (after a blank line when the target has one).
    [[nodiscard]] virtual bool MoveCodingToCode(qint32 coding, qint32 code) = 0;
    /// Remembers the code whose codings PastePendingCodings copies (copy)
    /// or moves.
    virtual void SetPendingCodings(qint32 code, bool copy) = 0;
    virtual qint32 GetPendingCode() const = 0;
    virtual bool IsPendingCopy() const = 0;
    /// Copies or moves every coding of the pending code to the target (the
    /// copies as one coding action) and forgets the pending code; the
    /// retrieval reruns once when a coding belongs in it. The former
    /// pending code; 0 when none was pending, the target is absent or is
    /// the pending code itself (the pending code is then kept).
    [[nodiscard]] virtual qint32 PastePendingCodings(qint32 target) = 0;
    /// The greatest coding action below bound (0: no bound) and, in code,
    /// the code of a coding of it; 0 when there is none.
    virtual qint32 FindPreviousAction(qint32& code, qint32 bound) const = 0;
    virtual qint32 CountActionCodings(qint32 action) const = 0;
    /// Up to count lines "<code's full name>  (<codings>)" for the most
    /// recent coding actions, newest first; true.
    virtual bool BuildCodeRankingList(qint32 count, QStringList& lines) const = 0;
    /// Deletes every coding of the action n steps below the most recent one
    /// (0: the most recent), in one transaction; false when there are fewer
    /// actions or the deletion failed.
    [[nodiscard]] virtual bool UndoCodingAction(qint32 n) = 0;
    /// Drops the ids of codings that exist without a code; absent ones stay.
    virtual void RemoveDeadCodings(QList<qint32>& ids) const = 0;
    /// The document's codings of the code; store: default the project's.
    virtual qint32 CountCodingsOfCodeInDocument(qint32 code, qint32 document, const TopicDatabase* store = nullptr) const = 0;
    /// documents x codes cells, cell i + k x documents for document i and
    /// the k-th code: the number of its codings of that code, and 1 in
    /// presence when there is any. With the weight filter on, codings whose
    /// weight lies outside it are left out.
    virtual void CountCodingsByDocumentAndCode(const QList<qint32>& documents, const QList<qint32>& codes,
                                       QList<qint32>& counts, QList<quint8>& presence) const = 0;
    /// Every window selects the coding's code.
    virtual void SelectCodingCode(qint32 coding) = 0;

    // ---- Deleting single codings, links and media marks -----------------------
    // Each deletes through the store in one transaction (the counters of the
    // rows that counted the object kept right), then tells every window:
    // the removed dependants, the object, then the changed objects once
    // each. False, with nothing changed and nothing announced, when the row
    // is absent or the file refused the deletion.

    [[nodiscard]] virtual bool DeleteCoding(qint32 coding) = 0;
    /// Codings in one transaction, announced together.
    [[nodiscard]] virtual bool DeleteCodings(const QList<qint32>& codings) = 0;
    /// Deletes both ends of a link pair and the map links naming either.
    [[nodiscard]] virtual bool DeleteLink(qint32 link) = 0;
    /// The mark alone; DeleteMediaMark also closes the gap in the times.
    [[nodiscard]] virtual bool DeleteMediaMarkRow(qint32 mark) = 0;

    // ---- Memos, links and media marks -----------------------------------------

    /// A free memo: title (empty: "Memo <key>"; cut to 63 units), author
    /// (empty: the user name), date (invalid: now), rich text (empty: none);
    /// announced. The new id; 0 on failure.
    [[nodiscard]] virtual qint32 NewMemo(const QString& title, const QString& author, const QDateTime& date, const QByteArray& rtf) = 0;
    /// A memo at a place in the document ("Memo <key>"); the document's
    /// memo count rises. The new id; 0 when the document is absent or the
    /// memo could not be written.
    [[nodiscard]] virtual qint32 NewDocumentMemo(qint32 document, qint32 page, qint32 position, qint32 paragraph) = 0;
    /// A new top-level rich-text document named after the memo: its title,
    /// author and date in bold, then its text. The new id; 0 when the memo
    /// is absent.
    [[nodiscard]] virtual qint32 NewDocumentFromMemo(qint32 memo) = 0;
    /// The memos linked to the code (with subcodes included: or to one of
    /// its subcodes), in store order; true.
    virtual bool CollectMemosOfCode(qint32 code, QList<qint32>& ids) = 0;
    /// The memos linked to any existing code, in store order; true.
    virtual bool CollectCodeMemos(QList<qint32>& ids) = 0;
    /// Writes title, author, type, date, text and codes of the memo in one
    /// commit and announces the change; false (nothing written, nothing
    /// announced) when the memo is absent or the store refuses.
    [[nodiscard]] virtual bool StoreMemo(const MemoEdit& edit) = 0;
    /// False when a memo of the document has that page, position and title.
    virtual bool IsMemoPlaceFree(qint32 document, qint32 page, qint32 position, const QString& title,
                         const TopicDatabase* store = nullptr) const = 0;
    /// Stores a link end (Text moved in; ID set). An end with LinkID 0
    /// pairs with the oldest end still waiting for its partner, and both
    /// then name each other; without one it waits. False (nothing written
    /// or announced) for an absent document or a refused write.
    [[nodiscard]] virtual bool AddLink(LinkRecord& record) = 0;
    /// Gives the link the record's extent, page and text (moved); announced.
    [[nodiscard]] virtual bool UpdateLink(LinkRecord& record) = 0;
    /// Deletes the oldest end still waiting for its partner; false when none.
    virtual bool DeleteFirstLink() = 0;
    /// True while a link end waits for its partner.
    virtual bool HasWaitingLink() const = 0;
    /// False when a link of the document has exactly this place.
    virtual bool IsLinkPlaceFree(qint32 document, qint32 page, qint32 start, qint32 finish, qint32 x1, qint32 x2,
                         const TopicDatabase* store = nullptr) const = 0;
    /// One row per record for the document, in one transaction; announces
    /// nothing. False for an absent document or a refused write.
    [[nodiscard]] virtual bool AddMediaMarks(qint32 document, const QList<MediaMarkRecord>& marks) = 0;
    /// Writes the listed entries of the document's marks (times in
    /// milliseconds): an entry with an id updates its row, one without gets
    /// a new row, whose id goes into the entry, and is selected. One
    /// transaction; false when a write failed or the document is absent.
    [[nodiscard]] virtual bool StoreMediaMarks(qint32 document, QList<MediaTimestamp>& marks, const QList<qsizetype>& indexes) = 0;
    [[nodiscard]] virtual bool GetMediaMark(qint32 mark, MediaMarkRecord& record) const = 0;
    /// Deletes a mark of a document with at least two: the mark before it
    /// takes over its end, or, for the first mark, the next one starts at
    /// position 0 and time 0. False, nothing deleted, otherwise.
    [[nodiscard]] virtual bool DeleteMediaMark(qint32 mark) = 0;

    // ---- Deletion of project objects ------------------------------------------

    /// The objects of one user action, all in one transaction: all of them
    /// go or none. An object an earlier one took with it is skipped. False
    /// when nothing was deleted.
    [[nodiscard]] virtual bool DeleteItems(const QList<ObjectRef>& items) = 0;
    /// Removes the variable list's row of the field (codes: the codes'
    /// list) and announces it; false when there is none.
    [[nodiscard]] virtual bool DeleteVariableListRow(qint32 field, bool codes) = 0;

protected:
    ~CodingsRole() = default;
};
