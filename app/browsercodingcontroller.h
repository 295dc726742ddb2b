#pragma once

#include "foundation/commandtarget.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class CKorDoc;
class CQuickCodeList;
class CodeToolBarDlg;
struct CodingRecord;
struct CodingTally;
struct ContextTarget;
struct DropNotifyInfo;
class FrameServices;
struct FrameViews;
struct IdListNotifyInfo;
class IDocumentViewer;
class RequestOwner;
class TextCoderWindow;

/// @short The frame's commands on the document browser and what reaches
/// the frame from it: drops and open requests, coding the selection (also
/// from the code tool window and the quick codes), batch coding of the
/// retrieved segments or listed codings, the code tool window, and
/// following links.
class BrowserCodingController : public QObject, public ICommandTarget {
    Q_OBJECT
public:
    /// `document` is the kept project document (may be null); `requests`
    /// answers the code tool window; `target` is the node of the last
    /// context menu. None is owned.
    BrowserCodingController(CKorDoc* document, FrameServices& services, const FrameViews& views,
                            RequestOwner& requests, CQuickCodeList& quickCodes, ContextTarget& target);
    /// Whether the Modeler window is open, asked when an item is opened
    /// with Alt held; without one it counts as closed.
    void SetModelerOpen(std::function<bool()> open) { m_modelerOpen = std::move(open); }

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

    /// A drop request (-206): the frame's drop test answers it; a
    /// performed drop runs the action of its pair of kinds. Pairs the test
    /// admits but no operation of the project carries out are refused.
    void OnDropRequest(DropNotifyInfo& info);
    /// An open request (-205) of a document, set member, coding, paragraph
    /// or media mark.
    void OnRequestOpenItem(IdListNotifyInfo& info);
    /// The segment a coder comparison row refers to, for the document of
    /// the presence column (field 4 the first, 5 the second) that was
    /// double-clicked: its own coding, or where it lacks one, the span of
    /// the other document's coding shown in it.
    void ShowComparedSegment(qint32 row, qint32 column);

    /// Fills a new coding of the code from selection range `range`.
    bool BuildBrowserCoding(qint32 code, int range, CodingRecord& record) const;
    /// Codes the browser's selection with the code (the code tool window,
    /// the quick-code list).
    void OnCodeSelectionWith(qint32 code);
    /// Makes a code of the selected words and codes the selection with it.
    void OnCodeInVivo();
    /// Asks for a new code and codes the selection with it.
    void OnCodeWithNewCode();
    /// Asks for a new code and codes every retrieved segment with it.
    void CodeRetrievedSegmentsWithNewCode();
    /// Codes every retrieved segment with a quick code and a weight the
    /// coding options dialog confirms.
    void CodeRetrievedSegments();
    /// Codes the segments of the codings (the selection of the codings
    /// list) once more with a quick code and a weight the coding options
    /// dialog confirms.
    void OnCodeSelectedSegments(const QList<qint32>& codings);
    /// The coding options dialog on the quick codes, the selected one
    /// first: the code and the weight (0 to 100, kept by the document) it
    /// confirmed. False, after a message, without a quick code, or when
    /// cancelled.
    bool AskCodingOptions(qint32& code, qint32& weight);

    /// Opens the code tool window on the project's favourite codes, or
    /// brings it to the front.
    void ShowCodeToolWindow();
    /// The open code tool window; null when none.
    CodeToolBarDlg* CodeToolWindow() const;

    /// Shows the document with the paragraph at the top.
    void OnGoToDocumentParagraph(int paragraph, qint32 document);
    /// Follows a link: an external target is opened, an anchor is shown;
    /// link 0 opens the address the browser found in its text.
    void OpenLinkTarget(qint32 link, bool external);
    /// Opens a stored link target: web and mail addresses, and existing
    /// documents after a question; never a program.
    bool OpenTargetSafely(const QString& target);

signals:
    /// A new coding belongs in the current retrieval.
    void RetrievalRerunRequested();
    /// An item opened with Alt held goes to the open Modeler window.
    void ModelerItemRequested(qint32 kind, qint32 item);
    /// A code or code-set node asks for the list of its codings.
    void CodeSetCodingsRequested(qint32 kind, qint32 item);
    void MemoOpenRequested(qint32 memo);
    /// A document-variables row asks for the documents list at its field;
    /// sent once the double click's event is over.
    void DocumentsAtFieldRequested(qint32 field);
    /// A word row's stop-word mark was clicked.
    void StopWordToggleRequested(qint32 row);
    /// Another column of a word row: the word goes into the dictionary
    /// window's chosen category, when one is.
    void WordToCategoryRequested(qint32 row);
    /// The comparison rows of an agreement row's code whose agreement is
    /// set (column 3) or clear (column 4) are to be selected.
    void AgreementRowsRequested(qint32 row, qint32 column);
    /// A media mark was opened: the player starts at its beginning.
    void MediaSeekRequested(const QString& time);
    /// The code tool window was made; it keeps itself current through the
    /// registry's events.
    void CodeToolWindowOpened(CodeToolBarDlg* window);

private:
    TextCoderWindow* Browser() const;
    /// The browser's pane is in view.
    bool BrowserShown() const;
    /// The browser shows a document in a visible pane: its zoom can be seen.
    bool BrowserZoomable() const;
    /// The page, fit, continuous and bookmark commands of a PDF or picture.
    void RunPageCommand(int id);
    /// The viewer of the PDF the browser shows; null for the other kinds.
    IDocumentViewer* PdfViewer() const;

    // Drops, one handler per dragged kind; with perform the operation runs,
    // without it the answer tells whether there is one.
    bool PerformDrop(const DropNotifyInfo& info, bool perform);
    bool DropDocumentGroup(CKorDoc& document, const DropNotifyInfo& info, bool perform);
    bool DropDocumentSet(CKorDoc& document, const DropNotifyInfo& info, bool perform);
    bool DropDocument(CKorDoc& document, const DropNotifyInfo& info, bool perform);
    bool DropSetMember(CKorDoc& document, const DropNotifyInfo& info, bool perform);
    bool DropCode(CKorDoc& document, const DropNotifyInfo& info, bool perform);
    bool DropSelection(CKorDoc& document, const DropNotifyInfo& info, bool perform);
    void OpenDroppedDocuments(CKorDoc& document, const QList<qint32>& documents, bool shift);
    void OpenDroppedDocument(CKorDoc& document, qint32 shown, bool shift);

    // Open requests, one handler per node kind or list topic.
    using OpenHandler = void (BrowserCodingController::*)(CKorDoc& document, IdListNotifyInfo& info);
    static OpenHandler OpenHandlerOf(qint32 kind);
    /// With Alt held an item goes to the open Modeler window instead.
    bool ToModeler(const IdListNotifyInfo& info) const;
    void OpenGroupOrSet(CKorDoc& document, IdListNotifyInfo& info);
    void OpenCode(CKorDoc& document, IdListNotifyInfo& info);
    void OpenCodeSetNode(CKorDoc& document, IdListNotifyInfo& info);
    void OpenMemo(CKorDoc& document, IdListNotifyInfo& info);
    void OpenDocument(CKorDoc& document, IdListNotifyInfo& info);
    void OpenSetMember(CKorDoc& document, IdListNotifyInfo& info);
    void ToggleSearchHit(CKorDoc& document, IdListNotifyInfo& info);
    void ToggleCategory(CKorDoc& document, IdListNotifyInfo& info);
    void ToggleWord(CKorDoc& document, IdListNotifyInfo& info);
    void OpenDocumentVariables(CKorDoc& document, IdListNotifyInfo& info);
    void OpenCoding(CKorDoc& document, IdListNotifyInfo& info);
    void OpenWordFrequency(CKorDoc& document, IdListNotifyInfo& info);
    void OpenComparison(CKorDoc& document, IdListNotifyInfo& info);
    void OpenAgreement(CKorDoc& document, IdListNotifyInfo& info);
    void OpenParagraph(CKorDoc& document, IdListNotifyInfo& info);
    void OpenMediaMark(CKorDoc& document, IdListNotifyInfo& info);

    /// Stores the browser's edit, then codes every selection range as one
    /// action (Codings::CodeSelection), puts the code first in the quick
    /// codes and reruns the retrieval when a coding belongs in it; nothing
    /// when the project refused the edit or the user kept a comment whole.
    void CodeAllSelectionRanges(qint32 code);
    /// The new-code dialog: the code it made (first in the quick codes, its
    /// memo attached); 0 when cancelled or refused.
    qint32 AskNewCode(qint32 parent);
    /// The weight the coding options dialog offers: the document's kept
    /// one, else the default weight of new codings.
    qint32 BatchCodingWeight() const;
    /// Every retrieved segment as a coding record.
    QList<CodingRecord> RetrievedSegmentRecords() const;
    /// Codes the retrieved segments with the code and weight under the
    /// wait window, then reruns the retrieval (or lays the segments out
    /// again) and tells what the code holds of them: the codings made and
    /// joined.
    void CodeRetrievedSegmentsWith(qint32 code, qint32 weight);
    /// The frame around a batch the document codes (code: the document's
    /// CodeSegments with the flag and the progress), after the browser's
    /// edit is stored; nothing when the project refused the edit.
    void CodeBatch(const std::function<CodingTally(bool*, const std::function<void(qint32)>&)>& code);
    /// The favourite codes of the code tool window, from the code-tree
    /// context command: the selected codes go first.
    void AddCodesToCodeToolWindow();

    CKorDoc* m_document;
    FrameServices& m_services;
    const FrameViews& m_views;
    RequestOwner& m_requests;
    CQuickCodeList& m_quickCodes;
    ContextTarget& m_contextTarget;
    std::function<bool()> m_modelerOpen;
    QPointer<CodeToolBarDlg> m_codeToolWindow;
};
