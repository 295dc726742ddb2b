#pragma once

class CKorDoc;

/// True when the document holds an open project: between projects the
/// document lives on without its engine. The frame's GetDocument() asks
/// this already; who holds the document itself asks here.
bool IsProjectOpen(const CKorDoc* document);

/// The document while it holds an open project; null otherwise.
inline CKorDoc* DocumentIfOpen(CKorDoc* document)
{
    return IsProjectOpen(document) ? document : nullptr;
}
