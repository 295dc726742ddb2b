#pragma once

class CKorDoc;

/// True when the document holds an open project: between projects the
/// document lives on without its engine. The frame's GetDocument() asks
/// this already; who holds the document itself asks here.
bool IsProjectOpen(const CKorDoc* document);
