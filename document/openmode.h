#pragma once

#include <QtGlobal>

/// How the browser is offered a document (CKorDoc::SetOpenDocument, the
/// panes' ShowDocument).
enum class OpenMode : qint32 {
    ActiveTab = 0,  ///< the active tab shows it; it becomes the open document
    NewTab = 1,     ///< a new tab shows it; it becomes the open document
    TabOnly = 2,    ///< a tab is added for it; nothing else changes
};
