#pragma once

// Deletion of project objects: the store removes an object with everything
// that depends on it; this part keeps what only memory holds right (the
// counters of codes, the categorical values, the map links, the ids the
// document keeps) and tells the windows what went and what changed.

#include "store/topictable.h"

#include <QList>
#include <QStringList>

struct CKorDocPrivate;

/// @short The deletion of project objects, a part of the document's state.
/// The document's delete operations and the codings part call it.
class ObjectDeletion {
public:
    explicit ObjectDeletion(CKorDocPrivate& state) : m_state(state) {}
    ObjectDeletion(const ObjectDeletion&) = delete;
    ObjectDeletion& operator=(const ObjectDeletion&) = delete;

    /// What a coding counted in, kept until its row is gone.
    struct CodingTrace {
        qint32 document;
        qint32 code;
        bool documentActivated;
    };
    /// What a deletion removed and changed, filled as it goes.
    struct Deletion {
        QList<ObjectRef> removed;  // dependants, then the object, per object
        QList<ObjectRef> changed;
        QList<CodingTrace> codings;
    };
    /// Inside the caller's transaction: deletes the rows through the store,
    /// keeps the memory-only counters of codes, the categorical values and
    /// the map links right, and lists what went and what changed.
    bool DeleteRowsInTransaction(qint32 topic, const QList<qint32>& keys, Deletion& deletion,
                                 int progressText = 0);
    /// False when the project refused a categorical value: the deletion fails.
    [[nodiscard]] bool SettleRemovedCodings(const QList<CodingTrace>& codings);
    bool DeleteMapLinksOf(qint32 link, Deletion& deletion);
    /// The removed objects, then each changed one that was not removed, once;
    /// with a text, the wait window counts the changed ones with it.
    void AnnounceDeletion(const Deletion& deletion, int progressText = 0);
    bool DeleteTopicRows(qint32 topic, const QList<qint32>& keys, int progressText = 0);
    // Deletion of any object; single codings, links and media marks go
    // through DeleteRowsInTransaction.
    bool DeleteItemsInTransaction(const QList<ObjectRef>& items, Deletion& deletion);
    /// Forgets the ids the document keeps of the objects that went.
    void RepairAfterDeletion(const QList<ObjectRef>& removed);
    /// Offers the copies in the externals folder of the files that deleted
    /// documents named, unless a remaining document names them too.
    void OfferExternalCopies(QStringList& files);

private:
    CKorDocPrivate& m_state;
};
