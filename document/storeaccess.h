#pragma once

// The writable store behind a document. Windows read through
// CKorDoc::GetDatabase() (const) and write through the document's
// operations; only the services the document owns and calls (retrieval,
// lexical search, imports, exchange, merge, exports) and
// test fixtures write rows themselves, and the layering test keeps the
// list of the files that include this header.

class CKorDoc;
class TopicDatabase;

/// @short Hands out the document's store for writing. The caller writes
/// inside a transaction of its own or of the document's operation that
/// called it, and announces what it changed, as the document would.
class StoreAccess {
public:
    static TopicDatabase& Writable(CKorDoc& doc);
};
