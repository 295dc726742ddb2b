#pragma once

/// Text ids that windows of several layers show: each is defined here
/// once and named where it is shown.
namespace SharedText {
constexpr int AllDocumentSets = 57721;  // "All document sets"
constexpr int AllDocuments = 57717;  // "All documents"
constexpr int AllObjects = 57715;  // "All objects"
constexpr int CannotImport = 57857;  // "The file could not be imported:"
constexpr int CodeSystem = 57348;  // "Code System"
constexpr int CodeSystemRoot = 57668;  // "Code system"
constexpr int Codings = 57723;  // "Codings"
constexpr int CodingsMade = 57747;  // "%1 codings made"
constexpr int CopyingCodings = 57760;  // "Copying coded segments... %1"
constexpr int Created = 57837;  // "Created"
constexpr int Date = 57713;  // "Date"
constexpr int DocumentGroup = 57718;  // "Document group"
constexpr int DocumentSet = 57720;  // "Document set"
constexpr int DocumentSystem = 57347;  // "Document System"
constexpr int Documents = 57734;  // "Documents"
constexpr int DocumentsHeading = 57724;  // "Documents"
constexpr int FilterText = 3127;  // "Tab-separated text"
constexpr int HidePane = 32774;  // "Hide pane"
constexpr int LineWrap = 33253;  // "Line wrap"
constexpr int Memos = 57716;  // "Memos"
constexpr int NoQuickCodes = 57744;  // "There are no codes in the quick list yet"
constexpr int OnlyActivatedDocuments = 3122;  // "Export only the activated documents?"
constexpr int Paragraph = 57834;  // "Paragraph"
constexpr int Position = 57698;  // "Position"
constexpr int Preview = 57855;  // "Preview"
constexpr int ProjectTitle = 57790;  // "Project: %1"
constexpr int RtfFilter = 57672;  // "Rich text files"
constexpr int Weight = 57697;  // "Weight"
}  // namespace SharedText
