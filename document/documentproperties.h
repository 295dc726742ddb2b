#pragma once

#include <QtGlobal>
#include <QString>

#include <functional>

class CKorDoc;
class CPropertyList;
class IDocumentFrame;
class RowBuffer;

/// The records of a document's properties, as the properties dialog lists them.
namespace DocumentProperty {
constexpr qint32 MediaGroup = 1, MediaFile = 2, LinksGroup = 3, Link1 = 4, Link2 = 5, Link3 = 6, MoreGroup = 7,
                 Flag80 = 8, HasExternal = 9, ExternalFile = 10;
}  // namespace DocumentProperty

/// The state bit the properties show as "Flag80".
constexpr qint32 kDocumentFlag80 = 0x80;

/// The edited properties of a document written into its row: the flag, the
/// links and the media file (measured, with one mark over its length; a
/// file without a length is refused with a message). A shown document's
/// player takes the new file through the frame. Unchanged properties write
/// nothing; the row is only read. The properties and the mark are one
/// change: false when the project refused it (then nothing changed and
/// nothing was told; the caller tells and offers the dialog again).
[[nodiscard]] bool ApplyTextProperties(CKorDoc& document, qint32 item, RowBuffer& row, const CPropertyList& list,
                         IDocumentFrame& frame, const std::function<qint64(const QString&)>& measure);
/// One media mark over a document's whole media length, unless the user
/// placed more than one mark. False when the project refused it.
[[nodiscard]] bool StoreWholeMediaMark(CKorDoc& document, qint32 item, qint64 duration);
