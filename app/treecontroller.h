#pragma once

#include "foundation/colorhelpers.h"
#include "foundation/commandtarget.h"

#include <QList>
#include <QPointer>
#include <QStringList>

class CMainFrame;
class CModelerDlg;
class CTreePaneBase;
class QWidget;
struct ModelObjectCommandTarget;

/// @short The commands around the two trees (imports onto a node, the code
/// tree's list mode, new codes, colours and colour filters, the keys of a
/// tree) and the main Modeler window, opened one at a time.
class TreeController : public ICommandTarget {
public:
    explicit TreeController(CMainFrame& frame);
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
    /// The colour picker over the colours in use; false when cancelled.
    static bool PickColour(QWidget* parent, COLORREF& colour, const QList<COLORREF>& used);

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

private:
    /// A project command of the Modeler's object menu: the context
    /// command, run on the project item the object stands for.
    void RunModelObjectCommand(int id, const ModelObjectCommandTarget& object);

    CMainFrame& m_frame;
    QPointer<QWidget> m_modeler;   // the map window; null while none is open
};
