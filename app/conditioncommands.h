#pragma once

// The frame's commands around conditions: logical activation of documents
// and codes by their variables, and the inter-coder agreement check.

#include "foundation/commandids.h"
#include "foundation/commandtarget.h"

#include <QList>

#include <functional>

class CKorDoc;
class FrameServices;
class IFrameBrowser;
class RequestOwner;
class TreePaneWindow;

namespace ConditionCommand {
constexpr int ActivateDocuments = 32999;         ///< documents by their variables (Window menu)
constexpr int InterCoder = 33557;                ///< ID_MAIN_INTERCODER: the inter-coder agreement
constexpr int ActivateDocumentsContext = ID_OBJ_ACTIVATE_LOGIK;  ///< ID_OBJ_ACTIVATE_LOGIK: on the documents root
constexpr int ActivateCodesContext = ID_OBJ_ACTIVATECODES_LOGIK;      ///< ID_OBJ_ACTIVATECODES_LOGIK: on the code-system root
}  // namespace ConditionCommand

namespace ConditionText {
constexpr int NotCompared = 196001;
}  // namespace ConditionText

/// What the condition commands work on; the panes may be null.
struct ConditionScope {
    /// The kept project document; may be null (tests).
    CKorDoc* document = nullptr;
    FrameServices& services;
    /// Answers the condition dialog's requests for values.
    RequestOwner& requests;
    IFrameBrowser* browser = nullptr;
    TreePaneWindow* documentTree = nullptr;
};

/// Where the inter-coder check shows what it found: the coders' presence
/// chart, or the comparison and agreement lists (the old ones closed before
/// the comparison rewrites what they show).
struct InterCoderResults {
    std::function<void(qint32 first, qint32 second, bool onlyActivated)> showCoderPresence;
    std::function<void()> closeLists;
    std::function<void(const QList<qint32>& comparison, const QList<qint32>& agreement)> showLists;
};

/// The condition dialog over the variables of documents (or codes), then
/// the activation by its conditions, the status bar and, for codes, the
/// browser. Nothing without an open project or when cancelled.
void ActivateByVariables(const ConditionScope& scope, bool codes);

/// The inter-coder options, then the segment comparison of the two
/// documents, shown in the comparison and agreement lists. The choices of
/// the dialog are kept while the program runs.
void RunInterCoderCheck(const ConditionScope& scope, const InterCoderResults& results);

/// The route for 32999 and 33557.
bool OnConditionCommand(const ConditionScope& scope, const InterCoderResults& results, int id);
bool OnUpdateConditionCommand(const CKorDoc* document, CCmdUI& ui);
