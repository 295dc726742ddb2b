#pragma once

#include "document/lexicalservice.h"
#include "document/memorecords.h"
#include "foundation/colorhelpers.h"

#include <QList>
#include <QString>

struct AddFieldNotifyInfo;
struct CompareRowsNotifyInfo;
struct DeleteFieldNotifyInfo;
struct DistinctValuesNotifyInfo;
struct FieldDescriptorNotifyInfo;
struct FieldIdsNotifyInfo;
struct FieldNamesNotifyInfo;
struct FieldPropertyNotifyInfo;
struct FieldTypeNotifyInfo;
struct FieldValueNotifyInfo;
struct ExpandStatesNotifyInfo;
struct ListNotifyInfo;
struct RecordNotifyInfo;

/// @short What the object lists and trees ask of the project: change
/// notices, list queries, the requests of the views on rows and fields, and
/// the changes they make.
/// The project document (CKorDoc) implements it; a window that needs no
/// more of the document includes this header instead of kordoc.h.
class ListsRole {
public:
    // ---- Change notifications and list queries ----------------------------

    /// Every window re-reads the object, then the frame's hook runs; the
    /// hook's answer.
    virtual bool NotifyChanged(qint32 topic, qint32 key) = 0;
    virtual void NotifyListChanged(qint32 topic, const QList<qint32>& keys) = 0;
    /// A change notice for every row of the topic that refers to the parent.
    virtual void NotifyRelatedChanged(qint32 topic, qint32 parentTopic, qint32 parentKey) = 0;
    /// Announces the subcodes of the code (0: the top-level codes) under
    /// it, then theirs, depth first.
    virtual void NotifyCodeSubtree(qint32 code) = 0;
    virtual int SelectInLists(qint32 topic, qint32 key) = 0;
    virtual int SelectDocumentInLists(qint32 document) = 0;
    virtual void SortLists(qint32 direction) = 0;
    virtual void SortGroupDocuments(qint32 group, qint32 direction) = 0;
    virtual void SortSets() = 0;
    virtual void SortSetMembers(qint32 set) = 0;
    virtual void SortCodeSets() = 0;
    virtual void SortCodeSetMembers(qint32 codeSet) = 0;
    virtual void SortSubcodes(qint32 code) = 0;
    /// Activated documents (5), codes (8) or codings (10); 0 for any other.
    virtual qint32 GetActivatedCount(qint32 kind) const = 0;
    /// Appends every subcode at any depth: each child, then its subcodes.
    virtual void CollectSubcodes(qint32 code, QList<qint32>& ids) const = 0;
    /// Adds a colour (COLORREF) to the codings colour filter once.
    virtual void AddColorFilterCode(quint32 color) = 0;
    virtual qint32 CountCodingsOfDocumentAndCode(qint32 document, qint32 code) const = 0;
    /// Announces the whole project to the windows again, as after opening.
    virtual void RebuildTree(bool resetFont) = 0;
    /// After a change the windows were not told of while it ran (an import,
    /// a merge): every window is reset and the trees are filled again, while
    /// the project stays open; the browser shows again the document it
    /// showed, when that is still there.
    virtual void RestartWindows(bool resetFont) = 0;

    // ---- Requests of the views on rows and fields ------------------------
    // Each answers in the record; a request on a topic, field or row that
    // does not exist answers false and changes nothing.

    /// One row; for an area coding read with its blobs also its picture.
    virtual void HandleGetRecord(RecordNotifyInfo& info) = 0;
    virtual void HandleGetFieldDescriptor(FieldDescriptorNotifyInfo& info) = 0;
    /// The sort callback of every list: one field of two rows, references
    /// by what the referenced rows show; rows that cannot be read last,
    /// equal values by key, so that a sort stays a strict weak ordering.
    virtual void HandleCompareRows(CompareRowsNotifyInfo& info) = 0;
    /// Writes one field from text. Refused (result untouched, nothing
    /// written): the key, references, counters, state and derived fields,
    /// a coding weight outside 0 to 100, a category name that any category
    /// has (case ignored), an entry text its category has, a number that
    /// is not wholly a number.
    virtual void SetItemFieldValue(FieldValueNotifyInfo& info) = 0;
    virtual void HandleGetDistinctValues(DistinctValuesNotifyInfo& info) = 0;
    /// Adds a user field; a documents' or codes' variable gets its row in
    /// the variable list.
    virtual void HandleAddField(AddFieldNotifyInfo& info) = 0;
    virtual void HandleSetFieldProperties(FieldPropertyNotifyInfo& info) = 0;
    /// Deletes a user field; codes whose variable it was forget it once
    /// the field is gone.
    virtual void HandleDeleteField(DeleteFieldNotifyInfo& info) = 0;
    virtual void HandleGetFieldIds(FieldIdsNotifyInfo& info) = 0;
    virtual void HandleGetFieldNames(FieldNamesNotifyInfo& info) = 0;
    /// Changes a user field's type; the reloaded topic keeps its activation
    /// and its memory-only fields.
    virtual void HandleChangeFieldType(FieldTypeNotifyInfo& info) = 0;
    /// -1, 0 or 1 as HandleCompareRows answers.
    virtual int CompareRowField(qint32 topic, qint32 fieldId, qint32 first, qint32 second) const = 0;

    // ---- Item texts and changes from the views ----------------------------

    /// Answers what the mask asks of the item (kind and id); handled is
    /// false when its row cannot be read.
    virtual void HandleItemQuery(ListNotifyInfo& info) = 0;
    /// Applies a rename, move, expansion, new index, content or view state
    /// from a view; handled is the commit's result. Views change only the
    /// expanded bit of a state; empty names are refused; a code never moves
    /// under itself or a subcode, nor a category under its own subtree.
    virtual void HandleItemChange(ListNotifyInfo& info) = 0;

    // ---- Expansion of many tree nodes at once --------------------------------
    /// Gives every listed object the expanded state as HandleItemChange does
    /// for one, all in one transaction; result is false (and nothing stays
    /// written) when the transaction could not be committed.
    virtual void HandleExpandStates(ExpandStatesNotifyInfo& info) = 0;
    virtual bool IsSpecialCode(qint32 code) const = 0;
    /// Sums of the Codes counters: of a document, of a group's documents
    /// (0: all documents), of the documents in a set (0: in every set), of
    /// the codes in a code set (0: in every code set).
    virtual qint32 CountDocumentCodings(qint32 document) const = 0;
    virtual qint32 CountGroupCodings(qint32 group) const = 0;
    virtual qint32 CountSetCodings(qint32 set) const = 0;
    virtual qint32 CountAllSetCodings() const = 0;
    virtual qint32 CountCodeSetCodings(qint32 codeSet) const = 0;
    virtual qint32 CountAllCodeSetCodings() const = 0;
    /// Gives every coding (memo) of the document the group, in one
    /// transaction, and announces them.
    [[nodiscard]] virtual bool SetCodingsGroup(qint32 document, qint32 group) = 0;
    [[nodiscard]] virtual bool SetMemosGroup(qint32 document, qint32 group) = 0;
    /// The document's media marks, by start position.
    [[nodiscard]] virtual bool LoadDocumentTimestamps(qint32 document, QList<MediaTimestamp>& marks) const = 0;
    /// Reads the time stamps of a transcript (hyperlinks "file=... time=ms",
    /// else "#hh:mm:ss-t#", which are replaced in the text) as marks; the
    /// media file of the links, "*" for the other stamps, empty for none.
    virtual QString ReadTranscriptTimestamps(CRichEditCtrlEx& edit, QList<TranscriptMark>& marks) = 0;
    /// Renames of codes refuse a name any code has (case ignored).
    virtual void SetUniqueCodeNames(bool on) = 0;

protected:
    ~ListsRole() = default;
};
