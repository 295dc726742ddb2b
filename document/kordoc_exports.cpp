// The table exports: the registered export service, and the plain text of
// codings and memos they write.

#include "document/kordoc.h"
#include "document/kordoc_p.h"

#include "document/rowfields.h"
#include "foundation/externalfiles.h"
#include "foundation/imageexport.h"
#include "foundation/stringstore.h"
#include "foundation/richtexthelpers.h"
#include "platform/rtf/richeditctrlex.h"
#include "store/fieldvalue.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

using namespace rowfields;

namespace {

/// Height in pixels a coding's picture is rendered at for an export.
constexpr int kExportPictureHeight = 495;
constexpr int kExternalMissingText = 200010;   ///< "%1" the file named

/// The exports of a document without a registered service: nothing is
/// written and every export answers false.
class NoExports final : public IExportService {
public:
    bool ExportRetrievedSegments(CKorDoc&, qint32, const QList<qint32>&, QString&, bool, CWorkbook*) override
    {
        return false;
    }
    bool ExportHtmlTable(CKorDoc&, const QStringList&, const QStringList&, const QStringList&,
                         const QString&) override
    {
        return false;
    }
    bool ExportCodingsHtml(CKorDoc&, const QList<qint32>&, const QString&) override { return false; }
    bool WriteTabTextFile(CKorDoc&, const QString&, const QList<qint32>*, TableExportOptions) override
    {
        return false;
    }
    bool ExportDocumentFolders(CKorDoc&, const QString&) override { return false; }
    bool ExportSearchHitsText(CKorDoc&, const QString&, const QList<qint32>&, int, bool) override { return false; }
    void BuildLinkTable(CKorDoc&, qint32, bool) override {}
    bool ExportTableExcel(CKorDoc&, const QString&, TableExportOptions) override { return false; }
};

}  // namespace

void CKorDoc::SetExportService(IExportService* service)
{
    d->m_exports = service;
}

// The reference is always valid: without a registered service it is the one shared NoExports
// object, which holds no state. Callers can therefore export without a null check and read the
// false answer as "not written".
IExportService& CKorDoc::GetExports()
{
    static NoExports none;
    return d->m_exports ? *d->m_exports : none;
}

// There are three outcomes. Content stored in the project is copied out; content that is only a
// reference is read from the file it names; anything else answers false. On false, an empty error
// means nothing is stored, and a filled one names the outside file that could not be opened.
bool CKorDoc::GetDocumentContentBytes(qint32 document, QByteArray& bytes, QString* error)
{
    bytes.clear();
    RowBuffer row;
    FieldValue content;
    // The tests run in this order because each needs the one before: no field without the row, no
    // size without a blob.
    if (!d->m_db.ReadRow(ObjectKind::Documents, document, row, true) || !row.GetFieldValue(DocumentField::Text, content)
        || !content.GetBlob() || content.GetBlob()->isEmpty()) {
        if (error)
            error->clear();   // nothing stored: no fault to report
        return false;
    }
    const QString reference = StripExternPrefix(content.GetBlob());
    if (reference.isEmpty()) {
        bytes = *content.GetBlob();
        return true;
    }
    QString externals;
    const QString resolved = ResolveLinkTarget(reference, externals, GetProjectFolder());
    QFile file(resolved);
    // The empty path is tested first, so that a reference that resolved to nothing is never
    // opened. The message names the reference as stored, since there may be no resolved path to
    // show.
    if (resolved.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = LoadString(kExternalMissingText).arg(reference);
        return false;
    }
    bytes = file.readAll();
    return true;
}

// A coding that is not text can answer with a JPEG in picture and its size in width and height;
// everything else answers with plain text. The answer is false for other topics, a missing row or
// a picture that could not be made. A row without text is true with an empty string.
bool CKorDoc::GetObjectPlainText(qint32 topic, qint32 id, QString& text, bool picturesAllowed, QByteArray* picture,
                                 int* width, int* height, CRichEditCtrlEx* edit)
{
    text.clear();
    if (picture)
        picture->clear();
    if (topic != ObjectKind::Codings && topic != ObjectKind::Memos)
        return false;
    RowBuffer row;
    if (!d->m_db.ReadRow(topic, id, row, true))
        return false;
    // All four conditions must hold. If pictures are not allowed or no buffer is given, the coding
    // goes on to the text branch below.
    if (topic == ObjectKind::Codings && picturesAllowed && picture && !IntOf(row, CodingField::IsText)) {
        // The coded area rendered in memory; nothing goes through a shared file.
        RowBuffer document;
        FieldValue content;
        if (!d->m_db.ReadRow(ObjectKind::Documents, IntOf(row, CodingField::Document), document, true)
            || !document.GetFieldValue(DocumentField::Text, content) || !content.GetBlob())
            return false;
        // The height starts at 495 and the width at 0. Both go to the renderer and come back to
        // the caller as the picture's size.
        int h = kExportPictureHeight;
        int w = 0;
        QImage image;
        const QByteArray& bytes = *content.GetBlob();
        bool made = false;
        // Both kinds use the same four coordinates of the coding, and a PDF needs its page as
        // well. Any other document kind leaves made false and so fails.
        switch (IntOf(document, DocumentField::DocType)) {
        case DocumentKind::Picture:
            made = RenderPictureAreaImage(bytes, IntOf(row, CodingField::PosX1), IntOf(row, CodingField::StartChar),
                                          IntOf(row, CodingField::PosX2), IntOf(row, CodingField::FinishChar), h, w,
                                          image);
            break;
        case DocumentKind::Pdf:
            made = RenderPdfAreaImage(bytes, IntOf(row, CodingField::Page), IntOf(row, CodingField::PosX1),
                                      IntOf(row, CodingField::StartChar), IntOf(row, CodingField::PosX2),
                                      IntOf(row, CodingField::FinishChar), h, w, image);
            break;
        default: break;
        }
        if (!made)
            return false;
        QBuffer buffer(picture);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "JPEG"))
            return false;
        // The sizes are optional and written only after the picture was saved, so a failure leaves
        // the caller's values alone.
        if (width)
            *width = w;
        if (height)
            *height = h;
        return true;
    }
    FieldValue blob;
    const qint32 field = topic == ObjectKind::Codings ? qint32(CodingField::Text) : qint32(MemoField::Text);
    if (!row.GetFieldValue(field, blob) || !blob.GetBlob() || blob.GetBlob()->isEmpty())
        return true;
    // The hyperlink fields are removed from a copy, so the buffered row keeps its text as stored.
    QByteArray rtf = *blob.GetBlob();
    RemoveRtfHyperlinkFields(rtf, false);
    std::unique_ptr<CRichEditCtrlEx> own;
    // A caller that exports many objects can pass one control for all of them; otherwise a hidden
    // one is made here and lives until the return.
    if (!edit) {
        own = CreateHiddenRichEdit();
        edit = own.get();
    }
    text = RtfPlainText(*edit, &rtf);
    return true;
}
