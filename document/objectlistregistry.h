#pragma once

#include "document/openmode.h"

#include <QList>
#include <QSet>
#include <QtGlobal>

#include <utility>
#include <vector>

class CPaneWnd;
class RegistryOwner;

/// @short The panes and list windows of the open project, and the broadcasts
/// by which the project document tells them of every change.
///
/// The project document holds one registry for the life of the program. It
/// owns neither its panes (they belong to the frame and the list windows)
/// nor its owner (the frame, which receives the hooks after the panes).
/// Panes leave in their destructor; the registry's destructor detaches the
/// panes still registered, so they never reach a destroyed registry.
///
/// Every walk visits the panes in registration order and reads the number of
/// panes again before each step, so a pane registered during a broadcast is
/// reached by it. A pane unregistered during a broadcast (itself or another,
/// for example a list window closing itself) is not called again: its entry
/// is cleared and the list compacted when the outermost broadcast ends.
/// Broadcasts may nest (a pane's handler may make the document broadcast).
/// UI thread only.
class ObjectListRegistry {
public:
    ObjectListRegistry() = default;
    ObjectListRegistry(const ObjectListRegistry&) = delete;
    ObjectListRegistry& operator=(const ObjectListRegistry&) = delete;
    ~ObjectListRegistry();

    /// Null until the frame sets itself; every owner hook is skipped while null.
    void SetOwner(RegistryOwner* owner) { m_pOwner = owner; }
    RegistryOwner* GetOwner() const { return m_pOwner; }

    /// Appends the pane. False for null; true (and no second entry) when it
    /// is already registered. A pane registered elsewhere leaves that registry.
    bool Register(CPaneWnd* pane);
    /// False when the pane is not registered.
    bool Unregister(CPaneWnd* pane);
    /// Position among the registered panes, -1 when absent.
    int IndexOf(const CPaneWnd* pane) const;
    int GetCount() const;

    /// The project closed: every pane drops its content, then the owner
    /// empties its quick-code list.
    /// Every pane's ResetContent, or its RestartContent when the open
    /// project's rows were rebuilt.
    void ResetAll(bool restart = false);
    /// Asks the owner to rebuild the shared list font.
    void RefreshOwner();

    /// Objects of one topic created under one parent: every pane that shows
    /// the parent adds them. Always true.
    bool NotifyAddedMany(qint32 topic, const QList<quint32>& ids, qint32 parentTopic,
                         qint32 parentId);
    /// One object created under a parent: every pane that shows the parent is
    /// offered it. True when at least one pane placed it.
    bool NotifyAdded(qint32 topic, qint32 id, qint32 after, qint32 parentTopic, qint32 parentId,
                     bool select);
    /// Asks the panes that show the object, in turn, to start renaming it;
    /// stops at the first that does. True when one did.
    bool BeginEditLabel(qint32 topic, qint32 id);
    /// Every pane removes the object, then the owner's removal hook runs.
    /// Always true.
    bool NotifyDeleted(qint32 topic, qint32 id);
    /// Objects of one topic gone together: every pane removes them all in
    /// one step, then the owner's removal hook runs for each. Always true.
    bool NotifyDeletedMany(qint32 topic, const QList<qint32>& ids);
    /// Every pane re-reads the object, then the owner's change hook runs.
    /// The hook's answer; false without owner.
    bool NotifyChange(qint32 topic, qint32 id);
    /// The objects of one topic took new places in their order, nothing
    /// else of them changed: every pane hears it once.
    void NotifyReordered(qint32 topic, const QList<qint32>& ids);
    /// Every pane that shows the object re-sorts its children.
    void SortChildren(qint32 topic, qint32 id, qint32 flag);
    /// Offers the object to each pane in turn; stops at the first that takes
    /// it. True when one did.
    bool ShowDocument(qint32 topic, qint32 id, OpenMode mode);
    /// Every pane selects the object. The number of panes called.
    int SelectObject(qint32 topic, qint32 id, qint32 flag);

    /// A broadcast kept while the registry is held.
    struct Notice {
        enum Kind : qint8 { Added, AddedMany, Deleted, Changed, Sorted, Reordered };
        Kind kind;
        qint32 topic;
        qint32 id;           ///< none for AddedMany
        qint32 after = 0;    ///< Added
        qint32 parentTopic = 0;
        qint32 parentId = 0;
        qint32 flag = 0;     ///< Added: select; Sorted: the flag
        QList<quint32> ids;  ///< AddedMany, Reordered
    };
    /// From now until Release, the broadcasts above reach neither pane nor
    /// owner: the changes are kept for the document's transaction, which
    /// sends them once committed (Announce) or drops them. Meanwhile the
    /// broadcasts that answer (NotifyAdded, NotifyChange, BeginEditLabel,
    /// ShowDocument, SelectObject) answer false or 0, and ResetAll and
    /// RefreshOwner do nothing. Holds do not nest.
    void Hold() { m_held = true; }
    /// Ends the hold; the changes kept, in their order.
    QList<Notice> Release();
    bool IsHeld() const { return m_held; }
    /// Sends kept changes merged per object: an object deleted among them
    /// is neither added nor changed before (nor deleted, when it was added
    /// among them; deletions of one topic in a row go together); each other object is told of a change once, where it
    /// first changed, and not at all when it was added among them or is in
    /// addedLater (the caller announces those as added afterwards); a new
    /// order goes out as it was kept, without the objects deleted after it.
    void Announce(const QList<Notice>& notices, const QSet<std::pair<qint32, qint32>>& addedLater = {});

private:
    /// Calls visit(pane) for each live pane, in order, until it answers true;
    /// true when one did.
    template <typename Visit>
    bool Walk(Visit visit);

    std::vector<CPaneWnd*> m_panes;   // registration order; null = left during a walk
    RegistryOwner* m_pOwner = nullptr;
    int m_walkDepth = 0;              // broadcasts under way (they nest)
    bool m_held = false;
    QList<Notice> m_notices;  // kept while held
};
