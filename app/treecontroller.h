#pragma once

#include "foundation/colorhelpers.h"
#include "foundation/commandtarget.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class CCommandManager;
class CKorDoc;
class CModelerDlg;
class CQuickCodeList;
class CTreePaneBase;
class FrameServices;
class QWidget;
class RequestOwner;
struct ContextTarget;
struct FrameViews;
struct ModelObjectCommandTarget;

/// @short The commands around the two trees (imports onto a node, the code
/// tree's list mode, new codes, colours and colour filters, the keys of a
/// tree) and the main Modeler window, opened one at a time.
///
/// The imports and the Modeler's object commands are carried out elsewhere:
/// they are signals the frame connects.
class TreeController : public QObject, public ICommandTarget {
    Q_OBJECT
public:
    /// `document` is the kept project document (may be null, not owned);
    /// `target` the context menu's target the tree commands fill and read;
    /// `requests` takes the Modeler window's project requests.
    TreeController(CKorDoc* document, FrameServices& services, const FrameViews& views, CCommandManager& commands,
                   CQuickCodeList& quickCodes, ContextTarget& target, RequestOwner& requests);
    ~TreeController() override;

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

    /// The colour filter of codes (8) or documents (5): the dialog, then the
    /// document activates by the new filter. Other topics do nothing.
    void OnEditIdList(qint32 topic);
    /// F2 or Delete in a tree: the rename or delete command of the selected node.
    void RunTreeKeyCommand(CTreePaneBase& tree, bool remove);
    /// Runs the new-code dialog and makes the code under `parent` (0: top).
    void NewCodeUnder(qint32 parent);
    void ColourCodes();
    void ColourDocument();

    /// The main Modeler window; null while none is open.
    CModelerDlg* ModelEditor() const;
    /// Opens the Modeler window, or brings the open one to the front.
    void OnModeler();
    /// Adds a project item (topic, key) to the main Modeler window as an
    /// object; false when the window is closed or the item unreadable.
    bool AddItemToModeler(bool withUndo, qint32 topic, qint32 item);
    /// The outside files of the stored models, the shown ones written first.
    QStringList StoredModelReferences();
    /// Closes the Modeler window, which writes its model back first.
    void CloseModeler();

signals:
    /// The document files import into the group of a tree node (kind, key):
    /// the group itself, a document's group, else the top.
    void ImportDocumentsRequested(qint32 nodeKind, qint32 nodeId);
    /// The structured texts import into the group of a tree node, as above.
    void ImportStructuredTextsRequested(qint32 nodeKind, qint32 nodeId);
    /// A context command on the item the context target now names (a
    /// Modeler object's project item); the target is to be reset when no
    /// context command takes it.
    void ContextCommandRequested(int id);

private:
    /// A project command of the Modeler's object menu: the context
    /// command, run on the project item the object stands for.
    void RunModelObjectCommand(int id, const ModelObjectCommandTarget& object);

    CKorDoc* m_document;
    FrameServices& m_services;
    const FrameViews& m_views;
    CCommandManager& m_commands;
    CQuickCodeList& m_quickCodes;
    ContextTarget& m_target;
    RequestOwner& m_requests;
    QPointer<QWidget> m_modeler;   // the map window; null while none is open
};
