#pragma once

#include "foundation/commandtarget.h"

#include <QObject>
#include <QString>

class CKorDoc;
class FrameServices;
struct ContextTarget;

/// @short A document's properties in the properties dialog, and the new
/// transcript of a media file.
class DocumentPropertiesController : public QObject, public ICommandTarget {
    Q_OBJECT
public:
    /// `document` is the kept project document (may be null); `target` is
    /// the context menu's node, whose properties the command shows.
    DocumentPropertiesController(CKorDoc* document, FrameServices& services, ContextTarget& target);

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

    /// The properties of a document (kind 5) in the properties dialog.
    void ShowTextProperties(qint32 nodeKind, qint32 item);
    /// A new document in the group for transcribing a media file the user
    /// picks, with one media mark over the file's whole length; shown and
    /// opened for writing. A file without a playable length makes nothing.
    void NewMediaTranscript(qint32 group);

signals:
    /// A new transcript is open in the browser and wants its edit mode.
    void EditModeRequested();

private:
    void ReportExternalFile(const QString& name);

    CKorDoc* m_document;
    FrameServices& m_services;
    ContextTarget& m_target;
};
