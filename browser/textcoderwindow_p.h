#pragma once

// The state of the document browser behind its façade (textcoderwindow.h).

#include "browser/textcoderwindow.h"
#include "browser/anchorhistory.h"
#include "browser/stripelayout.h"
#include "foundation/textedit.h"

#include "ui/codedtextprintengine.h"
#include "ui/marginlayout.h"
#include "ui/richviewowner.h"

#include <QTextEdit>

#include <functional>

class QHeaderView;
class QStandardItemModel;

/// Only what is visible is measured: stripes, memos and paragraph numbers
/// get pixel positions for the part of the text in view, and lanes come
/// from character positions and paragraph ends, so a long document opens
/// without laying out its whole text.
///
/// The owner of the text and its margins (their requests and notices)
/// and the host of the viewers are the browser's own business.
struct TextCoderWindow::Private : public RichViewOwner, public IDocumentViewerHost {
    explicit Private(TextCoderWindow* window) : q(window) {}

    // The views' owner and the viewers' host.
    void Request(NotifyHead& record) override;
    QString ProjectIdentity() const override;
    void TextChanged(bool deleteKey) override;
    void SelectionChanged() override;
    void ZoomChanged() override;
    void Activate() override;
    void HighlightSegment(qint32 codingId) override;
    void ScrollTextLines(int lines) override;
    void EnterPressed() override;
    bool UndoKey(bool redo) override;
    void OnViewerNotice(int notice, qint32 value) override;
    void OnViewerScrolled() override;
    QString ViewerProjectIdentity() const override { return ProjectIdentity(); }

    // Requests to the owner, settings.
    bool RequestFromParent(ListNotifyInfo& info);
    /// Reads a row (-199) and hands it to take while it is valid.
    bool ReadRecord(qint32 topic, qint32 id, const std::function<bool(RowBuffer&)>& take);
    /// Reads an item's record and adds it (or updates it) in its list.
    bool TakeRecord(qint32 topic, qint32 id, bool layout, bool update);
    QString ReadSetting(const QString& key);
    void WriteSetting(const QString& key, const QString& value);
    void LoadSettings();
    void SaveSettings() const;

    // Opening, tabs and layout.
    void ClearDocument(bool repaint, bool close);
    void CloseShownDocument();
    void SwitchChildren(qint32 kind);
    void LoadContent(const ListNotifyInfo& answer);
    void ApplyViewValues(const DocumentViewState& view);
    void StoreViewState(bool withContent);
    void RestoreViewState();
    /// The shown rich text as RTF, appended; false without one.
    bool WriteRichTextTo(QByteArray& bytes) const;
    void UpdateTabs(qint32 id, OpenMode mode, const ListNotifyInfo& answer);
    int TabOf(qint32 id) const;
    void InsertTab(int index, qint32 id, const ListNotifyInfo& answer, bool select);
    void LayoutChildren();
    void SetCaptionText(const QString& text);
    void OnTabClicked(int index);
    void OnHeaderMoved();
    /// The header divider was dragged to make item `item` `width` wide.
    void OnHeaderEndTrack(int item, int width);
    void OnHeaderDividerDblClick();

    // Stripes.
    bool AddStripe(const CodingRecord& row, bool layout);
    /// A coding's row changed in the project; while editing it keeps its place.
    bool UpdateStripe(const CodingRecord& stored, bool layout);
    bool RemoveStripe(qint32 id, bool layout);
    /// Lanes, positions and margins laid out anew after stripes went.
    void LayoutAfterStripesRemoved();
    void ApplyStripeFilters();
    bool ApplyStripeFilter(int index, qint32 codeState, bool stateKnown);
    void FillStripeDisplay(StripeItem& stripe, COLORREF colour);
    bool AskCodeColour(qint32 code, COLORREF& colour, qint32& state);
    bool UpdateStripeLines();
    void LayoutStripeLanes();
    void PositionStripes();
    /// PDF and picture: the stripes beside the viewer's pages in view.
    void PositionViewerStripes(const IDocumentViewer& viewer);
    void SyncStripeRecords();
    void ColourCodedText();
    void RebuildLinesAndLayout();
    /// The label of stripe n: the coding's display name, a path shortened
    /// to ".." and its last part.
    QString GetStripeLabel(int n);
    /// Bit 0: the visible stripe meets [from, to); bit 1 it starts at or
    /// after from; bit 2 it ends at or before to.
    int GetStripeOverlap(int n, int from, int to) const;

    // Text positions: the rich-edit positions of the control, with a fast
    // path for texts without tables, where they equal cursor positions.
    int ToDoc(int position) const;
    int FromDoc(int documentPosition) const;
    int DocumentLength() const;
    void RebuildParagraphs();
    void LayoutParagraphPositions();
    void OnContentsChange(int from, int removed, int added);
    static bool HoldsTable(const QTextDocument& document);
    /// Keeps m_editText: the rich-edit text as it was before each change
    /// while editing.
    void TakeEditText();
    /// A change of the document as the items follow it.
    struct FollowedEdit {
        TextEdit edit;          ///< what really changed, in stored positions
        int reportedStart = 0;  ///< what the document reported as changed, in
        int reportedEnd = 0;    ///< stored positions of the new text
    };
    /// The part of a reported change of the document that really changed;
    /// m_editText follows the change.
    FollowedEdit FollowEditText(int from, int removed, int added);
    void AfterTextChange();
    /// The anchored items and the changes the document will follow.
    AnchoredItems Anchored();
    /// The text's undo (redo with `redo`) once, or while there is one with
    /// `all`: the anchored items go back to where they stood at the step
    /// reached.
    void ReplayTextHistory(bool redo, bool all);
    void ScheduleRelayout(bool afterEdit);
    void RunScheduledRelayout();
    void RelayoutView();

    // Memos, links, marks.
    bool AddMemoItem(const MemoRow& row, bool layout);
    bool UpdateMemoItem(const MemoRow& row, bool layout);
    bool RemoveMemoItem(qint32 id, bool layout);
    void InsertMemo(const MemoRow& row);
    void AfterMemosChanged(bool layout);
    void SyncMemoMarks();
    /// Lanes of the memos; true when the memo margin's width changed.
    bool LayoutMemos();
    void LayoutMemoPositions();
    bool AddLinkItem(const LinkRow& row, bool layout);
    bool UpdateLinkItem(const LinkRow& row);
    bool RemoveLinkItem(qint32 id);
    /// Asks the owner to follow link `index` (-1: the address found in the
    /// text, kept as the pending link text).
    void FollowLink(int index);
    /// The tip of link `index`: for an external target the target (a map
    /// file's place), for an anchor the name of its document with the
    /// anchor's rich text in rtf. False for a link without target (text
    /// says so) or when the link's record cannot be read.
    bool GetLinkTipText(int index, QString& text, QByteArray& rtf);
    /// The link under the mouse gets the context menu: a link with a target
    /// becomes the pending link; any other place leaves none pending.
    void OpenLinkMenu(int index);
    /// The live link item at the character under a point of the text's
    /// viewport; -1 when none.
    int LinkIndexAtPoint(QPoint point) const;
    void UpdateLinkEffects();
    /// PDF and picture: the links as areas over the viewer's pages.
    void UpdateViewerLinks(bool clear);
    void RelayoutViewer();
    /// Every hit of the text in the page texts, as positions on their pages
    /// with each hit's page (from 1) in `hitPages`.
    static QList<qint32> FindPageHits(const QStringList& pages, const QString& searched, QList<qint32>& hitPages);
    void LayoutTimeMarks();
    void OnLinkClicked(const QString& target);
    /// The mouse rests over the text: the tip of the link item or address
    /// under it, or none.
    void ShowLinkTipAt(QPoint point);
    /// The tip of link item `index` (or `text` without one) for the global
    /// square the pointer is in.
    void ShowLinkTip(int index, const QRect& square, QString text = {});
    /// Mouse input on the text's viewport that concerns links; the text
    /// handles the event as well.
    void LinkMouseEvent(QEvent* event);

    // Printing.
    /// What the coded-text print reads of the shown rich text: the shown
    /// stripes with their labels and lanes, the memos and the paragraphs.
    CodedTextPrintSource PrintSource();

    // Table documents.
    void ConnectTableView();
    void OnTableCellEdited(qint32 row, qint32 column, const QString& oldText);
    void PositionTableStripes();
    void ColourTableCells();
    /// Memos of cells in view beside their cells' tops, moved apart where
    /// two would meet; the others hidden.
    void LayoutTableMemoPositions();
    bool TableContextSearch(ContextSearchRequest& request);
    /// The table with its row numbers and, with `withCodes`, the codings
    /// of its cells as bars beside their rows and the memos of its cells.
    bool PrintTable(bool withCodes);
    /// The edited stripe's text fields from its cell as it is now.
    void RefreshTableStripeText(CodingRecord& row) const;

    // PDF and picture viewers.
    /// A PDF or picture viewer was just made: the first one reads the
    /// viewer's profile values, and a PDF viewer takes them.
    void ApplyViewerSettings();
    /// The PDF viewer's continuous view and bookmarks window as they are;
    /// the remembered ones when the viewer is no PDF viewer.
    bool PdfContinuous() const;
    bool PdfBookmarksShown() const;

    // The text and the memo margin reach the browser's own relayout and lookup.
    void TextScrolled() override { q->TextScrolled(); }
    bool ParagraphAtY(int y, int& paragraph, int& position) override { return q->ParagraphAtY(y, paragraph, position); }

    TextCoderWindow* const q;
    DocumentViewerFactory m_viewerFactory;
    std::unique_ptr<IDocumentViewer> m_viewer;
    qint32 m_viewerKind = NoDocument;
    /// The viewer's profile values, read when the first viewer is made and
    /// written back only when they were read; kept while no PDF viewer is there.
    bool m_viewerSettingsRead = false;
    bool m_pdfContinuous = true;
    bool m_pdfBookmarks = false;
    bool m_commitRefused = false;  // the frame refused the last CommitRequested

    QTabBar* m_tabs = nullptr;
    QHeaderView* m_header = nullptr;
    QStandardItemModel* m_headerModel = nullptr;
    CSideColumnG* m_text = nullptr;
    CChartWndF* m_paragraphMargin = nullptr;
    CChartWndE* m_memoMargin = nullptr;
    CChartWndC* m_stripeMargin = nullptr;

    QString m_caption;
    QString m_userFilter;
    bool m_userFilterOn = false;
    bool m_activatedFilterOn = false;
    bool m_colourAll = false;
    bool m_batchUpdate = false;
    bool m_loading = false;
    bool m_layoutSuspended = false;
    qint32 m_shownId = 0;
    bool m_modified = false;
    qint32 m_kind = NoDocument;
    bool m_hasTables = false;
    int m_blockCount = 0;
    int m_editStartLength = 0;
    QString m_editText;  // while editing: the rich-edit text as before the next change
    QList<TextEdit> m_textEdits;  // every change since the last stored commit, in stored positions
    AnchorHistory m_anchorHistory;  // while editing: the anchored items at each undo step of the text
    bool m_replayingHistory = false;  // an undo or redo of the text runs
    bool m_relayoutPending = false;
    bool m_relayoutAfterEdit = false;
    bool m_paragraphsDirty = false;

    QList<StripeItem> m_stripes;
    QList<StripeRecord> m_stripeRecords;  // what the stripe margin draws, index for index
    QList<InTextMemoItem> m_memos;
    QList<MemoMark> m_memoMarks;          // what the memo margin draws, index for index
    QList<LinkItem> m_links;
    QList<QTextEdit::ExtraSelection> m_linkSelections;  // the marks of the link anchors
    QList<COLORREF> m_colourFilter;
    QList<TimeMarkItem>* m_timeMarks = nullptr;
    QList<MediaMarkBand> m_markBands;
    bool m_showTimeMarks = false;
    ParagraphTables m_paragraphs;         // characters: the paragraph table, pairs (start, end)
    QList<qint32> m_paragraphMap;         // the same pairs, as the paragraph lookups read them
    QString m_pendingLinkText;
    qint32 m_pendingLinkId = 0;    // the link whose context menu is open
    int m_pressedLink = -1;         // the link item the left button went down on
    bool m_followedOnRelease = false;
    CRTFTipCtrl m_linkTip;
    qint32 m_tipLinkId = 0;         // the link whose tip texts are kept
    QString m_tipText;
    QByteArray m_tipRtf;

    int m_stripeWidthNeeded = 10;
    int m_memoWidth = BrowserLayout::MinMarginWidth;
    int m_paragraphWidth = BrowserLayout::MinMarginWidth;
    bool m_codesLeft = true;
    int m_codesWidth = 115;
    bool m_showLabels = true;
    int m_textLength = 0;
    int m_stripeIterator = 0;
    int m_memoIterator = 0;
    int m_linkIterator = 0;
    int m_markIterator = 0;
    int m_laneCount = 0;
    qint32 m_hotCoding = 0;
    ContextSearchHits m_hits;
    QList<qint32> m_hitPages;  ///< PDF: the page (from 1) of each hit
    qint32 m_dropKeys = 0;  // ModifierKey bits of the drag event being handled
    bool m_tableEdited = false;       // a cell changed since the last commit
    QList<TableHit> m_tableHits;      // the context search's hits in the table
};
