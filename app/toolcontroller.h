#pragma once

#include "document/activationoptions.h"
#include "foundation/commandtarget.h"

#include <QList>
#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QString>

class CKorDoc;
class CMainFrame;
class ObjectListWindow;
struct LinkRecord;

/// @short The frame's tool commands: memo lists, activation resets, coding
/// actions undone, links and geo links, code variables, the externals
/// extraction, the support information, the tool popups, and what the
/// object lists ask of the frame.
class ToolController : public ICommandTarget {
public:
    explicit ToolController(CMainFrame& frame);

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

    /// The tool commands' places in the frame's menus.
    void BuildToolCommands();

    /// The popup of recent coding actions or of co-occurring codes while it
    /// is open; null otherwise.
    QMenu* ShownToolPopup() const { return m_toolPopup && m_toolPopup->isVisible() ? m_toolPopup : nullptr; }
    /// The recent coding actions, newest first, each entry removing the
    /// action it shows; nothing without one.
    void ShowUncodePopup(QPoint point);
    /// The codes that co-occur most with the code, to retrieve a pair.
    void ShowCooccurrencePopup(qint32 code, QPoint point);
    /// The colour filters of documents and codes offered in a popup at the point.
    void ShowColourFilterPopup(QPoint point);

    /// The paragraph margin's green dots: the open document's links to
    /// ".kml" files, while the margin's geo-link strip shows.
    void RebuildGeoLinkList();
    /// The link of the geo-link list's selected row, after the question.
    void DeleteSelectedGeoLink(CKorDoc& document);

    /// The search hits coded with a quick code the coding options dialog
    /// confirms; then how many codings were made.
    void OnCodeWithQuickCode();
    /// The listed codings or memos as RTF at the path the list chose.
    void ExportListRtf(ObjectListWindow* window, const QList<qint32>& keys, const QString& path);
    /// The selected rows of the search-hit list are marked.
    void MarkSelectedSearchHits(ObjectListWindow* window);
    /// The text around a search hit in the extent of the spin settings:
    /// the hit, its sentence or its paragraph.
    bool WriteSearchHits(qint32 hit, QString& text);
    /// The search hits' extent: 0 the hit, 1 its sentence, 2 its paragraph.
    int GetSearchHitsOption() const;

private:
    void ShowMemoList(int commandId);
    /// The commands of memos, media marks and codes that reach the frame
    /// from context menus outside the context block; the target is reset.
    void RunToolContextCommand(int id);
    void DeactivateWith(DeactivationOptions scope);
    void OnResetRetrieval();
    void UndoRecentCodingAction(int n);
    void PrepareCooccurrencePopup(QMenu* menu);
    void OnPickCooccurringCode(int id);
    void OnToggleMarginColumn();
    void InsertLinkAtSelection(bool geo);
    void InsertDocumentLinkEnd();
    /// The browser's selection as a link's place in the shown document; null
    /// without a project, a browser or a selection.
    CKorDoc* LinkPlaceOfSelection(LinkRecord& record) const;
    /// An empty popup that becomes the tool popup, the open one closed.
    QMenu* NewToolPopup();
    void OnLinkDelete();
    void OnSupportInfo();
    void OnExtractExternals();

    CMainFrame& m_frame;
    // The tool popups and the frame mode of the co-occurring codes popup.
    QPointer<QMenu> m_toolPopup;
    int m_frameMode = 0;
    qint32 m_frameModeCode = 0;
};
