#pragma once

#include "document/activationoptions.h"
#include "foundation/commandtarget.h"

#include <QList>
#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>

class CCommandManager;
class CKorDoc;
class FrameServices;
class ObjectListWindow;
class OpenListWindows;
class QMainWindow;
struct ContextClipboard;
struct ContextTarget;
struct FrameViews;
struct LinkRecord;

/// @short The frame's tool commands: memo lists, activation resets, coding
/// actions undone, links and geo links, code variables, the externals
/// extraction, the support information, the tool popups, and what the
/// object lists ask of the frame.
class ToolController : public QObject, public ICommandTarget {
    Q_OBJECT
public:
    /// `window` holds the menus; `document` may be null (tests) and is not
    /// owned; the context target and clipboard are the context commands'.
    /// `lists` gives the open geo-link list, which a deleted link leaves.
    ToolController(QMainWindow& window, CKorDoc* document, FrameServices& services, const FrameViews& views,
                   CCommandManager& commands, ContextTarget& target, ContextClipboard& clipboard,
                   const OpenListWindows& lists);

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
    /// The listed codings or memos as RTF at the path the list chose; true
    /// when the file was written.
    bool ExportListRtf(ObjectListWindow* window, const QList<qint32>& keys, const QString& path);
    /// The selected rows of the search-hit list are marked.
    void MarkSelectedSearchHits(ObjectListWindow* window);
    /// The text around a search hit in the extent of the spin settings:
    /// the hit, its sentence or its paragraph.
    bool WriteSearchHits(qint32 hit, QString& text);
    /// The search hits' extent: 0 the hit, 1 its sentence, 2 its paragraph.
    int GetSearchHitsOption() const;

    /// The coding options dialog's code and weight for the search hits;
    /// false when cancelled.
    void SetCodingOptionsAsker(std::function<bool(qint32& code, qint32& weight)> ask) { m_askCodingOptions = std::move(ask); }

signals:
    /// The memo list shows the memos under the title.
    void MemoListRequested(const QList<qint32>& memos, const QString& title);
    /// The variable list shows the documents under the title.
    void VariableListRequested(const QList<qint32>& documents, const QString& title);
    /// A transcript's media marks changed in the project.
    void MediaMarksChanged(qint32 transcript);
    /// The memo becomes a document, its open tab stored and closed first.
    void MemoConversionRequested(qint32 memo);
    /// The colour filter of a topic (documents or codes) is edited.
    void ColourFilterRequested(qint32 topic);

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
    /// The browser's selection as a link's place in the shown document,
    /// once the edit that waits is stored; null without a project, a
    /// browser or a selection, or where the project refused the edit.
    CKorDoc* LinkPlaceOfSelection(LinkRecord& record);
    /// An empty popup that becomes the tool popup, the open one closed.
    QMenu* NewToolPopup();
    void OnLinkDelete();
    void OnSupportInfo();
    void OnExtractExternals();

    QMainWindow& m_window;
    CKorDoc* m_document;
    FrameServices& m_services;
    const FrameViews& m_views;
    CCommandManager& m_commands;
    ContextTarget& m_target;
    ContextClipboard& m_clipboard;
    std::function<bool(qint32&, qint32&)> m_askCodingOptions;
    const OpenListWindows& m_lists;
    // The tool popups and the frame mode of the co-occurring codes popup.
    QPointer<QMenu> m_toolPopup;
    int m_popupMode = 0;
    qint32 m_popupModeCode = 0;
};
