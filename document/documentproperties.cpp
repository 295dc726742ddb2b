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

#include <optional>

using namespace rowfields;

namespace {

// Splits milliseconds into hours, minutes, seconds and a three-digit remainder, so 3725042 becomes
// "01:02:05.042". A negative time counts as zero. Hours do not wrap at a day, and 100 hours or
// more simply take a third digit.
QString MediaTime(qint64 ms)
{
    const auto total = quint64(std::max<qint64>(ms, 0));
    return QString::asprintf("%02u:%02u:%02u.%03u", unsigned(total / 3600000), unsigned(total / 60000 % 60),
                             unsigned(total / 1000 % 60), unsigned(total % 1000));
}

}  // namespace

bool ApplyTextProperties(CKorDoc& document, qint32 item, RowBuffer& row, const CPropertyList& list,
                         IDocumentFrame& frame, const std::function<qint64(const QString&)>& measure)
{
    using namespace DocumentProperty;
    if (!list.IsModified())
        return true;
    CKorDoc::DocumentProperties properties;
    if (list.IsItemModified(Flag80)) {
        // The new state starts from the row's present bits, so only 0x80 changes: clearing it in
        // 0x81 leaves 0x01.
        const qint32 state = IntOf(row, DocumentField::State);
        properties.state = list.GetBool(Flag80) ? (state | kDocumentFlag80) : (state & ~kDocumentFlag80);
    }
    const qint32 links[] = {Link1, Link2, Link3};
    for (size_t i = 0; i < properties.links.size(); ++i)
        if (list.IsItemModified(links[i]))
            properties.links[i] = list.GetString(links[i]);
    const bool shown = document.GetShownDocument() == item;
    // The properties and the mark over the media go together or not at all.
    CKorDoc::Transaction transaction(document);
    // Carries the outcome through every branch. Each write is chained with &&, so after a failed
    // step the later writes are skipped and the commit is never reached.
    bool stored = transaction.IsActive();
    std::optional<QString> player;
    bool mediaEmpty = false;
    const QString media = list.GetString(MediaFile).trimmed();
    if (!list.IsItemModified(MediaFile)) {
        stored = stored && document.SetDocumentProperties(item, properties);
    } else if (media.isEmpty()) {
        properties.mediaFile = QString();
        stored = stored && document.SetDocumentProperties(item, properties);
        // An empty text is not the same as no value: it makes a shown document's frame load an
        // empty path, while an unset player leaves the frame alone.
        player = QString();
    } else {
        QString externals = g_qdaOptions.GetString(QdaOption::ExternalsFolder);
        QString resolved = ResolveLinkTarget(media, externals, QString());
        // A name that resolves to nothing is never measured and counts as length 0, the same as a
        // file without a length.
        const qint64 duration = resolved.isEmpty() ? 0 : measure(resolved);
        if (duration > 0) {
            properties.mediaFile = media;
            stored = stored && document.SetDocumentProperties(item, properties)
                     && StoreWholeMediaMark(document, item, duration);
            player = media;
        } else {
            // The flag and link edits are still stored here; only the new media name is left out,
            // and the function can still return true.
            stored = stored && document.SetDocumentProperties(item, properties);
            mediaEmpty = true;
        }
    }
    // Player, warning and change notice wait until the commit has succeeded, so a refused edit
    // leaves no trace in the window.
    if (!stored || !transaction.Commit())
        return false;
    if (player && shown)
        frame.LoadMediaFile(*player);
    if (mediaEmpty)
        ShowMessage(media + u' ' + LoadString(ImportText::MediaEmpty), MessageKind::Warning);
    document.NotifyChanged(ObjectKind::Documents, item);
    return true;
}

// Passes both ends as time texts: a duration of 90500 gives "00:00:00.000" and "00:01:30.500".
bool StoreWholeMediaMark(CKorDoc& document, qint32 item, qint64 duration)
{
    return document.StoreWholeMediaMark(item, MediaTime(0), MediaTime(duration));
}
