#pragma once

// The rich-edit control of the program, without a window: a QTextDocument
// with a selection, RTF streaming, the rich-edit text and its positions,
// find and character formats. The project document uses it as the hidden
// control that loads, searches and counts texts; the visible editor
// (CRichEditWnd, ui/richeditwnd.h) is a QTextEdit that derives from it and
// shares its document and selection.
//
// Every position here is a rich-edit position (see richtextmap.h), never a
// QTextCursor position.

#include "platform/rtf/richtextmap.h"

#include <QByteArray>
#include <QFlags>
#include <QMetaObject>
#include <QPoint>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QColor;
class QTextDocument;
namespace rtf {
class PreparedRtf;
}

/// Colour in its stored form 0x00BBGGRR.
using RichEditColor = quint32;

/// The stored colour as Qt draws it.
QColor ToQColor(RichEditColor color);

/// What StreamOutRtf writes.
enum class RtfOutOption {
    /// The whole text, every picture as one blank (positions stay the same).
    WholeText = 0x0,
    /// Only the selection rather than the whole text.
    Selection = 0x1,
    /// Pictures and other objects as they are.
    WithObjects = 0x2,
};
Q_DECLARE_FLAGS(RtfOutOptions, RtfOutOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(RtfOutOptions)

/// Flags of FindTextRange and FindTextPlain.
enum RichEditFindFlag : int {
    kFindDown = 0x1,       // search forward; else backward
    kFindWholeWord = 0x2,
    kFindMatchCase = 0x4,
};

/// Text modes of SetTextMode and GetTextMode.
enum RichEditTextMode : int {
    kTextModePlain = 0x1,
    kTextModeRich = 0x2,
    kTextModeSingleLevelUndo = 0x4,
    kTextModeMultiLevelUndo = 0x8,
    kTextModeSingleCodePage = 0x10,
    kTextModeMultiCodePage = 0x20,
};

/// Window styles the control honours (the values callers pass to Create).
enum RichEditStyle : quint32 {
    kStyleMultiline = 0x0004,
    kStyleAutoVScroll = 0x0040,
    kStyleNoHideSel = 0x0100,
    kStyleReadOnly = 0x0800,
    kStyleWantReturn = 0x1000,
    kStyleHScroll = 0x00100000,
    kStyleVScroll = 0x00200000,
    kStyleBorder = 0x00800000,
    kStyleVisible = 0x10000000,
    kStyleChild = 0x40000000,
};

/// Which members of a RichEditCharFormat apply.
enum RichEditCharMask : quint32 {
    kCharMaskBold = 0x1,
    kCharMaskItalic = 0x2,
    kCharMaskUnderline = 0x4,
    kCharMaskStrikeOut = 0x8,
    kCharMaskHidden = 0x100,
    kCharMaskSubSuperScript = 0x30000,
    kCharMaskWeight = 0x00400000,
    kCharMaskBackColor = 0x04000000,
    kCharMaskOffset = 0x10000000,
    kCharMaskFace = 0x20000000,
    kCharMaskColor = 0x40000000,
    kCharMaskSize = 0x80000000,
};

/// Effect bits of a RichEditCharFormat.
enum RichEditCharEffect : quint32 {
    kCharBold = 0x1,
    kCharItalic = 0x2,
    kCharUnderline = 0x4,
    kCharStrikeOut = 0x8,
    kCharHidden = 0x100,
    kCharSubScript = 0x10000,
    kCharSuperScript = 0x20000,
    kCharAutoBackColor = 0x04000000,
    kCharAutoColor = 0x40000000,
};

/// A character format as callers set it: the members named by mask apply.
struct RichEditCharFormat {
    quint32 mask = 0;
    quint32 effects = 0;
    qint32 height = 0;   // twips
    qint32 offset = 0;   // twips; above the base line when positive
    RichEditColor textColor = 0;
    RichEditColor backColor = 0;
    quint16 weight = 0;  // 100..900
    QString faceName;
};

/// @short The rich-edit control without a window.
///
/// Owns its QTextDocument unless it is given one to share (the window does
/// so); its own document keeps no undo history, a shared one the undo its
/// owner set. Not copyable. Texts are rich-edit texts: CR paragraph ends,
/// U+000B line breaks, hidden text included.
class CRichEditCtrlEx {
public:
    /// A document given here must outlive the control; without one the
    /// control makes its own.
    explicit CRichEditCtrlEx(QTextDocument* shared = nullptr);
    virtual ~CRichEditCtrlEx();
    CRichEditCtrlEx(const CRichEditCtrlEx&) = delete;
    CRichEditCtrlEx& operator=(const CRichEditCtrlEx&) = delete;

    /// The empty text: one empty "Arial" 10 pt paragraph.
    static const QByteArray& DefaultRtf();

    QTextDocument* GetDocument() const { return m_document; }

    /// Owners set it to get the Cut/Copy/Paste menu of the window.
    bool ContextMenuEnabled = false;

    virtual int SetAutoUrlDetect(int on);
    /// The first match between first and last (inclusive) or -1; a null text
    /// gives -1.
    virtual int FindTextRange(int first, int last, int flags, const QString& text) const;
    struct FindTextRecord {
        qint32 cpMin = 0;
        qint32 cpMax = -1;  // -1: to the end
        QString text;
    };
    virtual int FindTextPlain(int flags, const FindTextRecord* record) const;
    /// Accepted (0) only while the control is empty, as rich edits do.
    virtual int SetTextMode(int mode);
    virtual int GetTextMode() const;
    /// Replaces the selection with plain text (or RTF when it begins with
    /// "{\rtf"); the number of characters inserted, -1 for a null text.
    virtual int ReplaceSelText(const QString& text);
    /// An empty text loads the default document and gives 1; null gives -1.
    virtual int SetText(const QString& text);
    /// At most sizeBytes / 2 - 1 characters; the count, -1 without a buffer.
    virtual int GetText(QString* buffer, int sizeBytes) const;
    virtual int GetTextLength() const;
    virtual int GetSelText(QString* buffer, int sizeBytes) const;
    virtual int SetCharFormatAll(const RichEditCharFormat& format);
    /// The previous background colour.
    virtual RichEditColor SetBackgroundColor(RichEditColor color);
    virtual int SetSelCharFormat2(const RichEditCharFormat& format);
    /// Loads RTF: the whole text, or in place of the selection. A null array
    /// loads the default document (whole) or only removes the selection.
    /// Bytes that are not RTF are read as plain text, so nothing is lost.
    virtual void StreamInRtf(const QByteArray* rtf, bool selection);
    /// Writes the whole text or the selection, with or without objects;
    /// nothing happens when there is nothing to write (an empty selection)
    /// or no array.
    virtual void StreamOutRtf(QByteArray* rtf, RtfOutOptions options) const;
    /// -63..63: below 0 smaller (64 + step)/64, above 0 larger 64/(64 - step),
    /// 0 off. Nonzero when accepted.
    virtual int SetZoomStep(int step);
    virtual int SetScrollPosition(QPoint position);
    virtual QPoint GetScrollPosition() const;

    // Operations of the underlying rich edit.
    /// start -1 removes the selection; end -1 selects to the end.
    void SetSel(int start, int end);
    /// One range of the text and the plain text that takes its place.
    struct TextReplacement {
        int start = 0;
        int end = 0;  ///< exclusive; clamped to the text as SetSel does
        QString text;
    };
    /// Does what SetSel and this class's ReplaceSelText would do for each
    /// replacement in turn, each range shifted by the ones before it, in
    /// one edit block: the text is mapped once, not after every change.
    /// The ranges are positions of the text before any replacement, in
    /// increasing order, none overlapping the next; the text must hold no
    /// table, whose row marks have no place in the document to shift.
    void ReplaceRanges(const std::vector<TextReplacement>& replacements);
    /// The selection from the start of its first range (GetSelRanges) to
    /// the end of its last one; both at the caret when nothing is selected.
    void GetSel(int& start, int& end) const;
    /// A stretch of the text, from start up to (not including) end.
    struct TextRange {
        int start = 0;
        int end = 0;
    };
    /// The text the selection covers, in text order, no range empty; none
    /// without a selection. A table cell's text runs from its first
    /// character up to its cell end. A selection over several cells is one
    /// range where its cells are one stretch of the text (cells of one row,
    /// whole rows), else one range per cell that holds text. A selection
    /// that reaches into a table from outside holds the whole table, which
    /// starts at its first cell's text and ends at its last cell's end.
    std::vector<TextRange> GetSelRanges() const;
    /// Writes what SetSel(start, end) and StreamOutRtf(selection) would
    /// write, the selection left as it is.
    void StreamOutRange(QByteArray* rtf, int start, int end, RtfOutOptions options) const;
    /// The text from first up to (not including) last.
    QString GetTextRange(int first, int last) const;
    /// Appends at the end of the text through a cursor placed there, in one
    /// edit; append inserts at that cursor only. The map follows what was
    /// appended even where the document reports no change (a control
    /// without a window), so a text built piece by piece is mapped once,
    /// not again after every piece.
    void AppendAtEnd(const std::function<void(QTextCursor& cursor)>& append);
    /// Appends RTF at the end as StreamInRtf does in place of a selection
    /// there (bytes that are not RTF as plain text), through AppendAtEnd.
    void AppendRtfAtEnd(const QByteArray& rtf);
    /// The same of RTF read before, for a text appended again and again.
    void AppendRtfAtEnd(rtf::PreparedRtf& rtf);
    /// @short Makes the appends through AppendAtEnd while it lives one edit
    /// of the document.
    ///
    /// Qt looks through the whole document for its tables after every edit
    /// that adds one, so a long text with tables appended edit by edit
    /// costs the whole text once per table; in one edit, once. Anything
    /// else asked of the control meanwhile (a position, the text, another
    /// edit) ends that edit first, and appends after it start another, so
    /// answers are always those of the document as it is. The document
    /// itself (GetDocument) is read after the batch.
    class AppendBatch {
    public:
        explicit AppendBatch(CRichEditCtrlEx& control) : m_control(control) { ++m_control.m_batches; }
        ~AppendBatch();
        AppendBatch(const AppendBatch&) = delete;
        AppendBatch& operator=(const AppendBatch&) = delete;

    private:
        CRichEditCtrlEx& m_control;
    };
    /// The most characters the user may type or paste; loading and setting
    /// text is never cut (a cut text would be lost when written back).
    void LimitText(int characters) { m_textLimit = characters; }
    int GetLimitText() const { return m_textLimit; }
    /// Top-left of a character in client coordinates; for a control without
    /// a window, in the document laid out at the layout width.
    virtual QPoint PosFromChar(int position) const;
    /// Layout width of a control without a window (pixels).
    void SetLayoutWidth(qreal width);
    /// The format of text that SetText and typing insert.
    void SetDefaultCharFormat(const RichEditCharFormat& format);

    const rtf::RichTextMap& TextMap() const;
    /// The latest change of the document as the map followed it: what the
    /// document reported (cursor positions) and the stretch of the text
    /// that took its place, the whole paragraphs and tables around it;
    /// text.start is -1 when no map followed the change.
    struct FollowedChange {
        int position = -1;
        int removed = 0;
        int added = 0;
        rtf::RichTextMap::TextChange text{-1, 0, 0};
    };
    const FollowedChange& LastFollowedChange() const { return m_followed; }
    /// As TextMap() would answer; a text without tables (or other frames)
    /// answers without the map being built.
    int ToDocumentPosition(int position) const;
    int FromDocumentPosition(int documentPosition) const;

    int ZoomNumerator() const { return m_zoomNumerator; }
    int ZoomDenominator() const { return m_zoomDenominator; }
    bool AutoUrlDetect() const { return m_autoUrlDetect; }
    RichEditColor BackgroundColor() const { return m_background; }

protected:
    /// The selection; the window keeps it in its own text cursor.
    virtual QTextCursor Cursor() const { return m_cursor; }
    virtual void SetCursor(const QTextCursor& cursor) { m_cursor = cursor; }
    /// Called after the zoom, background or URL detection changed.
    virtual void ViewSettingsChanged() {}
    /// The format of new text, from SetDefaultCharFormat and SetCharFormatAll.
    const QTextCharFormat& DefaultCharFormat() const { return m_defaultFormat; }
    /// Called after a change of the text: the rich-edit text from start,
    /// removed units long, became added units (positions of TextMap()).
    /// start is -1 when the change is not known, as when no map was held.
    virtual void RichTextChanged(int start, int removed, int added)
    {
        Q_UNUSED(start);
        Q_UNUSED(removed);
        Q_UNUSED(added);
    }

private:
    /// True when no map is kept and the document holds no frame (a table),
    /// so that every position is its own cursor position (richtextmap.h).
    bool PositionsAreOwn() const;
    /// What a cursor's selection covers as GetSelRanges counts it, in
    /// cursor positions (from, to), to not included.
    std::vector<std::pair<int, int>> SelectedDocumentRanges(const QTextCursor& cursor) const;
    void WriteSelection(const QTextCursor& cursor, QByteArray* rtf, RtfOutOptions options) const;
    int DocumentEnd() const;
    void FollowChange(int position, int removed, int added);
    /// Runs an edit of the control's own that changes only the cursor
    /// positions from position, removed long (and what it inserts there).
    /// A document without a layout reports no change; the map then follows
    /// this stretch, where it would otherwise be dropped and built anew.
    void EditStretch(int position, int removed, const std::function<void()>& edit);
    /// Runs an edit of what the cursor selects (or an insertion at it) as
    /// EditStretch does.
    void SelectionEdit(const QTextCursor& cursor, const std::function<void()>& edit);
    /// Ends the edit a batch's appends are in, if one is open: the document
    /// then knows its tables, and the map follows what was appended. Called
    /// first by everything that reads or edits the document but appends.
    void EndBatchEdit() const;
    void ApplyCharFormat(int from, int to, const RichEditCharFormat& format);
    void LoadPlainText(const QByteArray& bytes, bool selection);

    std::unique_ptr<QTextDocument> m_ownDocument;
    QTextDocument* m_document;
    QTextCursor m_cursor;
    QMetaObject::Connection m_changed;
    QMetaObject::Connection m_changing;
    mutable std::optional<rtf::RichTextMap> m_map;
    bool m_changeFollowed = false;  // a contentsChange came since the last contentsChanged
    /// The edit EditStretch is running: its stretch and the document's end
    /// before it.
    struct OwnEdit {
        int position = 0;
        int removed = 0;
        int end = 0;
    };
    std::optional<OwnEdit> m_ownEdit;
    int m_batches = 0;                           // AppendBatch scopes open
    mutable std::optional<QTextCursor> m_batchEdit;  // holds the open edit of a batch's appends
    int m_batchFrom = 0;                         // the document's end when that edit began
    FollowedChange m_followed;
    QTextCharFormat m_defaultFormat;
    int m_textMode = kTextModeRich | kTextModeMultiLevelUndo | kTextModeMultiCodePage;
    int m_textLimit = 32767;
    int m_zoomNumerator = 0;
    int m_zoomDenominator = 0;
    bool m_autoUrlDetect = false;
    RichEditColor m_background = 0x00FFFFFF;
    QPoint m_scrollPosition;
};
