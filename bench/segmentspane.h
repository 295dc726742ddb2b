#pragma once

// The retrieved-segments pane of the benchmarks that show it, its rows and
// texts answered as the frame's router answers them.

#include "document/documentrequests.h"
#include "document/kordoc.h"
#include "document/objectlistregistry.h"
#include "retrieval/segmentsctrl.h"
#include "ui/richviewowner.h"

/// Answers the pane's rows and texts as the frame's router does.
class DocumentOwner : public RichViewOwner {
public:
    explicit DocumentOwner(CKorDoc& doc) : m_doc(doc) {}
    void Request(NotifyHead& record) override { static_cast<void>(AnswerDocumentRequest(m_doc, record)); }

private:
    CKorDoc& m_doc;
};

/// The retrieved-segments pane shown and registered for the project while
/// it lives, as the frame shows it.
struct ShownSegmentsPane {
    explicit ShownSegmentsPane(CKorDoc& document) : doc(document), owner(document)
    {
        pane.SetOwner(&owner);
        pane.SetDocument(&doc);
        pane.resize(900, 700);
        pane.show();
        doc.GetRegistry().Register(&pane);
    }
    ~ShownSegmentsPane() { doc.GetRegistry().Unregister(&pane); }
    ShownSegmentsPane(const ShownSegmentsPane&) = delete;
    ShownSegmentsPane& operator=(const ShownSegmentsPane&) = delete;

    CKorDoc& doc;
    DocumentOwner owner;
    SegmentsCtrl pane;
};
