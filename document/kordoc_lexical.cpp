// The document's side of the lexical search, the autocoding of search hits
// and the rich-text outputs: the registered service, the hit lists the
// document keeps, and the overview table's build.

#include "document/kordoc.h"
#include "document/kordoc_p.h"

#include "document/documentids.h"
#include "foundation/ids.h"
#include "foundation/messageservice.h"
#include "foundation/options.h"
#include "foundation/richtexthelpers.h"
#include "foundation/sharedtexts.h"
#include "foundation/stringstore.h"
#include "foundation/waitwindow.h"
#include "platform/files/completesavefile.h"
#include "platform/rtf/richeditctrlex.h"
#include "store/storeids.h"

#include <QDir>

#include <algorithm>
#include <tuple>

namespace {

/// Progress of the overview table: the running count.
constexpr int kOverviewProgressText = 5763;
/// The dictionary's switch that also writes the overviews into its
/// validation file.
constexpr qint32 kWriteValidationFile = DictioOption::UseStopList;

/// The memos of a document without a lexical service: none are written.
class NoMemos final : public SegmentMemoWriter {
public:
    bool Write(qint32, qint32, qint32) override { return false; }
};

/// The lexical service of a document without a registered one: it finds,
/// codes and writes nothing and gives 0, false or empty results.
class NoLexicalService final : public ILexicalService {
public:
    qint32 RunLexicalSearch(const LexicalSearch&, LexicalHitList&) override { return 0; }
    void SearchCategoryWords(CKorDoc& doc, qint32, const CSegmentArray*) override
    {
        // Emptying the list keeps the hits of an earlier search from being read as the result of
        // this one.
        doc.GetLexicalState().categoryHits.clear();
    }
    qint32 AutoCodeHits(CKorDoc&, qint32, bool) override { return 0; }
    qint32 AutoCodeHitSentences(CKorDoc&, qint32, bool& pdfSeen) override
    {
        // The flag is an output, so it is set even though nothing was coded; a caller's variable
        // would otherwise keep its earlier value.
        pdfSeen = false;
        return 0;
    }
    qint32 AutoCodeHitParagraphs(CKorDoc&, qint32, bool& pdfSeen, bool& tableSeen) override
    {
        pdfSeen = tableSeen = false;
        return 0;
    }
    qint32 AutoCodeHitsRemaining(CKorDoc&, qint32) override { return 0; }
    qint32 AutoCodeSearchHits(CKorDoc&, qint32) override { return 0; }
    std::unique_ptr<SegmentMemoWriter> SegmentMemos(CKorDoc&, CRichEditCtrlEx&) override
    {
        // An object is returned rather than null, because CKorDoc::WriteSegmentMemos calls Write
        // on the result without testing it.
        return std::make_unique<NoMemos>();
    }
    bool SaveSegmentListRtf(CKorDoc&, const QString&, const QList<qint32>&) override { return false; }
    bool SaveMemosRtf(CKorDoc&, const QString&, const QList<qint32>&) override { return false; }
    qint32 FormatSearchHitList(CKorDoc&, const QList<qint32>&, CRichEditCtrlEx*, bool& pdfSeen) override
    {
        pdfSeen = false;
        return 0;
    }
    qint32 FormatSearchHitCounts(CKorDoc&, const QList<qint32>&, CRichEditCtrlEx*, bool) override { return 0; }
    qint32 FormatSearchHitRanges(CKorDoc&, const QList<qint32>&, CRichEditCtrlEx*, bool& pdfSeen) override
    {
        pdfSeen = false;
        return 0;
    }
    QString WriteSearchHitsInContext(CKorDoc&, qint32) override { return {}; }
    QString WriteSearchHitsByDocument(CKorDoc&, qint32) override { return {}; }
    QString WriteSearchHitsPlain(CKorDoc&, qint32) override { return {}; }
    qint32 MarkCategoryHits(CKorDoc&, qint32, qint32, const QString&, qint32, const QList<qint32>&, QList<qint32>&,
                            CRichEditCtrlEx*, qint32) override
    {
        return 0;
    }
    qint32 WriteOverview(CKorDoc&, qint32, CRichEditCtrlEx*) override { return 0; }
    qint32 WriteDocumentOverview(CKorDoc&, qint32, qint32, RowBuffer*, CRichEditCtrlEx*) override { return 0; }
    qint32 BuildOverviewRows(CKorDoc&, qint32, qint32, qint32, qint32, CRichEditCtrlEx*) override { return 0; }
};

// The sort key of a hit, compared field by field from left to right. Base and start count only as
// their sum, taken in 64 bits: base 100 with start 20 and base 110 with start 10 both give 120, so
// within one document, category and page they are the same position.
auto HitKey(const LexicalHit& hit)
{
    return std::make_tuple(hit.document, hit.category, hit.page, qint64(hit.base) + hit.start);
}

}  // namespace

bool LexicalHitLess(const LexicalHit& a, const LexicalHit& b)
{
    return HitKey(a) < HitKey(b);
}

// Inserts the hit at its sorted place and returns false if one with the same key is already there.
// The list must already be in LexicalHitLess order, since the place is found by binary search.
bool AddLexicalHit(const LexicalHit& hit, LexicalHitList& hits)
{
    const auto at = std::lower_bound(hits.begin(), hits.end(), hit, LexicalHitLess);
    // lower_bound gives the first entry that is not less than the hit; if the hit is not less than
    // that entry either, their keys are equal. The earlier entry stays, and whatever the new one
    // holds outside the key is dropped.
    if (at != hits.end() && !LexicalHitLess(hit, *at))
        return false;
    hits.insert(at, hit);
    return true;
}

ILexicalService& CKorDoc::GetLexical()
{
    // One stateless fallback serves all documents, so callers get a usable reference and need no
    // null test.
    static NoLexicalService none;
    return d->m_lexical ? *d->m_lexical : none;
}

std::unique_ptr<SegmentMemoWriter> CKorDoc::SegmentMemos(CRichEditCtrlEx& report)
{
    return GetLexical().SegmentMemos(*this, report);
}

bool CKorDoc::WriteSegmentMemos(CRichEditCtrlEx* control, qint32 document, qint32 start, qint32 end)
{
    // A null control ends the test before it is dereferenced and gives false. The writer is a
    // temporary that lasts just for this one Write.
    return control && SegmentMemos(*control)->Write(document, start, end);
}

bool CKorDoc::BuildOverviewTable(qint32 targetDepth, const QList<qint32>& documents, const QList<qint32>& codes)
{
    // The old hits go before the table is defined, so they are gone even when the definition fails
    // and false is returned; squeeze also releases their memory.
    d->m_lexicalState.overviewHits.clear();
    d->m_lexicalState.overviewHits.squeeze();
    if (!DefineOverviewTable())
        return false;
    // The validation file gets the overviews as plain text.
    std::unique_ptr<CRichEditCtrlEx> control;
    // With the switch off the pointer stays null, and the service is then called with a null
    // control.
    if (g_dictioOptions.GetBool(kWriteValidationFile))
        control = CreateHiddenRichEdit();
    const QString progress = LoadString(kOverviewProgressText);
    qint32 count = 0;
    for (const qint32 document : documents) {
        // A depth other than 0 builds rows for each pair of document and code, and the count adds
        // up what the service returns: two documents with three codes at 4 each show 12, then 24.
        // Depth 0 writes one overview per document and counts documents.
        if (targetDepth != 0) {
            for (const qint32 code : codes)
                count += GetLexical().BuildOverviewRows(*this, document, code, 1, targetDepth, control.get());
        } else {
            GetLexical().WriteOverview(*this, document, control.get());
            ++count;
        }
        SetWaitText(progress.arg(count));
    }
    if (control) {
        const QString folder = g_dictioOptions.GetString(DictioOption::DictionaryFolder);
        const QString name = g_dictioOptions.GetString(DictioOption::ValidationFile);
        // QDir::filePath returns an absolute name unchanged, so the folder matters for relative
        // names only.
        const QString path = QDir(folder).filePath(name);
        CompleteSaveFile file(path);
        // A file that cannot be written is said so and left as it was; the
        // table stands.
        QString text = control->TextMap().text();
        // Each lone carriage return becomes a Windows line end; the replacement relies on the text
        // not holding line feeds after them already.
        text.replace(u'\r', QStringLiteral("\r\n"));
        // The order matters: the commit is reached only after opening and writing succeeded. An
        // empty text writes 0 bytes, which is not an error. Both message arguments go into a
        // single arg call, so a percent sign in the path is not taken for a placeholder.
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.CommitComplete())
            ShowMessage(LoadString(SharedText::FileNotWritten).arg(QDir::toNativeSeparators(path), file.errorString()),
                        MessageKind::Warning);
    }
    return true;
}
