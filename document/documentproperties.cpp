// Edits of a document's properties and its whole-length media mark.

#include "document/documentproperties.h"

#include "document/documentframe.h"
#include "document/documentids.h"
#include "document/kordoc.h"
#include "document/rowfields.h"
#include "foundation/externalfiles.h"
#include "foundation/ids.h"
#include "foundation/messageservice.h"
#include "foundation/options.h"
#include "foundation/propertylist.h"
#include "foundation/stringstore.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"

using namespace rowfields;

namespace {

QString MediaTime(qint64 ms)
{
    const auto total = quint64(std::max<qint64>(ms, 0));
    return QString::asprintf("%02u:%02u:%02u.%03u", unsigned(total / 3600000), unsigned(total / 60000 % 60),
                             unsigned(total / 1000 % 60), unsigned(total % 1000));
}

}  // namespace

void ApplyTextProperties(CKorDoc& document, qint32 item, RowBuffer& row, const CPropertyList& list,
                         IDocumentFrame& frame, const std::function<qint64(const QString&)>& measure)
{
    using namespace DocumentProperty;
    if (!list.IsModified()) {
        document.CommitEditedRow(row, RowBuffer::FieldsOnly);
        return;
    }
    if (list.IsItemModified(Flag80)) {
        const qint32 state = IntOf(row, DocumentField::State);
        SetInt(row, DocumentField::State, list.GetBool(Flag80) ? (state | kDocumentFlag80) : (state & ~kDocumentFlag80));
    }
    const std::pair<qint32, qint32> links[] = {
        {Link1, DocumentField::ExtLink1}, {Link2, DocumentField::ExtLink2}, {Link3, DocumentField::ExtLink3}};
    for (const auto& [id, field] : links)
        if (list.IsItemModified(id))
            SetText(row, field, list.GetString(id));   // cut to the field's width
    const bool shown = document.GetShownDocument() == item;
    if (!list.IsItemModified(MediaFile)) {
        document.CommitEditedRow(row, RowBuffer::FieldsOnly);
    } else {
        const QString media = list.GetString(MediaFile).trimmed();
        if (media.isEmpty()) {
            SetText(row, DocumentField::MediaFile, QString());
            document.CommitEditedRow(row, RowBuffer::FieldsOnly);
            if (shown)
                frame.LoadMediaFile(QString());
        } else {
            QString externals = g_qdaOptions.GetString(QdaOption::ExternalsFolder);
            QString resolved = ResolveLinkTarget(media, externals, QString());
            const qint64 duration = resolved.isEmpty() ? 0 : measure(resolved);
            if (duration > 0) {
                SetText(row, DocumentField::MediaFile, media);
                document.CommitEditedRow(row, RowBuffer::FieldsOnly);
                StoreWholeMediaMark(document, item, duration);
                if (shown)
                    frame.LoadMediaFile(media);
            } else {
                document.CommitEditedRow(row, RowBuffer::FieldsOnly);
                ShowMessage(media + u' ' + LoadString(ImportText::MediaEmpty), MessageKind::Warning);
            }
        }
    }
    document.NotifyChanged(TopicId::Documents, item);
}

void StoreWholeMediaMark(CKorDoc& document, qint32 item, qint64 duration)
{
    const TopicDatabase& db = document.GetDatabase();
    QList<qint32> marks;
    db.FindKeysByParent(TopicId::MediaMarks, TopicId::Documents, item, marks);
    // Marks the user placed stay as they are.
    if (marks.size() > 1)
        return;
    if (marks.isEmpty()) {
        CKorDoc::MediaMarkRecord mark;
        mark.TextID = item;
        mark.Begin = MediaTime(0);
        mark.End = MediaTime(duration);
        document.AddMediaMarks(item, {mark});
        return;
    }
    RowBuffer row;
    if (!db.ReadRow(TopicId::MediaMarks, marks.first(), row, false))
        return;
    SetInt(row, MediaMarkField::Document, item);
    SetInt(row, MediaMarkField::State, 0);
    SetInt(row, MediaMarkField::StartChar, 0);
    SetText(row, MediaMarkField::Begin, MediaTime(0));
    SetText(row, MediaMarkField::End, MediaTime(duration));
    document.CommitEditedRow(row, RowBuffer::FieldsOnly);
}
