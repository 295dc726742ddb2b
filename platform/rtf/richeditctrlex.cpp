#include "platform/rtf/richeditctrlex.h"

#include "platform/rtf/rtfformat.h"
#include "platform/rtf/rtfreader.h"
#include "platform/rtf/rtfwriter.h"

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextOption>
#include <QTextTable>

#include <algorithm>
#include <utility>

// Red sits in the low byte and blue in the third: 0x00FF8000 gives red 0, green 128, blue 255. The
// top byte is ignored.
QColor ToQColor(RichEditColor c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

namespace {

bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Texts given as RTF start so, without leading blanks.
bool IsRtfText(const QString& text)
{
    return text.startsWith(QLatin1String("{\\rtf")) || text.startsWith(QLatin1String("{\\urtf"));
}

// Compares single UTF-16 units, so a match is exactly as long as the text sought, and
// FindTextPlain can step through both strings with one index.
bool UnitsEqual(QChar a, QChar b, bool matchCase)
{
    return matchCase ? a == b : a.toLower() == b.toLower();
}

// A format with the members of f that its mask names.
QTextCharFormat Changed(QTextCharFormat format, const RichEditCharFormat& f)
{
    // The hidden state is noted and taken off first, and put back last. The members in between are
    // thus set on the visible format, and a change that does not name hidden leaves hidden text
    // hidden.
    const bool wasHidden = rtf::IsHidden(format);
    format = rtf::VisibleFormat(format);
    if (f.mask & kCharMaskBold)
        format.setFontWeight(f.effects & kCharBold ? QFont::Bold : QFont::Normal);
    // Comes after bold, so an explicit weight wins when the mask names both. A weight of 0 is
    // raised to 100 and one above 900 is lowered to 900.
    if (f.mask & kCharMaskWeight)
        format.setFontWeight(QFont::Weight(std::clamp(int(f.weight), 100, 900)));
    if (f.mask & kCharMaskItalic)
        format.setFontItalic(f.effects & kCharItalic);
    if (f.mask & kCharMaskUnderline)
        format.setUnderlineStyle(f.effects & kCharUnderline ? QTextCharFormat::SingleUnderline
                                                            : QTextCharFormat::NoUnderline);
    if (f.mask & kCharMaskStrikeOut)
        format.setFontStrikeOut(f.effects & kCharStrikeOut);
    // Heights are twips, twenty to a point: 200 gives 10 pt. A height of zero or less leaves the
    // size alone even when the mask names it.
    if (f.mask & kCharMaskSize && f.height > 0)
        format.setFontPointSize(f.height / 20.0);
    if (f.mask & kCharMaskFace && !f.faceName.isEmpty())
        format.setFontFamilies(QStringList{f.faceName});
    if (f.mask & kCharMaskColor) {
        // The automatic bit wins over textColor: the foreground is removed from the format rather
        // than set to some colour, so the text takes the default one.
        if (f.effects & kCharAutoColor)
            format.clearForeground();
        else
            format.setForeground(ToQColor(f.textColor));
    }
    if (f.mask & kCharMaskBackColor) {
        if (f.effects & kCharAutoBackColor)
            format.clearBackground();
        else
            format.setBackground(ToQColor(f.backColor));
    }
    if (f.mask & kCharMaskOffset)
        format.setVerticalAlignment(f.offset > 0   ? QTextCharFormat::AlignSuperScript
                                    : f.offset < 0 ? QTextCharFormat::AlignSubScript
                                                   : QTextCharFormat::AlignNormal);
    // The mask covers two bits, and either of them is enough to get here. Superscript wins when
    // both effects are set, neither gives normal alignment, and the result replaces what the
    // offset set just above.
    if (f.mask & kCharMaskSubSuperScript)
        format.setVerticalAlignment(f.effects & kCharSuperScript ? QTextCharFormat::AlignSuperScript
                                    : f.effects & kCharSubScript ? QTextCharFormat::AlignSubScript
                                                                 : QTextCharFormat::AlignNormal);
    const bool hidden = f.mask & kCharMaskHidden ? (f.effects & kCharHidden) != 0 : wasHidden;
    rtf::SetHidden(format, hidden);
    return format;
}

// The innermost table at a cursor position, if any.
QTextTable* TableAt(QTextDocument* document, int position)
{
    // Callers probe one position beside a selection edge, which can fall outside the document. The
    // last valid cursor position is characterCount() - 1, since the count includes the closing
    // paragraph end.
    if (position < 0 || position >= document->characterCount())
        return nullptr;
    QTextCursor at(document);
    at.setPosition(position);
    return at.currentTable();
}

// The cells of a selection over several cells, once each (a merged cell
// stands at every place it covers), in text order.
std::vector<QTextTableCell> SelectedCells(const QTextCursor& cursor)
{
    std::vector<QTextTableCell> cells;
    const QTextTable* table = cursor.currentTable();
    int row = 0, rows = 0, column = 0, columns = 0;
    cursor.selectedTableCells(&row, &rows, &column, &columns);
    // Without a selection of cells the row and column counts are not positive, and the result
    // stays empty.
    if (!table || rows <= 0 || columns <= 0)
        return cells;
    for (int r = row; r < row + rows; ++r)
        for (int c = column; c < column + columns; ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            // cellAt gives the same cell for every place a merged cell covers, so the first
            // position identifies it. A cell spanning two columns is met twice in its row and kept
            // once.
            if (cell.isValid()
                && std::none_of(cells.begin(), cells.end(),
                                [&](const QTextTableCell& seen) { return seen.firstPosition() == cell.firstPosition(); }))
                cells.push_back(cell);
        }
    std::sort(cells.begin(), cells.end(), [](const QTextTableCell& a, const QTextTableCell& b) {
        return a.firstPosition() < b.firstPosition();
    });
    return cells;
}

// Bytes that are not RTF: UTF-8, else one character per byte.
QString PlainTextOf(const QByteArray& bytes)
{
    auto decoder = QStringDecoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    // One invalid sequence makes the whole text be read again byte by byte, so the two readings
    // are never mixed. A lone byte 0xE4 before a blank is such an error and becomes U+00E4. The
    // cast to unsigned char keeps bytes above 0x7F from turning negative before they are widened.
    if (decoder.hasError()) {
        text.clear();
        for (char b : bytes)
            text += QChar(char16_t(static_cast<unsigned char>(b)));
    }
    return text;
}

}  // namespace

CRichEditCtrlEx::CRichEditCtrlEx(QTextDocument* shared)
{
    if (!shared) {
        m_ownDocument = std::make_unique<QTextDocument>();
        // Without a window nobody can undo: a history would only keep every
        // piece written (each row of an export) and every format change.
        m_ownDocument->setUndoRedoEnabled(false);
        shared = m_ownDocument.get();
    }
    m_document = shared;
    m_document->setDocumentMargin(0);
    // Paragraphs run left to right unless marked right to left (\rtlpar), as
    // the rich-edit control lays them out. Left open, Qt would look for the
    // first strong character of every paragraph after an edit, to the end.
    QTextOption option = m_document->defaultTextOption();
    option.setTextDirection(Qt::LeftToRight);
    m_document->setDefaultTextOption(option);
    // Set after the document is chosen, because the cursor is bound to it. The base class's
    // selection methods start from this cursor unless a derived class overrides Cursor().
    m_cursor = QTextCursor(m_document);
    // The map follows each change where the document reports it
    // (contentsChange, which comes first but only while the document has a
    // layout), before a window's text control announces the change on
    // contentsChanged. A change that came unreported drops the map.
    m_changing = QObject::connect(m_document, &QTextDocument::contentsChange, m_document,
                                  [this](int position, int removed, int added) { FollowChange(position, removed, added); });
    m_changed = QObject::connect(m_document, &QTextDocument::contentsChanged, m_document, [this] {
        // The flag is read and cleared in one step, so each contentsChanged judges only the
        // reports that came since the one before it.
        bool followed = std::exchange(m_changeFollowed, false);
        if (!followed && m_ownEdit) {
            // Unreported, but the control's own edit: it says what changed.
            const OwnEdit own = *std::exchange(m_ownEdit, std::nullopt);
            // The inserted length follows from how far the document's end moved. If 5 characters
            // are replaced by 8 in a document that ended at 100, the end is now 103, and 103 - 100
            // + 5 gives 8.
            const int added = DocumentEnd() - own.end + own.removed;
            if (added >= 0) {
                FollowChange(own.position, own.removed, added);
                followed = std::exchange(m_changeFollowed, false);
            }
        }
        // Even a followed change is checked against the document's end: a map of another length
        // would give wrong positions from then on. Dropping it is enough, as TextMap() builds a
        // new one when it is next needed.
        if (m_map && (!followed || m_map->documentEnd() != DocumentEnd())) {
            m_map.reset();
            RichTextChanged(-1, 0, 0);
        }
    });
    m_defaultFormat.setFontFamilies(QStringList{QStringLiteral("Arial")});
    m_defaultFormat.setFontPointSize(10);
}

// Both connections have the document as their context and hold this control in their lambdas. A
// shared document outlives the control, so its next change would call into a destroyed object if
// they were not cut here.
CRichEditCtrlEx::~CRichEditCtrlEx()
{
    QObject::disconnect(m_changed);
    QObject::disconnect(m_changing);
}

const QByteArray& CRichEditCtrlEx::DefaultRtf()
{
    static const QByteArray rtf(
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}"
        "{\\*\\generator Msftedit 5.41.15.1507;}\\viewkind4\\uc1\\pard\\fs20\\par}");
    return rtf;
}

void CRichEditCtrlEx::FollowChange(int position, int removed, int added)
{
    // Set even when no map is held, so that contentsChanged does not go on to apply the edit's own
    // stretch as well.
    m_changeFollowed = true;
    m_followed = {position, removed, added};
    // No map is built just to follow a change. The change is passed on as unknown, and
    // m_followed.text keeps its start of -1.
    if (!m_map) {
        RichTextChanged(-1, 0, 0);
        return;
    }
    rtf::RichTextMap::TextChange change;
    if (m_map->update(*m_document, position, removed, added, &change)) {
        m_followed.text = change;
        RichTextChanged(change.start, change.removed, change.added);
    } else {
        // The map could not take the change in. Once it is gone, the contentsChanged that follows
        // finds none to check and sends no second notice.
        m_map.reset();
        RichTextChanged(-1, 0, 0);
    }
}

// The document's end is recorded before the edit runs, since the change handler measures the
// inserted length against it. When the document reports the change itself the record stays unused,
// and it is cleared afterwards so that no later change is taken for this edit.
void CRichEditCtrlEx::EditStretch(int position, int removed, const std::function<void()>& edit)
{
    m_ownEdit = OwnEdit{position, removed, DocumentEnd()};
    edit();
    m_ownEdit.reset();
}

void CRichEditCtrlEx::SelectionEdit(const QTextCursor& cursor, const std::function<void()>& edit)
{
    // The cells of a selection over table cells lie apart: that change is
    // left to be mapped anew.
    if (cursor.hasComplexSelection()) {
        edit();
        return;
    }
    EditStretch(cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart(), edit);
}

void CRichEditCtrlEx::AppendAtEnd(const std::function<void(QTextCursor& cursor)>& append)
{
    // Within a batch the first append opens an edit block through a cursor kept in m_batchEdit,
    // and later appends join it through cursors of their own. The append function must not ask the
    // control for a position or its text here, as that would end the block in the middle of the
    // append.
    if (m_batches > 0) {
        if (!m_batchEdit) {
            m_batchFrom = DocumentEnd();
            m_batchEdit.emplace(m_document);
            m_batchEdit->beginEditBlock();
        }
        QTextCursor cursor(m_document);
        cursor.movePosition(QTextCursor::End);
        append(cursor);
        return;
    }
    // Outside a batch nothing is removed and the insertion starts at the old end. The edit block
    // joins however many insertions append makes, so the document announces them once.
    EditStretch(DocumentEnd(), 0, [&] {
        QTextCursor cursor(m_document);
        cursor.movePosition(QTextCursor::End);
        cursor.beginEditBlock();
        append(cursor);
        cursor.endEditBlock();
    });
}

void CRichEditCtrlEx::AppendRtfAtEnd(const QByteArray& rtf)
{
    AppendAtEnd([&](QTextCursor& cursor) {
        if (rtf::IsRtf(rtf))
            rtf::InsertRtf(rtf, cursor);
        else
            cursor.insertText(rtf::PlainTextToDocumentText(PlainTextOf(rtf)), m_defaultFormat);
    });
}

void CRichEditCtrlEx::AppendRtfAtEnd(rtf::PreparedRtf& rtf)
{
    AppendAtEnd([&](QTextCursor& cursor) {
        if (rtf.Result().ok)
            rtf.Insert(cursor);
        else
            cursor.insertText(rtf::PlainTextToDocumentText(PlainTextOf(rtf.Bytes())), m_defaultFormat);
    });
}

// The open cursor is moved out of the member before its block is ended. Ending it makes the
// document announce the change, and a handler that then asks for a position comes back here; it
// finds no open edit and returns.
void CRichEditCtrlEx::EndBatchEdit() const
{
    if (!m_batchEdit)
        return;
    // Only appends are in it: one stretch from where it began.
    QTextCursor edit = *std::exchange(m_batchEdit, std::nullopt);
    auto* self = const_cast<CRichEditCtrlEx*>(this);
    self->EditStretch(m_batchFrom, 0, [&edit] { edit.endEditBlock(); });
}

CRichEditCtrlEx::AppendBatch::~AppendBatch()
{
    // Batches can be nested: the count falls to zero only with the outermost one, and only then is
    // the shared edit ended.
    if (--m_control.m_batches == 0)
        m_control.EndBatchEdit();
}

// The reference stays good only until the document changes, since a change may update the map in
// place or drop it.
const rtf::RichTextMap& CRichEditCtrlEx::TextMap() const
{
    EndBatchEdit();
    if (!m_map)
        m_map.emplace(*m_document);
    return *m_map;
}

// A document without a layout reports no change, so the map is dropped
// after every edit; building it again only to learn a position would read
// the whole text, once per append of a text built piece by piece.
bool CRichEditCtrlEx::PositionsAreOwn() const
{
    // The batch ends first, because the root frame's list of children is consulted next and has to
    // include the tables just appended.
    EndBatchEdit();
    return !m_map && m_document->rootFrame()->childFrames().isEmpty();
}

int CRichEditCtrlEx::DocumentEnd() const
{
    // characterCount() includes the closing paragraph end, which no cursor can stand behind: "ab"
    // counts 3, and its end is 2.
    return std::max(0, m_document->characterCount() - 1);
}

int CRichEditCtrlEx::ToDocumentPosition(int position) const
{
    return PositionsAreOwn() ? std::clamp(position, 0, DocumentEnd()) : TextMap().toDocument(position);
}

int CRichEditCtrlEx::FromDocumentPosition(int documentPosition) const
{
    return PositionsAreOwn() ? std::clamp(documentPosition, 0, DocumentEnd())
                             : TextMap().fromDocument(documentPosition);
}

int CRichEditCtrlEx::SetAutoUrlDetect(int on)
{
    m_autoUrlDetect = on != 0;
    ViewSettingsChanged();
    return 0;
}

int CRichEditCtrlEx::FindTextRange(int first, int last, int flags, const QString& text) const
{
    if (text.isNull())
        return -1;
    FindTextRecord record;
    record.cpMin = first;
    // The record's end is exclusive and last is inclusive, hence the one more: first 2 and last 4
    // search the units 2, 3 and 4.
    record.cpMax = last + 1;
    record.text = text;
    return FindTextPlain(flags, &record);
}

int CRichEditCtrlEx::FindTextPlain(int flags, const FindTextRecord* record) const
{
    if (!record || record->text.isEmpty())
        return -1;
    const QString& hay = TextMap().text();
    const QString& needle = record->text;
    const int n = int(hay.size());
    const int m = int(needle.size());
    const int a = std::clamp(record->cpMin, 0, n);
    // A negative end means the end of the text. Both bounds are clamped and then put in order, so
    // a backward search may name its range from either side.
    const int b = record->cpMax < 0 ? n : std::clamp(record->cpMax, 0, n);
    const int lo = std::min(a, b);
    const int hi = std::max(a, b);
    const bool matchCase = flags & kFindMatchCase;
    const bool wholeWord = flags & kFindWholeWord;
    // Reads hay[i] to hay[i + m - 1] without a check of its own. Both loops below keep i at lo or
    // above and i + m at hi or below, so these units exist.
    auto matchesAt = [&](int i) {
        for (int k = 0; k < m; ++k)
            if (!UnitsEqual(hay[i + k], needle[k], matchCase))
                return false;
        // A neighbour spoils the match only if it and the adjoining end of the sought text are
        // both word characters. "cat" is refused in "cats" but found in "cat-s", and a text that
        // ends in a blank may be followed by a letter.
        if (wholeWord) {
            if (i > 0 && IsWordChar(hay[i - 1]) && IsWordChar(needle[0]))
                return false;
            if (i + m < n && IsWordChar(hay[i + m]) && IsWordChar(needle[m - 1]))
                return false;
        }
        return true;
    };
    if (flags & kFindDown) {
        for (int i = lo; i + m <= hi; ++i)
            if (matchesAt(i))
                return i;
    } else {
        // Starts at the last place where a whole match still fits, so the match nearest the end of
        // the range is returned. A text longer than the range gives a start below lo, and the loop
        // does not run.
        for (int i = hi - m; i >= lo; --i)
            if (matchesAt(i))
                return i;
    }
    return -1;
}

int CRichEditCtrlEx::SetTextMode(int mode)
{
    // Any text at all refuses the change with 1, and the old mode stays.
    if (GetTextLength() != 0)
        return 1;
    m_textMode = mode & 0xFFFF;
    return 0;
}

int CRichEditCtrlEx::GetTextMode() const
{
    return m_textMode;
}

int CRichEditCtrlEx::ReplaceSelText(const QString& text)
{
    EndBatchEdit();
    if (text.isNull())
        return -1;
    QTextCursor cursor = Cursor();
    if (IsRtfText(text)) {
        const int before = GetTextLength();
        // The conversion to Latin-1 suits RTF, which writes characters beyond that range as
        // escapes.
        SelectionEdit(cursor, [&] { rtf::InsertRtf(text.toLatin1(), cursor); });
        SetCursor(cursor);
        return GetTextLength() - before;
    }
    const QString converted = rtf::PlainTextToDocumentText(text);
    SelectionEdit(cursor, [&] { cursor.insertText(converted); });
    SetCursor(cursor);
    // Counts the text after its conversion to document form, which is what was inserted, not the
    // length of the argument.
    return int(converted.size());
}

int CRichEditCtrlEx::SetText(const QString& text)
{
    EndBatchEdit();
    if (text.isNull())
        return -1;
    if (text.isEmpty()) {
        StreamInRtf(&DefaultRtf(), false);
        return 1;
    }
    if (IsRtfText(text)) {
        const QByteArray bytes = text.toLatin1();
        StreamInRtf(&bytes, false);
        return 1;
    }
    // Clearing and inserting are separate changes outside EditStretch, so a map held before is not
    // told the stretch by this method.
    m_document->clear();
    QTextCursor cursor(m_document);
    cursor.insertText(rtf::PlainTextToDocumentText(text), m_defaultFormat);
    cursor.movePosition(QTextCursor::Start);
    SetCursor(cursor);
    return 1;
}

int CRichEditCtrlEx::GetText(QString* buffer, int sizeBytes) const
{
    if (!buffer)
        return -1;
    // Two bytes hold one UTF-16 unit, and one unit is kept back as for a terminator: 10 bytes give
    // room for 4 characters, and 0 to 3 bytes for none.
    const int room = std::max(0, sizeBytes / 2 - 1);
    *buffer = TextMap().text().left(room);
    return int(buffer->size());
}

int CRichEditCtrlEx::GetTextLength() const
{
    return PositionsAreOwn() ? DocumentEnd() : TextMap().length();
}

int CRichEditCtrlEx::GetSelText(QString* buffer, int sizeBytes) const
{
    if (!buffer)
        return -1;
    int start = 0;
    int end = 0;
    // For a selection of several ranges this spans from the first to the last, so the text of
    // unselected cells between them is included.
    GetSel(start, end);
    const int room = std::max(0, sizeBytes / 2 - 1);
    *buffer = TextMap().text().mid(start, end - start).left(room);
    return int(buffer->size());
}

void CRichEditCtrlEx::ApplyCharFormat(int from, int to, const RichEditCharFormat& f)
{
    if (from >= to)
        return;
    // Fragment by fragment, so hidden text keeps its own size and colour.
    const int docFrom = ToDocumentPosition(from);
    const int docTo = ToDocumentPosition(to);
    // The pieces are gathered before anything is changed, because setting a format can split or
    // join fragments and would upset the iteration. Their positions stay valid through the edit,
    // as a format changes no text length.
    struct Piece {
        int begin, end;
        QTextCharFormat format;
    };
    std::vector<Piece> pieces;
    for (QTextBlock block = m_document->findBlock(docFrom); block.isValid() && block.position() < docTo;
         block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Cuts the fragment to the range: a fragment from 10 to 20 in a range from 15 to 30
            // gives the piece 15 to 20. One that lies wholly outside gives b >= e and is skipped.
            const int b = std::max(fragment.position(), docFrom);
            const int e = std::min(fragment.position() + fragment.length(), docTo);
            if (b < e)
                pieces.push_back({b, e, Changed(fragment.charFormat(), f)});
        }
    }
    EditStretch(docFrom, docTo - docFrom, [&] {
        QTextCursor cursor(m_document);
        cursor.beginEditBlock();
        for (const Piece& piece : pieces) {
            cursor.setPosition(piece.begin);
            cursor.setPosition(piece.end, QTextCursor::KeepAnchor);
            // Replaces the whole format instead of merging into it. Changed() may have cleared
            // properties, such as a colour, and a merge would leave the old ones standing.
            cursor.setCharFormat(piece.format);
        }
        cursor.endEditBlock();
    });
}

int CRichEditCtrlEx::SetCharFormatAll(const RichEditCharFormat& format)
{
    EndBatchEdit();
    // The default format changes too, so text set later in place of this one starts out with the
    // same members.
    m_defaultFormat = Changed(m_defaultFormat, format);
    ApplyCharFormat(0, GetTextLength(), format);
    return 1;
}

RichEditColor CRichEditCtrlEx::SetBackgroundColor(RichEditColor color)
{
    const RichEditColor previous = m_background;
    m_background = color;
    ViewSettingsChanged();
    return previous;
}

int CRichEditCtrlEx::SetSelCharFormat2(const RichEditCharFormat& format)
{
    EndBatchEdit();
    const std::vector<TextRange> ranges = GetSelRanges();
    if (ranges.empty()) {
        // An empty selection sets the format of what is typed next.
        QTextCursor cursor = Cursor();
        cursor.setCharFormat(Changed(cursor.charFormat(), format));
        SetCursor(cursor);
        return 1;
    }
    // The ranges were read before the first change and stay right throughout, since formatting
    // moves no character.
    for (const TextRange& range : ranges)
        ApplyCharFormat(range.start, range.end, format);
    return 1;
}

void CRichEditCtrlEx::LoadPlainText(const QByteArray& bytes, bool selection)
{
    const QString text = PlainTextOf(bytes);
    if (!selection) {
        m_document->clear();
        QTextCursor cursor(m_document);
        cursor.insertText(rtf::PlainTextToDocumentText(text), m_defaultFormat);
        SetCursor(cursor);
        return;
    }
    QTextCursor cursor = Cursor();
    SelectionEdit(cursor, [&] { cursor.insertText(rtf::PlainTextToDocumentText(text), m_defaultFormat); });
    SetCursor(cursor);
}

void CRichEditCtrlEx::StreamInRtf(const QByteArray* rtf, bool selection)
{
    EndBatchEdit();
    if (selection) {
        QTextCursor cursor = Cursor();
        if (!rtf) {
            SelectionEdit(cursor, [&] { cursor.removeSelectedText(); });
        } else if (rtf::IsRtf(*rtf)) {
            SelectionEdit(cursor, [&] { rtf::InsertRtf(*rtf, cursor); });
        } else {
            // LoadPlainText reads the selection and stores the resulting cursor itself, so nothing
            // is left to do here.
            LoadPlainText(*rtf, true);
            return;
        }
        SetCursor(cursor);
        return;
    }
    const QByteArray& bytes = rtf ? *rtf : DefaultRtf();
    if (!rtf::IsRtf(bytes)) {
        LoadPlainText(bytes, false);
    } else {
        rtf::ReadRtf(bytes, *m_document);
    }
    // Puts the caret at the start in both cases; the plain text load above leaves it behind the
    // inserted text.
    SetCursor(QTextCursor(m_document));
}

void CRichEditCtrlEx::StreamOutRtf(QByteArray* rtf, RtfOutOptions options) const
{
    EndBatchEdit();
    if (!rtf)
        return;
    if (options.testFlag(RtfOutOption::Selection)) {
        WriteSelection(Cursor(), rtf, options);
        return;
    }
    rtf::WriteOptions writeOptions;
    writeOptions.withObjects = options.testFlag(RtfOutOption::WithObjects);
    const QByteArray bytes = rtf::WriteRtf(*m_document, writeOptions);
    // An empty result leaves the caller's array as it was rather than clearing it.
    if (!bytes.isEmpty())
        *rtf = bytes;
}

void CRichEditCtrlEx::WriteSelection(const QTextCursor& cursor, QByteArray* rtf, RtfOutOptions options) const
{
    // Cells of a block are written with the rows between them: one RTF
    // text holds one stretch.
    const std::vector<std::pair<int, int>> ranges = SelectedDocumentRanges(cursor);
    if (ranges.empty())
        return;
    rtf::WriteOptions writeOptions;
    writeOptions.withObjects = options.testFlag(RtfOutOption::WithObjects);
    // Runs from the start of the first range to the end of the last, because selected cells that
    // lie apart still give just one piece of RTF.
    const QByteArray bytes = rtf::WriteRtf(*m_document, ranges.front().first, ranges.back().second, writeOptions);
    if (!bytes.isEmpty())
        *rtf = bytes;
}

void CRichEditCtrlEx::StreamOutRange(QByteArray* rtf, int start, int end, RtfOutOptions options) const
{
    if (!rtf || start < 0)
        return;
    const int length = GetTextLength();
    if (end < 0 || end > length)
        end = length;
    // A cursor of its own carries the range, so the control's selection is neither moved nor
    // announced as changed.
    QTextCursor cursor(m_document);
    cursor.setPosition(ToDocumentPosition(std::min(start, length)));
    cursor.setPosition(ToDocumentPosition(end), QTextCursor::KeepAnchor);
    WriteSelection(cursor, rtf, options);
}

int CRichEditCtrlEx::SetZoomStep(int step)
{
    // The limit keeps both parts of the fraction at 1 or more. Step -16 gives 48/64, three
    // quarters of the size, and step 32 gives 64/32, twice the size. Step 0 stores 0/0 for no
    // zoom, so a reader has to test for it before dividing.
    step = std::clamp(step, -63, 63);
    if (step < 0) {
        m_zoomNumerator = 64 + step;
        m_zoomDenominator = 64;
    } else if (step == 0) {
        m_zoomNumerator = 0;
        m_zoomDenominator = 0;
    } else {
        m_zoomNumerator = 64;
        m_zoomDenominator = 64 - step;
    }
    ViewSettingsChanged();
    return 1;
}

int CRichEditCtrlEx::SetScrollPosition(QPoint position)
{
    m_scrollPosition = position;
    return 1;
}

QPoint CRichEditCtrlEx::GetScrollPosition() const
{
    return m_scrollPosition;
}

void CRichEditCtrlEx::SetSel(int start, int end)
{
    EndBatchEdit();
    const int length = GetTextLength();
    QTextCursor cursor = Cursor();
    if (start < 0) {
        // Rich edits keep the caret where the selection started.
        cursor.clearSelection();
        SetCursor(cursor);
        return;
    }
    // The end is settled before the start is limited: with a length of 10, SetSel(4, -1) selects 4
    // to 10, and SetSel(50, 60) leaves the caret at 10.
    if (end < 0 || end > length)
        end = length;
    start = std::min(start, length);
    cursor.setPosition(ToDocumentPosition(start));
    cursor.setPosition(ToDocumentPosition(end), QTextCursor::KeepAnchor);
    SetCursor(cursor);
}

void CRichEditCtrlEx::ReplaceRanges(const std::vector<TextReplacement>& replacements)
{
    if (replacements.empty())
        return;
    const int length = GetTextLength();
    std::vector<std::pair<int, int>> ranges;
    ranges.reserve(replacements.size());
    // Every range is turned into cursor positions before the first edit, while the text still is
    // the one the caller's positions refer to.
    for (const TextReplacement& replacement : replacements) {
        const int end = replacement.end < 0 || replacement.end > length ? length : replacement.end;
        ranges.emplace_back(ToDocumentPosition(std::min(replacement.start, length)), ToDocumentPosition(end));
    }
    QTextCursor cursor = Cursor();
    // The stretch declared runs from the first range to the end of the last, with the unchanged
    // text between them. That is why the ranges have to come in increasing order.
    EditStretch(ranges.front().first, ranges.back().second - ranges.front().first, [&] {
        cursor.beginEditBlock();
        int shift = 0;
        for (size_t i = 0; i < replacements.size(); ++i) {
            cursor.setPosition(ranges[i].first + shift);
            cursor.setPosition(ranges[i].second + shift, QTextCursor::KeepAnchor);
            const QString converted = rtf::PlainTextToDocumentText(replacements[i].text);
            cursor.insertText(converted);
            // Carries the growth so far to the ranges that follow: 3 characters replaced by 5 move
            // them on by 2, and a further 4 replaced by 1 bring the shift to -1.
            shift += int(converted.size()) - (ranges[i].second - ranges[i].first);
        }
        cursor.endEditBlock();
    });
    SetCursor(cursor);
}

void CRichEditCtrlEx::GetSel(int& start, int& end) const
{
    EndBatchEdit();
    const std::vector<TextRange> ranges = GetSelRanges();
    if (ranges.empty()) {
        start = end = FromDocumentPosition(Cursor().position());
        return;
    }
    start = ranges.front().start;
    end = ranges.back().end;
}

std::vector<CRichEditCtrlEx::TextRange> CRichEditCtrlEx::GetSelRanges() const
{
    EndBatchEdit();
    std::vector<TextRange> ranges;
    for (const auto& [from, to] : SelectedDocumentRanges(Cursor())) {
        const TextRange range{FromDocumentPosition(from), FromDocumentPosition(to)};
        // A stretch of the document can map to no text at all; dropping it here keeps the promise
        // that no returned range is empty.
        if (range.start < range.end)
            ranges.push_back(range);
    }
    return ranges;
}

std::vector<std::pair<int, int>> CRichEditCtrlEx::SelectedDocumentRanges(const QTextCursor& cursor) const
{
    std::vector<std::pair<int, int>> ranges;
    if (!cursor.hasSelection())
        return ranges;
    if (!cursor.hasComplexSelection()) {
        int from = cursor.selectionStart();
        int to = cursor.selectionEnd();
        // Qt widens a selection that reaches into a table from outside to
        // the whole table, from its start mark or past its end mark; what
        // shows selected are its cells.
        if (!m_document->rootFrame()->childFrames().isEmpty()) {
            // A table's first position is the one just after its start mark. With the mark at 40,
            // a selection from 40 finds the table at 41 and is moved there. An edge anywhere else
            // stays as it is.
            if (const QTextTable* table = TableAt(m_document, from + 1); table && table->firstPosition() == from + 1)
                from = table->firstPosition();
            // The same at the other edge: the last position is that of the end mark, so with the
            // mark at 80 a selection up to 81 is drawn back to 80.
            if (const QTextTable* table = TableAt(m_document, to - 1); table && table->lastPosition() == to - 1)
                to = table->lastPosition();
        }
        if (from < to)
            ranges.emplace_back(from, to);
        return ranges;
    }
    // Across cells Qt's selection start and end only name the first and the
    // last cell; the cells themselves say what is selected.
    const std::vector<QTextTableCell> cells = SelectedCells(cursor);
    if (cells.empty())
        return ranges;
    const QTextTable* table = cursor.currentTable();
    int row = 0, rows = 0, column = 0, columns = 0;
    cursor.selectedTableCells(&row, &rows, &column, &columns);
    // Cells of one row, or of whole rows, follow each other without an unselected cell between
    // them, so one range holds them all. Two of three columns over two rows do not: the third cell
    // of the first row lies in between, and each cell gets a range of its own below.
    if (rows == 1 || columns == table->columns()) {
        // Without this test a block of empty cells would still give a range from the first cell to
        // the last, though it holds no text.
        const bool anyText = std::any_of(cells.begin(), cells.end(), [](const QTextTableCell& cell) {
            return cell.firstPosition() < cell.lastPosition();
        });
        if (anyText)
            ranges.emplace_back(cells.front().firstPosition(),
                                std::max_element(cells.begin(), cells.end(), [](const auto& a, const auto& b) {
                                    return a.lastPosition() < b.lastPosition();
                                })->lastPosition());
        return ranges;
    }
    for (const QTextTableCell& cell : cells)
        if (cell.firstPosition() < cell.lastPosition())
            ranges.emplace_back(cell.firstPosition(), cell.lastPosition());
    return ranges;
}

QString CRichEditCtrlEx::GetTextRange(int first, int last) const
{
    const QString& text = TextMap().text();
    first = std::clamp(first, 0, int(text.size()));
    // The lower bound is the first position already clamped, so a last before it gives an empty
    // text and never a negative length.
    last = last < 0 ? int(text.size()) : std::clamp(last, first, int(text.size()));
    return text.mid(first, last - first);
}

QPoint CRichEditCtrlEx::PosFromChar(int position) const
{
    const int documentPosition = ToDocumentPosition(position);
    const QTextBlock block = m_document->findBlock(documentPosition);
    if (!block.isValid())
        return {};
    // Has to come before the lines are read: documentLayout() creates the layout if the document
    // has none yet, and asking for the block's rectangle lays the text out that far.
    const QRectF blockRect = m_document->documentLayout()->blockBoundingRect(block);
    const QTextLayout* layout = block.layout();
    if (!layout || layout->lineCount() == 0)
        return blockRect.topLeft().toPoint();
    const int inBlock = documentPosition - block.position();
    const QTextLine line = layout->lineForTextPosition(inBlock);
    if (!line.isValid())
        return blockRect.topLeft().toPoint();
    // A line's position counts from its own block, so the block's corner is added to give a point
    // in the document.
    return QPointF(blockRect.left() + line.cursorToX(inBlock), blockRect.top() + line.y()).toPoint();
}

void CRichEditCtrlEx::SetLayoutWidth(qreal width)
{
    m_document->setTextWidth(width);
}

void CRichEditCtrlEx::SetDefaultCharFormat(const RichEditCharFormat& format)
{
    m_defaultFormat = Changed(m_defaultFormat, format);
    // The document's default font follows the face and the size, so text whose format names no
    // font of its own is shown and measured with them. The conditions match those in Changed(),
    // which keeps the font and the default format in step.
    QFont font = m_document->defaultFont();
    if (format.mask & kCharMaskFace && !format.faceName.isEmpty())
        font.setFamilies(QStringList{format.faceName});
    if (format.mask & kCharMaskSize && format.height > 0)
        font.setPointSizeF(format.height / 20.0);
    m_document->setDefaultFont(font);
}
