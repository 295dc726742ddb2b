// Rich-text outputs: memo blocks, coding and memo lists as RTF files, the
// search hits in three context widths, and the category overviews.

#include "document/documentids.h"
#include "document/kordoc.h"
#include "document/projectqueries.h"
#include "document/rowfields.h"
#include "document/storeaccess.h"
#include "foundation/ids.h"
#include "foundation/imageexport.h"
#include "foundation/messageservice.h"
#include "foundation/options.h"
#include "foundation/richtexthelpers.h"
#include "foundation/sharedtexts.h"
#include "foundation/stringstore.h"
#include "foundation/tablewriter.h"
#include "foundation/waitwindow.h"
#include "platform/files/completesavefile.h"
#include "platform/rtf/richeditctrlex.h"
#include "platform/rtf/richtextmap.h"
#include "platform/rtf/rtfreader.h"
#include "retrieval/dictionarymatcher.h"
#include "retrieval/documenttexts.h"
#include "retrieval/lexicalengine.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"
#include "store/topictable.h"

#include <QImage>
#include <QtEndian>
#include <QLocale>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace retrieval {

using namespace rowfields;

namespace {

namespace Label {
// Text ids, not texts: every id here but Progress goes through LoadString when a line is built,
// while Progress is handed to ExportProgress as it stands.
constexpr int MemoTitle = SharedText::Memo;
constexpr int Code = SharedText::Code;
constexpr int Author = SharedText::Author;
constexpr int Document = SharedText::Document;
constexpr int LinkedCodes = SharedText::Codes;
constexpr int Date = SharedText::Date;
constexpr int Paragraph = SharedText::Paragraph;
constexpr int Weight = SharedText::Weight;
constexpr int Paragraphs = SharedText::Position;
constexpr int Progress = SharedText::CountOfTotal;       ///< "%1" the current, "%2" the total number
}  // namespace Label

/// The largest side of an area coding's picture in a coding list.
constexpr int kPictureBound = 600;
/// Memo field of the codes it links: 32-bit little-endian ids.
constexpr qint32 kMemoCodes = 12;
constexpr qint32 kMemoAuthor = 9;
constexpr qint32 kMemoDate = 10;
// Corner of an area coding. For a coding in a table cell (IsText is 2), WriteDocumentOverview
// reads the table row from this same field.
constexpr qint32 kCodingPosX1 = 16;
constexpr qint32 kCodingPosX2 = 17;
// Page of the coding, or the table column when the coding lies in a cell.
constexpr qint32 kCodingPage = 18;

/// The end of the control's text.
qint32 EndOf(const CRichEditCtrlEx& control)
{
    return control.GetTextLength();
}

/// Appends plain text (CR or LF end paragraphs) at the end of the control;
/// where it went.
std::pair<qint32, qint32> AppendText(CRichEditCtrlEx& control, const QString& text)
{
    // Both ends are read from the control instead of adding text.size(), so the returned range
    // stays right even if the control stores line ends in fewer characters than the text had.
    const qint32 start = EndOf(control);
    control.SetSel(start, start);
    control.ReplaceSelText(text);
    return {start, EndOf(control)};
}

// Appends RTF at the end of the control. Empty input leaves both the content and the selection
// untouched.
void AppendRtf(CRichEditCtrlEx& control, const QByteArray& rtf)
{
    if (rtf.isEmpty())
        return;
    // An empty selection at the end makes the stream an insertion, so nothing written earlier is
    // replaced.
    const qint32 end = EndOf(control);
    control.SetSel(end, end);
    control.StreamInRtf(&rtf, true);
}

// Formats through the selection, because the control has no range argument for it here. The
// selection is then collapsed at the end, so the caller's own selection is lost and a later
// insertion cannot overwrite the formatted range.
void FormatRange(CRichEditCtrlEx& control, qint32 start, qint32 end, const RichEditCharFormat& format)
{
    control.SetSel(start, end);
    control.SetSelCharFormat2(format);
    control.SetSel(EndOf(control), EndOf(control));
}

// Sizes are in twips, 20 to a point, so 180 is 9 pt and 200 is 10 pt. Colours have blue in the
// high byte and red in the low one: 0x800000 is dark blue, 0x00FFFF yellow.
RichEditCharFormat Format(const char* face, qint32 twips, bool bold, quint32 color)
{
    RichEditCharFormat format;
    // Bold is in the mask even when it is off, so that applying the format also clears bold that
    // the range already had.
    format.mask = kCharMaskFace | kCharMaskSize | kCharMaskBold | kCharMaskColor;
    format.faceName = QString::fromLatin1(face);
    format.height = twips;
    format.effects = bold ? quint32(kCharBold) : 0u;
    format.textColor = color;
    return format;
}

/// Segment headers: Arial 9 pt, bold, dark grey.
RichEditCharFormat HeaderFormat()
{
    return Format("Arial", 180, true, 0x404040);
}

/// Overview headings: Tahoma 10 pt, bold, dark blue.
RichEditCharFormat HeadingFormat()
{
    return Format("Tahoma", 200, true, 0x800000);
}

/// Category markers: Tahoma 9 pt on yellow.
RichEditCharFormat MarkerFormat()
{
    RichEditCharFormat format = Format("Tahoma", 180, false, 0);
    // Replaces the mask set by Format: weight and text colour drop out, so a marker keeps those of
    // the text around it and changes only face, size and background.
    format.mask = kCharMaskFace | kCharMaskSize | kCharMaskBackColor;
    format.backColor = 0x00FFFF;
    return format;
}

// With full set, as for the code line of a segment header, FormatRowDisplay is asked for the full
// form of the row's display text.
QString Display(const TopicDatabase& db, qint32 topic, qint32 key, bool full = false)
{
    return db.FormatRowDisplay(topic, key, full);
}

/// The RTF of a range of the control.
QByteArray RangeRtf(CRichEditCtrlEx& edit, qint32 start, qint32 end)
{
    QByteArray rtf;
    // The range stays selected afterwards. Callers use this on a hidden scratch control, where
    // nobody depends on the selection.
    edit.SetSel(start, end);
    edit.StreamOutRtf(&rtf, RtfOutOption::Selection | RtfOutOption::WithObjects);
    return rtf;
}

/// What a memo's block shows: its labelled lines, then its own text.
struct MemoBlock {
    // Already passed through PlainTextToDocumentText, so AppendMemoBlock can insert it through a
    // cursor without converting it again.
    QString lines;
    std::unique_ptr<rtf::PreparedRtf> text;  ///< null without a text
};

/// The block of the memo as the project holds it now, into a block made
/// for it; false when it cannot be read.
bool ReadMemoBlock(const ProjectQueries& queries, qint32 memo, MemoBlock& block)
{
    RowBuffer row;
    if (!queries.ReadRow(ObjectKind::Memos, memo, row, true))
        return false;
    QString lines = LoadString(Label::MemoTitle) + QStringLiteral("\t\t") + TextOf(row, MemoField::Title) + u'\n';
    const qint32 document = IntOf(row, MemoField::Document);
    const qint32 code = IntOf(row, MemoField::Code);
    // A document takes precedence: a memo with both a document and a code gets the document line
    // and no code line. A memo with neither gets no line for its place, and paragraph 0 counts as
    // no paragraph.
    if (document != 0) {
        lines += LoadString(Label::Document) + u'\t' + queries.Title(ObjectKind::Documents, document) + u'\n';
        if (const qint32 paragraph = IntOf(row, MemoField::Paragraph))
            lines += LoadString(Label::Paragraph) + QStringLiteral("\t\t%1\n").arg(paragraph);
    } else if (code != 0) {
        lines += LoadString(Label::Code) + u'\t' + queries.Title(ObjectKind::Codes, code) + u'\n';
    }
    lines += LoadString(Label::Author) + QStringLiteral("\t\t") + TextOf(row, kMemoAuthor) + u'\n';
    // The date is stored as an OLE day number. If it is absent, invalid or cannot be converted,
    // dateText stays empty, but the date line is still written so that each block has the same
    // layout.
    FieldValue date;
    QString dateText;
    if (row.GetFieldValue(kMemoDate, date)) {
        QDate day;
        QTime time;
        if (date.GetDate().IsValid() && DateTimeFromOleDays(date.GetDate().value, day, time))
            dateText = QLocale().toString(day, QLocale::ShortFormat);
    }
    lines += LoadString(Label::Date) + u'\t' + dateText + u'\n';
    FieldValue codes;
    // The pointer comes from the field value in codes, which therefore has to stay in scope until
    // the loop below is done.
    const QByteArray* ids = row.GetFieldValue(kMemoCodes, codes) ? codes.GetBlob() : nullptr;
    if (ids) {
        // Reads whole ids only: a blob of 10 bytes gives the ids at offsets 0 and 4, and the last
        // two bytes are ignored. The first id carries the label, the following ones are indented
        // by tabs beneath it.
        for (qsizetype i = 0; i + 4 <= ids->size(); i += 4) {
            // Reads the bytes in the stored order whatever the machine's own byte order is, and
            // needs no aligned address.
            const qint32 linked = qFromLittleEndian<qint32>(ids->constData() + i);
            lines += (i == 0 ? LoadString(Label::LinkedCodes) + u'\t' : QStringLiteral("\t\t")) +
                     queries.Title(ObjectKind::Codes, linked) + u'\n';
        }
    }
    lines += QStringLiteral("\n\n");
    block.lines = rtf::PlainTextToDocumentText(lines);
    FieldValue text;
    // The RTF is prepared here, once, so that a block appended for several segments does not have
    // to be prepared again. A memo without text leaves the pointer null and is still a valid
    // block.
    if (row.GetFieldValue(MemoField::Text, text) && text.GetBlob() && !text.GetBlob()->isEmpty())
        block.text = std::make_unique<rtf::PreparedRtf>(*text.GetBlob());
    return true;
}

/// Appends a memo's block.
void AppendMemoBlock(const MemoBlock& block, CRichEditCtrlEx& control)
{
    // At the end without asking where it is: the report may be one edit
    // being appended to (CRichEditCtrlEx::AppendBatch).
    control.AppendAtEnd([&block](QTextCursor& cursor) { cursor.insertText(block.lines); });
    // The order matters: both calls append at the end, so the memo's own text lands between its
    // labelled lines and the closing empty lines.
    if (block.text)
        control.AppendRtfAtEnd(*block.text);
    control.AppendAtEnd([](QTextCursor& cursor) { cursor.insertText(rtf::PlainTextToDocumentText(QStringLiteral("\n\n\n"))); });
}

/// Appends a memo's block as the project holds it now.
bool AppendMemoBlock(const ProjectQueries& queries, qint32 memo, CRichEditCtrlEx& control)
{
    // The block is read completely before anything is appended, so a memo that cannot be read
    // leaves no partial lines in the report.
    MemoBlock block;
    if (!ReadMemoBlock(queries, memo, block))
        return false;
    AppendMemoBlock(block, control);
    return true;
}

/// The memo blocks of one report of retrieved segments. A memo stands in
/// every segment that holds its place: in a report in the order of the
/// documents, in several segments one after the other. Its block is read,
/// and its text as RTF, once for them and kept until the segments reach
/// another document.
class SegmentMemoBlocks final : public SegmentMemoWriter {
public:
    // Keeps references only: the queries and the report control must outlive this object.
    SegmentMemoBlocks(const ProjectQueries& queries, CRichEditCtrlEx& report) : m_queries(queries), m_report(report) {}

    bool Write(qint32 document, qint32 start, qint32 end) override
    {
        // The cache holds one document at a time. Segments sorted by document load each memo list
        // once; an order such as 5, 8, 5 would load the list of document 5 twice.
        if (document != m_document) {
            m_document = document;
            m_memos.clear();
            // Only key and position are read at this point. The costlier block waits until a
            // segment really holds the memo's place.
            for (const qint32 memo : m_queries.KeysByParent(ObjectKind::Memos, ObjectKind::Documents, document))
                m_memos.push_back({memo, m_queries.IntValue(ObjectKind::Memos, memo, MemoField::Pos), nullptr});
        }
        for (Anchored& anchored : m_memos) {
            // Both ends count as inside: for a segment from 10 to 20 a memo at 20 is written, and
            // a following segment that starts at 20 writes it again.
            if (anchored.position < start || anchored.position > end)
                continue;
            // A block that fails to read stays null, so this memo is skipped now and tried again
            // at the next segment that holds it.
            if (!anchored.block) {
                auto block = std::make_unique<MemoBlock>();
                if (!ReadMemoBlock(m_queries, anchored.memo, *block))
                    continue;
                anchored.block = std::move(block);
            }
            AppendMemoBlock(*anchored.block, m_report);
        }
        // Reports success even when no memo was in range or one could not be read, so a memo never
        // stops the report.
        return true;
    }

private:
    // Move-only because of the unique_ptr; a loaded block belongs to this entry and goes when
    // m_memos is cleared.
    struct Anchored {
        qint32 memo;
        qint32 position;
        std::unique_ptr<MemoBlock> block;  ///< once read
    };

    const ProjectQueries& m_queries;
    CRichEditCtrlEx& m_report;
    /// The memos of the document of the last segment, in the project's
    /// order, with their places.
    qint32 m_document = -1;
    std::vector<Anchored> m_memos;
};

/// The picture of an area coding, at most kPictureBound pixels each way.
QImage AreaPicture(CKorDoc& doc, RowBuffer& row)
{
    // SaveCodingImage takes a record and not a row, so the fields that place the area are copied
    // over: document, character range, corners and page.
    CodingRecord coding;
    coding.TextID = IntOf(row, CodingField::Document);
    coding.StartChar = IntOf(row, CodingField::StartChar);
    coding.FinishChar = IntOf(row, CodingField::FinishChar);
    coding.PosX1 = IntOf(row, kCodingPosX1);
    coding.PosX2 = IntOf(row, kCodingPosX2);
    coding.Page = IntOf(row, kCodingPage);
    int height = kPictureBound;
    int width = kPictureBound;
    // Rendered into the program's own picture file, never the clipboard.
    if (!doc.SaveCodingImage(coding, height, width, true))
        return {};
    // A file that cannot be loaded gives a null image, which the caller has to test before it
    // appends the picture.
    return QImage(TemporaryPictureFile());
}

void AppendPicture(CRichEditCtrlEx& control, const QImage& image)
{
    // Resources in a document are found by name, so two pictures under one name would both show
    // the later one. The image's cache key keeps the names apart.
    const QUrl name(QStringLiteral("coding-picture-%1").arg(image.cacheKey()));
    // Has to happen before the insertion: the image format carries nothing but this name and the
    // size, and the document looks the pixels up by the name.
    control.GetDocument()->addResource(QTextDocument::ImageResource, name, image);
    QTextImageFormat format;
    format.setName(name.toString());
    format.setWidth(image.width());
    format.setHeight(image.height());
    control.AppendAtEnd([&format](QTextCursor& cursor) { cursor.insertImage(format); });
}

/// The first line of a hit's block: document and a number.
QString HitLine(const TopicDatabase& db, const HitRow& hit, qint32 number)
{
    // Both values go into a single arg call. With chained calls, a document title that itself
    // contains "%2" would have the number put into it.
    return QStringLiteral("%1 (%2)\n").arg(Display(db, ObjectKind::Documents, hit.document), QString::number(number));
}

/// The hit's sentence in the loaded text.
void HitSentence(HitTextLoader& loader, const HitRow& hit, qint32& start, qint32& end)
{
    // The smaller of the two ends is the anchor, so a hit stored back to front finds the same
    // sentence.
    SentenceAround(loader.SentenceText(), std::min(hit.start, hit.end), start, end);
}

/// The hit's own range, within the loaded text.
void HitRange(HitTextLoader& loader, const HitRow& hit, qint32& start, qint32& end)
{
    // Orders the ends and clamps them to the text. With a text of 100 characters, a hit stored as
    // 120 to 90 becomes 90 to 100, and one from 120 to 130 becomes the empty range at 100.
    start = qBound(0, std::min(hit.start, hit.end), loader.Length());
    end = qBound(start, std::max(hit.start, hit.end), loader.Length());
}

/// The paragraphs (from 1) that hold the hit; false without paragraphs.
bool HitParagraphs(HitTextLoader& loader, const HitRow& hit, qint32& first, qint32& last)
{
    const ParagraphMap& map = loader.Paragraphs();
    if (map.isEmpty())
        return false;
    qint32 start = 0;
    qint32 end = 0;
    HitRange(loader, hit, start, end);
    // Keeps the result within the count from 1 and in order, so last is never less than first,
    // even for an empty range.
    first = std::max(1, ParagraphOfPosition(start, true, map));
    last = std::max(first, ParagraphOfPosition(end, false, map));
    return true;
}

/// The categories of the overview: dictionary categories of Type 0, by key.
QList<qint32> OverviewCategories(const TopicDatabase& db)
{
    QList<qint32> categories;
    db.GetAllKeys(ObjectKind::DictionaryCategories, categories);
    // A fixed order matters because counts are kept in a second list by position: counts[i]
    // belongs to categories[i].
    std::sort(categories.begin(), categories.end());
    categories.removeIf(
        [&db](qint32 c) { return db.GetIntValue(ObjectKind::DictionaryCategories, c, CategoryField::Type) != 0; });
    return categories;
}

}  // namespace

// Streams the whole control, writes the file and hands it to m_openFile, if that is set. The
// control's selection is changed on the way.
bool LexicalEngine::SaveRtf(CRichEditCtrlEx& control, const QString& path)
{
    QByteArray rtf;
    control.SetSel(0, -1);
    control.StreamOutRtf(&rtf, RtfOutOption::WithObjects);
    CompleteSaveFile file(path);
    // The steps short-circuit: a failed open or a short write never reaches CommitComplete. Any
    // failure shows the file's error with the path and returns false, and the file is not opened.
    if (!file.open(QIODevice::WriteOnly) || file.write(rtf) != rtf.size() || !file.CommitComplete()) {
        ShowMessage(LoadString(SharedText::FileNotWritten).arg(path, file.errorString()), MessageKind::Error);
        return false;
    }
    if (m_openFile)
        m_openFile(path);
    return true;
}

// The returned writer refers to the document's queries and to the report, so the caller must keep
// both alive as long as it uses the writer.
std::unique_ptr<SegmentMemoWriter> LexicalEngine::SegmentMemos(CKorDoc& doc, CRichEditCtrlEx& report)
{
    return std::make_unique<SegmentMemoBlocks>(doc.GetQueries(), report);
}

bool LexicalEngine::SaveSegmentListRtf(CKorDoc& doc, const QString& path, const QList<qint32>& codings)
{
    const TopicDatabase& db = doc.GetDatabase();
    std::unique_ptr<CRichEditCtrlEx> control = CreateHiddenRichEdit();
    ExportProgress progress(Label::Progress, int(codings.size()));
    // Counts the segments written, not the loop position: if the first coding cannot be read, the
    // next one is still treated as the first and gets no leading line end.
    qint32 written = 0;
    for (qsizetype i = 0; i < codings.size(); ++i) {
        // A Cancel asked of the wait window writes nothing.
        if (!progress.Step(int(i + 1)))
            return false;
        RowBuffer row;
        if (!db.ReadRow(ObjectKind::Codings, codings[i], row, true))
            continue;
        const qint32 document = IntOf(row, CodingField::Document);
        // Every header but the first starts on a line of its own.
        QString header = written > 0 ? QStringLiteral("\r") : QString();
        header +=
            LoadString(Label::Document) + QStringLiteral(":\t%1\r").arg(Display(db, ObjectKind::Documents, document));
        header += LoadString(Label::Weight) + QStringLiteral(":\t%1\r").arg(IntOf(row, CodingField::Weight));
        header += LoadString(Label::Paragraphs) + QStringLiteral(":\t%1 - %2\r")
                                                      .arg(IntOf(row, CodingField::StartPara))
                                                      .arg(IntOf(row, CodingField::FinishPara));
        header += LoadString(Label::Code) + QStringLiteral(":\t\t") +
                  Display(db, ObjectKind::Codes, IntOf(row, CodingField::Code), true) + u'\r';
        // The header goes in as plain text first, because formatting needs the range it ended up
        // in.
        const auto [from, to] = AppendText(*control, header);
        FormatRange(*control, from, to, HeaderFormat());
        const qint32 kind = db.GetIntValue(ObjectKind::Documents, document, DocumentField::DocType);
        // A picture is made only for a coding marked as an area in a PDF or picture document.
        // Everything else is exported from the RTF stored with the coding.
        const bool area = IntOf(row, CodingField::IsText) == 0 &&
                          (kind == DocumentKind::Pdf || kind == DocumentKind::Picture);
        if (area) {
            const QImage picture = AreaPicture(doc, row);
            // Without a picture the segment keeps its header and still counts as written.
            if (!picture.isNull())
                AppendPicture(*control, picture);
        } else {
            FieldValue text;
            if (row.GetFieldValue(CodingField::Text, text) && text.GetBlob())
                AppendRtf(*control, *text.GetBlob());
        }
        AppendText(*control, QStringLiteral("\r"));
        ++written;
    }
    // Asks once more for a Cancel that came after the last step. False can thus mean cancelled or
    // not written; only the second case has shown a message.
    return !WaitCancelAsked() && SaveRtf(*control, path);
}

bool LexicalEngine::SaveMemosRtf(CKorDoc& doc, const QString& path, const QList<qint32>& memos)
{
    std::unique_ptr<CRichEditCtrlEx> control = CreateHiddenRichEdit();
    ExportProgress progress(Label::Progress, int(memos.size()));
    {
        // The inner scope ends the batch before SaveRtf selects and streams the control, so the
        // appended blocks are complete by then.
        const CRichEditCtrlEx::AppendBatch batch(*control);
        for (qsizetype i = 0; i < memos.size(); ++i) {
            if (!progress.Step(int(i + 1)))
                return false;
            // The result is ignored on purpose of the loop: a memo that cannot be read is left out
            // and the export goes on with the next one.
            AppendMemoBlock(doc.GetQueries(), memos[i], *control);
        }
    }
    return !WaitCancelAsked() && SaveRtf(*control, path);
}

namespace {

/// A block per hit that take accepts (by its document's kind): the line of
/// document and paragraph (a PDF hit's page), the RTF of the hit's sentence
/// or own range, an empty line. The number of blocks.
qint32 WriteHitBlocks(CKorDoc& doc, const QList<qint32>& hits, CRichEditCtrlEx& control,
                      const std::function<bool(qint32 kind)>& take, bool sentence)
{
    const TopicDatabase& db = doc.GetDatabase();
    // A scratch control for the source texts, apart from the target, so that the RTF of a hit can
    // be cut out with its formatting.
    std::unique_ptr<CRichEditCtrlEx> edit = CreateHiddenRichEdit();
    HitTextLoader loader(db, *edit);
    qint32 written = 0;
    for (const qint32 id : hits) {
        HitRow hit;
        if (!ReadHitRow(db, id, hit))
            continue;
        const qint32 kind = loader.Kind(hit);
        // The kind is tested before the text is loaded, which spares loading texts that are
        // refused anyway. The predicate may also take notes, as FormatSearchHitList does with PDF
        // hits.
        if (!take(kind) || !loader.Load(hit))
            continue;
        qint32 start = 0;
        qint32 end = 0;
        if (sentence)
            HitSentence(loader, hit, start, end);
        else
            HitRange(loader, hit, start, end);
        // PDF hits are numbered by page, all others by paragraph.
        AppendText(control, HitLine(db, hit, kind == DocumentKind::Pdf ? hit.page : hit.paragraph));
        AppendRtf(control, RangeRtf(*edit, start, end));
        AppendText(control, QStringLiteral("\n\n"));
        ++written;
    }
    return written;
}

}  // namespace

qint32 LexicalEngine::FormatSearchHitList(CKorDoc& doc, const QList<qint32>& hits, CRichEditCtrlEx* control,
                                          bool& pdfSeen)
{
    // Set before the null check, so the caller gets a defined value even without a control.
    pdfSeen = false;
    if (!control)
        return 0;
    return WriteHitBlocks(
        doc, hits, *control,
        [&pdfSeen](qint32 kind) {
            // Sentences of PDF pages are not written; the caller is told.
            pdfSeen = pdfSeen || kind == DocumentKind::Pdf;
            return kind != DocumentKind::Pdf;
        },
        true);
}

// Writes the hit's own characters without the sentence around them. With pdfOnly, other kinds are
// skipped; without it every kind is taken, PDF included. Returns the number of blocks written.
qint32 LexicalEngine::FormatSearchHitCounts(CKorDoc& doc, const QList<qint32>& hits, CRichEditCtrlEx* control,
                                            bool pdfOnly)
{
    if (!control)
        return 0;
    return WriteHitBlocks(
        doc, hits, *control, [pdfOnly](qint32 kind) { return !pdfOnly || kind == DocumentKind::Pdf; }, false);
}

qint32 LexicalEngine::FormatSearchHitRanges(CKorDoc& doc, const QList<qint32>& hits, CRichEditCtrlEx* control,
                                            bool& pdfSeen)
{
    pdfSeen = false;
    if (!control)
        return 0;
    const TopicDatabase& db = doc.GetDatabase();
    std::unique_ptr<CRichEditCtrlEx> edit = CreateHiddenRichEdit();
    HitTextLoader loader(db, *edit);
    qint32 written = 0;
    // The merged paragraphs of the current text, written when it changes.
    HitRow current;
    // A last below first means that no stretch is pending. This is the state at the start and
    // after each flush.
    qint32 first = 0;
    qint32 last = -1;
    const auto flush = [&]() {
        if (last < first)
            return;
        qint32 start = 0;
        qint32 end = 0;
        // Takes the text from the loader, so a flush is valid only while the loader still holds
        // the text of current.
        if (ParagraphStretch(loader.Paragraphs(), loader.Text(), first, last, start, end)) {
            AppendText(*control, QStringLiteral("%1 (%2-%3)\n%4\n")
                                     .arg(Display(db, ObjectKind::Documents, current.document), QString::number(first),
                                          QString::number(last), loader.Text().mid(start, end - start)));
            ++written;
        }
        // Paragraphs count from 1, so -1 is below any first and marks the stretch as written; a
        // second flush does nothing.
        last = -1;
    };
    for (const qint32 id : hits) {
        HitRow hit;
        if (!ReadHitRow(db, id, hit))
            continue;
        const qint32 kind = loader.Kind(hit);
        if (kind == DocumentKind::Pdf) {
            pdfSeen = true;
            continue;
        }
        // A table's cells are texts of their own.
        const bool sameText = hit.document == current.document &&
                              (kind != DocumentKind::Table ||
                               (hit.page == current.page && hit.paragraph == current.paragraph));
        // Must come before Load, which replaces the text that the pending stretch is cut from.
        if (!sameText)
            flush();
        if (!loader.Load(hit))
            continue;
        qint32 hitFirst = 0;
        qint32 hitLast = 0;
        if (!HitParagraphs(loader, hit, hitFirst, hitLast))
            continue;
        // Merges only stretches that share a paragraph: pending 3-5 and a hit in 5-7 become 3-7,
        // while a hit in 6-7 closes 3-5 and starts a stretch of its own. Only the pending stretch
        // is compared, so the result depends on the order of the hits.
        if (last >= first && hitFirst <= last && hitLast >= first) {
            first = std::min(first, hitFirst);
            last = std::max(last, hitLast);
            continue;
        }
        // The hit lies in the same text, or the earlier stretch was already written above, so the
        // loader's text still fits here.
        flush();
        current = hit;
        first = hitFirst;
        last = hitLast;
    }
    // The last stretch has no following hit to push it out.
    flush();
    return written;
}

namespace {

/// The text of one hit: the stretch that range picks in the hit's loaded
/// text; empty for a missing or marked hit or one whose text is gone.
QString SingleHitText(CKorDoc& doc, qint32 id,
                      const std::function<bool(HitTextLoader&, const HitRow&, qint32&, qint32&)>& range)
{
    std::unique_ptr<CRichEditCtrlEx> edit = CreateHiddenRichEdit();
    HitTextLoader loader(doc.GetDatabase(), *edit);
    HitRow hit;
    qint32 start = 0;
    qint32 end = 0;
    // The order is needed: the text can be loaded only for a hit that was read, and range works on
    // the loaded text.
    if (!ReadHitRow(doc.GetDatabase(), id, hit) || !loader.Load(hit) || !range(loader, hit, start, end))
        return {};
    return loader.Text().mid(start, end - start);
}

}  // namespace

// Returns the whole sentence around the hit as plain text.
QString LexicalEngine::WriteSearchHitsInContext(CKorDoc& doc, qint32 id)
{
    return SingleHitText(doc, id, [](HitTextLoader& loader, const HitRow& hit, qint32& start, qint32& end) {
        HitSentence(loader, hit, start, end);
        return true;
    });
}

// Returns just the hit's own characters, clamped to the text.
QString LexicalEngine::WriteSearchHitsByDocument(CKorDoc& doc, qint32 id)
{
    return SingleHitText(doc, id, [](HitTextLoader& loader, const HitRow& hit, qint32& start, qint32& end) {
        HitRange(loader, hit, start, end);
        return true;
    });
}

// Returns the full paragraphs the hit touches, from the first to the last; empty when the text has
// no paragraphs.
QString LexicalEngine::WriteSearchHitsPlain(CKorDoc& doc, qint32 id)
{
    return SingleHitText(doc, id, [](HitTextLoader& loader, const HitRow& hit, qint32& start, qint32& end) {
        qint32 first = 0;
        qint32 last = 0;
        return HitParagraphs(loader, hit, first, last) &&
               ParagraphStretch(loader.Paragraphs(), loader.Text(), first, last, start, end);
    });
}

// Finds the words of the given categories in one text, adds to counts and appends the hits to the
// document's overview hits. With a control, it also fills that with the text and a numbered marker
// after each hit. Returns the number of hits in this text alone.
qint32 LexicalEngine::MarkCategoryHits(CKorDoc& doc, qint32 document, qint32 page, const QString& text, qint32 base,
                                       const QList<qint32>& categories, QList<qint32>& counts,
                                       CRichEditCtrlEx* control, qint32 code)
{
    const TopicDatabase& db = doc.GetDatabase();
    // Only grows the list and never resets it, so a caller can pass the same counts for page after
    // page and get the sums.
    if (counts.size() < categories.size())
        counts.resize(categories.size(), 0);
    // The entries of all categories go into one matcher, so the text is searched once and not once
    // per category.
    QList<qint32> entries;
    for (const qint32 category : categories) {
        QList<qint32> own;
        db.FindKeysByParent(ObjectKind::DictionaryEntries, ObjectKind::DictionaryCategories, category, own);
        entries += own;
    }
    const DictionaryMatcher matcher(ReadDictionaryWords(db, entries),
                                    g_dictioOptions.GetBool(DictioOption::StopAtFirstHit));
    LexicalHit place;
    place.document = document;
    place.page = page;
    place.base = base;
    place.code = code;
    std::vector<PendingHit> pending;
    matcher.Find(text, 0, place, pending);
    LexicalHitList hits;
    KeepFirstHits(pending, hits, nullptr);
    for (const LexicalHit& hit : std::as_const(hits)) {
        // The position in categories is the index into counts. A hit whose category is not in the
        // list adds to no count, yet still to the returned total.
        const qsizetype at = categories.indexOf(hit.category);
        if (at >= 0)
            ++counts[at];
    }

    if (control) {
        // Sorted in a copy, because the hits are stored below in the order they were found. The
        // markers need ascending ends for the running shift.
        LexicalHitList byEnd = hits;
        std::stable_sort(byEnd.begin(), byEnd.end(), [](const LexicalHit& a, const LexicalHit& b) {
            return std::tie(a.document, a.page, a.end) < std::tie(b.document, b.page, b.end);
        });
        control->SetText(text);
        qint32 shift = 0;
        for (const LexicalHit& hit : std::as_const(byEnd)) {
            const QString marker = QStringLiteral("[%1]").arg(
                db.GetIntValue(ObjectKind::DictionaryCategories, hit.category, CategoryField::Number));
            // Each marker moves the text behind it. With hits ending at 5 and 9, "[12]" goes in at
            // 5 and raises shift to 4, so the next marker goes in at 13. Two hits with the same
            // end get their markers side by side, in the order found.
            const qint32 at = qBound(0, hit.end + shift, control->GetTextLength());
            control->SetSel(at, at);
            control->ReplaceSelText(marker);
            FormatRange(*control, at, at + qint32(marker.size()), MarkerFormat());
            shift += qint32(marker.size());
        }
    }
    // Happens with or without a control, and adds to what earlier calls left there.
    doc.GetLexicalState().overviewHits.append(hits);
    return qint32(hits.size());
}

qint32 LexicalEngine::WriteOverview(CKorDoc& doc, qint32 document, CRichEditCtrlEx* control)
{
    const TopicDatabase& db = doc.GetDatabase();
    std::unique_ptr<CRichEditCtrlEx> edit = CreateHiddenRichEdit();
    // The control serves twice: here for reading the texts, later as the scratch area for the
    // marked text. That works because all texts are held as strings before the first one is
    // marked.
    const QList<DocumentText> texts = ReadDocumentTexts(db, document, *edit);
    const QList<qint32> categories = OverviewCategories(db);
    QList<qint32> counts(categories.size(), 0);
    if (control && !texts.isEmpty()) {
        const auto [from, to] =
            AppendText(*control, Display(db, ObjectKind::Documents, document) + QStringLiteral("\r\r"));
        FormatRange(*control, from, to, HeadingFormat());
    }
    qint32 found = 0;
    for (const DocumentText& text : texts) {
        // Without an output control no marked text is built and the call only counts and records
        // hits.
        found += MarkCategoryHits(doc, document, text.page, text.text, 0, categories, counts,
                                  control ? edit.get() : nullptr, 0);
        if (control) {
            // As a selection, so no paragraph end follows the last line.
            AppendRtf(*control, RangeRtf(*edit, 0, EndOf(*edit)));
            AppendText(*control, QStringLiteral("\r\r"));
        }
    }
    return found;
}

qint32 LexicalEngine::WriteDocumentOverview(CKorDoc& doc, qint32 document, qint32 code, RowBuffer* row,
                                            CRichEditCtrlEx* control)
{
    const TopicDatabase& db = doc.GetDatabase();
    std::unique_ptr<CRichEditCtrlEx> edit = CreateHiddenRichEdit();
    const QList<DocumentText> texts = ReadDocumentTexts(db, document, *edit);
    const QList<qint32> categories = OverviewCategories(db);
    QList<qint32> counts(categories.size(), 0);

    QList<qint32> codings;
    db.FindKeysByParent(ObjectKind::Codings, ObjectKind::Documents, document, codings);
    // Keeps the codings of this code that lie in text; IsText 0 marks an area, which has no
    // characters to search.
    codings.removeIf([&](qint32 coding) {
        return db.GetIntValue(ObjectKind::Codings, coding, CodingField::Code) != code ||
               db.GetIntValue(ObjectKind::Codings, coding, CodingField::IsText) == 0;
    });
    if (control && !codings.isEmpty()) {
        const QString heading =
            QStringLiteral("%1\\%2\r\r")
                .arg(Display(db, ObjectKind::Documents, document), Display(db, ObjectKind::Codes, code));
        const auto [from, to] = AppendText(*control, heading);
        FormatRange(*control, from, to, HeadingFormat());
    }
    qint32 found = 0;
    qint32 segments = 0;
    for (const qint32 coding : std::as_const(codings)) {
        const qint32 page = db.GetIntValue(ObjectKind::Codings, coding, kCodingPage);
        const qint32 tableRow = db.GetIntValue(ObjectKind::Codings, coding, kCodingPosX1);
        const bool cell = db.GetIntValue(ObjectKind::Codings, coding, CodingField::IsText) == 2;
        // The coding's page (or cell) among the texts.
        const auto text = std::find_if(texts.begin(), texts.end(), [&](const DocumentText& t) {
            // A cell is matched by row and column, where the coding's page field holds the column.
            // A text with page 0 is not divided into pages and takes any page.
            if (t.tableRow >= 0)
                return cell && t.tableRow == tableRow && t.column == page;
            return t.page == 0 || t.page == page;
        });
        // A coding whose page or cell is gone adds neither to segments nor to found.
        if (text == texts.end())
            continue;
        // The stored end is exclusive.
        const qint32 length = qint32(text->text.size());
        // Clamps to the text as it is now: with 50 characters, a coding from 40 to 70 is searched
        // from 40 to 50.
        const qint32 start = qBound(0, db.GetIntValue(ObjectKind::Codings, coding, CodingField::StartChar), length);
        const qint32 end = qBound(start, db.GetIntValue(ObjectKind::Codings, coding, CodingField::FinishChar), length);
        // Only the coded part is searched, and its start goes along as the base that ties the hits
        // to the full text.
        found += MarkCategoryHits(doc, document, text->page, text->text.mid(start, end - start), start, categories,
                                  counts, control ? edit.get() : nullptr, code);
        ++segments;
        if (control) {
            // As a selection, so no paragraph end follows the last line.
            AppendRtf(*control, RangeRtf(*edit, 0, EndOf(*edit)));
            AppendText(*control, QStringLiteral("\r\r"));
        }
    }
    // The row is only filled here; committing or removing it is left to BuildOverviewRows.
    if (row) {
        SetInt(*row, OverviewField::Group, db.GetIntValue(ObjectKind::Documents, document, DocumentField::GroupID));
        SetInt(*row, OverviewField::Document, document);
        SetInt(*row, OverviewField::Code, code);
        SetInt(*row, OverviewField::Segments, segments);
        SetInt(*row, OverviewField::Result, found);
        // The key of a category is also the number of its field in the overview row, so the table
        // needs a field for each category listed.
        for (qsizetype i = 0; i < categories.size(); ++i)
            SetInt(*row, categories[i], counts[i]);
    }
    return found;
}

qint32 LexicalEngine::BuildOverviewRows(CKorDoc& doc, qint32 document, qint32 code, qint32 depth,
                                        qint32 targetDepth, CRichEditCtrlEx* control)
{
    // Goes down until the target level and writes rows only there. From depth 0 to a target of 2,
    // the grandchildren of the code get rows; a branch that ends earlier gives none.
    if (depth < targetDepth) {
        QList<qint32> children;
        doc.GetQueries().GetChildCodes(code, children);
        qint32 rows = 0;
        for (const qint32 child : std::as_const(children))
            rows += BuildOverviewRows(doc, document, child, depth + 1, targetDepth, control);
        return rows;
    }
    TopicTable* table = StoreAccess::Writable(doc).GetTable(ObjectKind::OverviewTable);
    RowBuffer row;
    if (!table || !table->AddRow(row, -1))
        return 0;
    // Taken now because the row may have to be removed again by its key.
    const qint32 key = row.GetKey();
    // Has to run before the test below, which reads the Result field filled here.
    WriteDocumentOverview(doc, document, code, &row, control);
    // The dictionary's switch drops rows where nothing was found.
    const bool dropEmpty = g_dictioOptions.GetBool(DictioOption::WholeWords);
    // An empty row that is to be dropped is never committed. It and a row whose commit fails are
    // both removed, so that neither stays in the table or counts in the result.
    if ((dropEmpty && IntOf(row, OverviewField::Result) == 0) || !row.Commit(RowBuffer::WithUserVariables)) {
        table->RemoveRow(key);
        return 0;
    }
    return 1;
}

}  // namespace retrieval
