#pragma once

#include "browser/browserids.h"
#include "browser/browseritems.h"
#include "browser/documentviewer.h"
#include "browser/framebrowser.h"
#include "browser/stripedisplayoptions.h"
#include "browser/tablewnd.h"
#include "document/panewnd.h"
#include "foundation/richtexthelpers.h"
#include "foundation/textedit.h"
#include "panes/contextsearch.h"
#include "panes/panecaption.h"
#include "ui/chartwndc.h"
#include "ui/chartwnde.h"
#include "ui/chartwndf.h"
#include "ui/rtftipctrl.h"

#include <QTextCharFormat>
#include <QWidget>

#include <memory>

class CSideColumnG;
class CTableWnd;
class QTabBar;

/// @short The document browser: one document of the project with its coding
/// stripes, paragraph numbers, memos, links and time marks, from whose
/// selection codings are made.
///
/// It never reads the project: every content, name, record and setting is asked
/// of its owner (the frame's router, CPaneWnd::SetOwner) through request records,
/// and every project change arrives through the pane interface. Rich text is shown
/// by the browser itself; the other kinds go to a viewer made by the factory
/// (documentviewer.h), and without one they show nothing.
///
/// Edits: the text is read-only until SetEditable(true). While editing,
/// every change of the text moves the anchored items (TrackTextEdit) and
/// marks them edited; the frame writes them back through the edit
/// iterators (NextEditedStripe, NextEditedMemo, NextEditedLink), and the
/// items stay edited, the deleted ones too, until the store is known to
/// have taken them (ItemsStored).
///
/// Project objects dragged from the trees (documents, groups, sets, set
/// members, codes) may be dropped on the text; the owner decides what a
/// drop does (a document opens, a code codes the selection).
class TextCoderWindow : public QWidget,
                        public CPaneWnd,
                        public IPaneCaption,
                        public IFrameBrowser,
                        public IContextSearchPane {
    Q_OBJECT
public:
    /// Document kinds (DocType); NoDocument while nothing is shown.
    enum Kind : qint32 { NoDocument = -1, RichText = 0, Pdf = 1, Picture = 2, Table = 3 };

    explicit TextCoderWindow(QWidget* parent = nullptr);
    ~TextCoderWindow() override;

    /// Makes the viewers of the PDF, picture and table kinds.
    void SetViewerFactory(DocumentViewerFactory factory);

    // ---- Pane interface -----------------------------------------------------
    bool IsShown(qint32 topic, qint32 id) override;
    bool OnObjectsAdded(qint32 topic, const QList<quint32>& ids, qint32 parentTopic, qint32 parentId) override;
    void ResetContent() override;
    /// A text still open for editing is one whose storing the project
    /// refused: it stays as typed.
    void RestartContent() override;
    bool OnObjectAdded(qint32 topic, qint32 id, qint32 after, qint32 parentTopic, qint32 parentId,
                       bool select) override;
    bool BeginEditLabel(qint32, qint32) override { return false; }
    void OnObjectDeleted(qint32 topic, qint32 id) override;
    void OnObjectsDeleted(qint32 topic, const QList<qint32>& ids) override;
    void OnObjectChanged(qint32 topic, qint32 id) override;
    Qt::DropAction OnDragOver(qint32 draggedKind, qint32 draggedId, QPoint screenPos) override;
    bool OnDrop(qint32 draggedKind, qint32 draggedId, QPoint screenPos) override;
    bool ShowDocument(qint32 topic, qint32 id, OpenMode mode) override { return OpenDocument(topic, id, mode); }
    void SelectObject(qint32 topic, qint32 id, qint32 flag) override;

    // ---- Showing documents ------------------------------------------------------
    /// The viewer of the PDF or picture shown; null for other kinds.
    IDocumentViewer* Viewer() const;
    /// The text scrolled, was resized or re-laid out: the margins follow.
    void TextScrolled();
    /// The paragraph (1-based) and text position at y of the memo margin.
    bool ParagraphAtY(int y, int& paragraph, int& position);
    /// Mode 0 shows the document in the active tab, 1 in a new tab, 2 only
    /// adds a tab. False for another topic, the shown document, or when the
    /// owner does not answer.
    bool OpenDocument(qint32 topic, qint32 id, OpenMode mode);
    /// Lays the children and every item out again; full also repaints.
    void Refresh(bool full);
    /// Writes the tab list ("DocTabs"); restores it when no tab exists.
    void SaveDocTabs();
    void RestoreDocTabs();

    qint32 GetDocKind() const;
    qint32 GetShownDocument() const;
    bool IsTextDocument() const;
    bool HasDocument() const;
    bool IsPdfOrPicture() const;
    bool IsPdf() const;
    int GetTextLength() const;
    /// The shown rich text as RTF into a cleared array; false without one.
    bool GetDocumentBytes(QByteArray& bytes) const;
    QString GetDocumentTitle() const;
    int GetStripeCount() const;
    int GetMemoCount() const;
    int GetLinkCount() const;
    int GetStripeLaneCount() const;
    void FocusView();
    void InvalidateAll();
    /// Lays the margins out now when a scroll or an edit of the text asked
    /// for it (they follow once the text's own handling is over).
    void FlushLayout();

    // ---- Stripes -------------------------------------------------------------------
    const StripeItem& StripeAt(int index) const;
    void UpdateMarginLayers();
    void RedrawCodingStripes();
    bool SelectCodingById(qint32 id);
    void UpdateStripeHotItem();
    /// Coloured backgrounds of every visible coding (not only the hot one).
    void SetColourAll(bool on);
    void SetBatchUpdate(bool on);

    StripeDisplayOptions GetDisplayOptions() const;
    /// Sets the options and the coding-colour filter (empty: every colour)
    /// and rebuilds the stripes, keeping the view.
    void ApplyDisplayOptions(const StripeDisplayOptions& options, const QList<COLORREF>& colourFilter);

    // ---- Selection, paragraphs and editing ----------------------------------------
    bool GetSelection(qint32& page, qint32& start, qint32& end, qint32& x1, qint32& x2, qint32& isText,
                      int index) const;
    int GetParagraphAt(int position, bool endBased, int index, int x1) const;
    int GetParagraphCount() const;
    int GetParagraphStart(int n) const;
    /// The text of selection piece `index` (table cells have one piece
    /// per cell; the other kinds answer their whole selection).
    QString GetSelectedText(int maxLength, int index = 0) const;
    bool GetSelectionRtf(QByteArray& bytes, int index) const;
    void GetSelectionCoverage(qint32& length, double& percent, int index) const;
    void SelectSegment(int start, int end, int page, int x1, int x2, int isText);
    bool GoToParagraph(int n, bool toTop);
    bool SetEditable(bool on);
    bool IsEditMode() const;
    /// The text length when editing began.
    int EditStartLength() const;
    void ToggleBold();
    void ToggleItalic();
    void ToggleUnderline();
    void SetFontSize(int points);
    void SetFontFace(const QString& face);
    /// The character format at the selection (where typing would insert)
    /// and the alignment of its paragraph, for the formatting commands'
    /// check marks; a default format and left while no text is shown.
    QTextCharFormat SelectionCharFormat() const;
    Qt::Alignment SelectionAlignment() const;
    /// Formatting while editing: the paragraphs of the selection get the
    /// alignment, the selection the text colour. Positions do not move.
    void SetAlignment(Qt::Alignment alignment);
    void SetTextColour(const QColor& colour);
    /// The tab `step` places from the current one shows its document (no
    /// wrapping); false with fewer than two tabs or at either end.
    bool SelectNeighbourTab(int step);
    /// Removes the current tab and shows the document of its neighbour;
    /// false with fewer than two tabs.
    bool CloseCurrentTab();
    void CopySelection();
    void Cut();
    void Paste();
    bool CanCopy() const { return HasSelection(); }
    bool CanCut() const;
    bool CanPaste() const;
    /// Undo and redo of the text while editing give back, with the text,
    /// every stripe, memo, link and time mark as it stood before the change
    /// undone (after the change redone), and the changes the document will
    /// follow as they were then.
    bool CanUndo() const;
    bool CanRedo() const;
    void Undo();
    void Redo();
    void UndoAll();
    void WrapLines(int n);
    void BeginBulkUpdate();
    void EndBulkUpdate();
    /// Every change of the rich text since editing began or the last
    /// stored commit, in the order made, in stored positions.
    const QList<TextEdit>& TextEdits() const;
    /// The commit stored the edits: the next change starts a new list.
    void ForgetTextEdits();
    /// The commit stored every item the write-back iterators handed out:
    /// none is edited any more, and those the edits deleted leave the
    /// browser. Until then the iterators hand out each edited item, the
    /// deleted ones too, at every store, and change nothing.
    void ItemsStored();
    /// Brings the paragraphs up to the text and gives every coding and memo
    /// the paragraph numbers of the place it lies at now; those whose
    /// numbers changed are written back as edited.
    void FollowParagraphs();
    /// The paragraphs as the browser numbers them (GetParagraphRanges).
    const ParagraphMap& ParagraphRanges() const;
    /// The first and last paragraph of a coding of the rich text
    /// [start, finish) (ParagraphsOfExtent): what is stored on it.
    std::pair<int, int> CodingParagraphs(qint32 start, qint32 finish) const;
    bool NextEditedStripe(bool restart, CodingRecord& row, bool& deleted);
    bool NextEditedMemo(bool restart, MemoRow& row, bool& deleted);
    bool NextEditedLink(bool restart, LinkRow& row, bool& deleted);
    /// The time marks moved or deleted by editing, each once a pass.
    bool NextEditedTimeMark(bool restart, TimeMarkItem& mark, bool& deleted);

    // ---- Memos, links, time marks --------------------------------------------------
    bool SelectMemoById(qint32 id);
    const InTextMemoItem& MemoAt(int index) const;
    const LinkItem& LinkAt(int index) const;
    int FindLinkById(qint32 id) const;
    QString PendingLinkText() const;
    qint32 PendingLinkId() const override;
    /// The tip shown over links.
    CRTFTipCtrl& LinkTip();
    /// The time marks of the shown transcript, kept by the media player;
    /// not owned, null for none.
    void SetTimeMarks(QList<TimeMarkItem>* marks);
    void SetShowTimeMarks(bool on);
    void ToggleMarginColumn();
    bool IsMarginColumnShown() const;

    // ---- What the frame asks of the browser -----------------------------------------
    void SelectRange(qint32 start, qint32 end, qint32 page) override;
    void SelectCoding(qint32 coding) override { SelectCodingById(coding); }
    void SelectMemo(qint32 memo) override { SelectMemoById(memo); }
    void ScrollToParagraph(qint32 paragraph) override { GoToParagraph(paragraph, false); }
    void ExtendSelectionToParagraph(qint32 paragraph) override;
    bool HasSelection() const override;
    /// The start of the rich text's selection, or where the caret stands
    /// without one; -1 for the other kinds.
    int CaretPosition() const;
    void RetrackStripe() override { UpdateStripeHotItem(); }
    void Refresh() override { Refresh(true); }
    /// The window cannot write to the project: while editing it asks the
    /// frame to (CommitRequested), which answers a refusal through
    /// NoteCommitRefused.
    [[nodiscard]] bool CommitEdits() override;
    /// The frame's answer to a store the project refused (CommitRequested
    /// or its own): the text stays editable as it is, and the next store
    /// writes what the edits changed, as this one would have, comparing
    /// the length with the one editing began with.
    void NoteCommitRefused();
    void SaveViewState() override;

    // ---- Caption and printing (textcoderwindow_print.cpp) ---------------------------
    /// The pane menu, saving and printing the text; a slot shows while the
    /// frame carries its command out.
    std::array<int, kButtonSlots> CaptionCommands() const override;
    /// The pane menu button asks the owner for the menu of codings without
    /// an item (the stripes' display options) below the caption; every
    /// other caption command goes to the owner (CaptionCommandForOwner).
    void OnCaptionCommand(int commandId) override;
    QString CaptionTip(int commandId) const override;
    /// Prints the shown document: a rich text with its paragraph numbers
    /// and, with `withCodes`, its memos and coding stripes; the other kinds
    /// through their viewers. False when nothing was printed (no document,
    /// a viewer that cannot print, or the print dialog cancelled).
    bool PrintCodedText(bool withCodes);
    /// Writes the shown rich text: unnumbered, its RTF as stored; numbered,
    /// each paragraph after its number on the template shipped beside the
    /// program, or as rows (number, text) of a workbook with `excel`. The
    /// file replaces `path` only when whole; a failure is shown and false.
    bool ExportDocument(const QString& path, const QString& sheetName, bool numbered, bool excel);
    /// Whether a saved document is opened afterwards (tests switch it off).
    static void SetOpenSavedDocuments(bool open);

    // ---- Context search ----------------------------------------------------------------
    /// Text, PDF pages and table cells; a picture has no text to search.
    bool OffersContextSearch() const override;
    /// Hits are selected in the text, the current one scrolled into view.
    bool OnContextSearch(ContextSearchRequest& request) override;
    // ---- Zoom ------------------------------------------------------------------------
    void ZoomIn();
    void ZoomOut();
    void ZoomReset();

    // ---- Table documents (textcoderwindow_table.cpp) ---------------------------------
    /// The table view while a table document is shown, else null.
    CTableWnd* TableView() const;
    /// The context search's hits in the table, the current one by
    /// ContextSearchHits' index.
    const QList<TableHit>& TableHits() const;

    // For tests and the frame: the children.
    CSideColumnG* TextControl() const;
    CChartWndC* StripeMargin() const;
    CChartWndE* MemoMargin() const;
    CChartWndF* ParagraphMargin() const;
    QTabBar* Tabs() const;

signals:
    /// Follow a link: its id and whether its target is external; (0, true)
    /// for the address found in the text (PendingLinkText).
    void FollowLinkRequested(qint32 linkId, bool external);
    /// The viewer shows another page (from 1) at the top.
    void ViewerPageChanged(int page);
    /// The shown document or its page changed (the frame's page indicator).
    void PageChanged();
    /// The text is being edited and the project needs it stored now: the
    /// frame writes the edits back before this returns.
    void CommitRequested();
    /// A caption button's command: the frame runs it.
    void CaptionCommandForOwner(int commandId);
    /// Enter went down in the text being edited: the frame takes it as the
    /// foot switch's time-stamp event, once the key has done its edit.
    void EnterPressedInText();

protected:
    QObject* RequestSender() override { return this; }
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    /// Drags of project objects over the text.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
