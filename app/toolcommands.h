#pragma once

#include "foundation/commandids.h"
#include "foundation/sharedtexts.h"

// Named numbers of the frame's memo-list, activation, link and tool
// commands and of the texts they read.

/// Command ids.
namespace ToolCommand {
constexpr int MemosOfUser = 33220;
constexpr int CodeMemosOfUser = 33223;
constexpr int TextMemosOfUser = 33222;
constexpr int MemosOfOpenDocument = 33224;
constexpr int MemoCopy = ID_OBJ_MEMO_COPY;            ///< ID_OBJ_MEMO_COPY
constexpr int MemoConvert = ID_OBJ_MEMO_CONVERT;         ///< ID_OBJ_MEMO_CONVERT: the memo becomes a document
constexpr int ResetRetrieval = 33247;
constexpr int ActivateSubcodes = 245;      ///< ID_CODESACTSUBCODES: option 7 on or off
constexpr int ToggleGeoStrip = 5796;
constexpr int MediaMarkDelete = ID_OBJ_MEDIAMARK_DELETE;     ///< ID_OBJ_MEDIAMARK_DELETE
constexpr int SupportInfo = 33565;         ///< ID_SUPPORTINFO
constexpr int MakeCategoricalVariable = ID_OBJ_WORD_CATVAR_MAKE;    ///< ID_OBJ_WORD_CATVAR_MAKE
constexpr int DeleteCategoricalVariable = ID_OBJ_WORD_CATVAR_DELETE;  ///< ID_OBJ_WORD_CATVAR_DELETE
constexpr int ExtractExternals = 33638;    ///< ID_EXTRACT_EXTERNALS
constexpr int DeactivateAll = 32996;
constexpr int DeactivateDocuments = ID_OBJ_TEXTGROUPS_SEARCH;  ///< also the document tree's caption button
constexpr int DeactivateCodes = ID_OBJ_CODESYS_SEARCH;      ///< also the code tree's caption button
/// The recent coding actions' popup, the most recent first.
constexpr int Uncode[] = {21004, 21005, 21006, 21007, 21008, 21009};
constexpr int UncodePopup = 32907;
constexpr int InsertExternalLink = 33219;   ///< ID_INSERT_EXTLINK
constexpr int DeleteLink = 33237;           ///< ID_LINK_DELETE
constexpr int InsertGeoLink = 33226;        ///< ID_INSERT_GEOLINK
/// One end of a link between two places of the project's documents; the
/// next end made pairs with it.
constexpr int InsertDocumentLink = 33126;
/// Drops the end still waiting for its partner.
constexpr int CancelDocumentLink = 33138;
/// The co-occurring codes popup, in the order of the codes found.
constexpr int Cooccurring[] = {33152, 33153, 33154, 33155, 33156, 33157, 33158, 33159, 33160, 33161};
constexpr int CooccurringPopup = ID_OBJ_WORD_INTERSECTION;     ///< ID_OBJ_WORD_INTERSECTION
/// A popup at the mouse pointer offering the colour filters of documents and codes.
constexpr int EditIdListAtPointer = 32782;
}  // namespace ToolCommand

/// The frame mode set while the co-occurring codes popup of a code is open.
constexpr int kCooccurrenceFrameMode = 8;
constexpr int kMaxUncodeEntries = 6;

/// Text ids.
namespace ToolText {
constexpr int CommandMemosOfUser = 100044;
constexpr int CommandCodeMemosOfUser = 100045;
constexpr int CommandTextMemosOfUser = 100046;
constexpr int CommandMemosOfOpenDocument = 100047;
constexpr int CommandExternalLink = 100345;
constexpr int CommandDeleteLink = 100346;
constexpr int CommandGeoLink = 101064;
constexpr int CommandDocumentLink = 33126;
constexpr int CommandCancelDocumentLink = 33138;
constexpr int CommandGeoStrip = 101066;
constexpr int CommandDeactivateDocuments = 20161;
constexpr int CommandDeactivateCodes = 20162;
constexpr int CommandColourFilters = 218145;
constexpr int DocumentsColourFilter = 20117;  ///< the document tree's caption button
constexpr int CodesColourFilter = 20115;      ///< the code tree's caption button
constexpr int TitleMemosOfUser = 550;
constexpr int TitleCodeMemosOfUser = 551;
constexpr int TitleTextMemosOfUser = 552;
constexpr int AllObjects = SharedText::AllObjects;
constexpr int DeleteLinkQuestion = 3121;
constexpr int DeleteMediaMarkQuestion = 102094;
constexpr int DeleteVariableButton = 5768;
constexpr int DeleteVariableQuestion = 102362;
constexpr int OfferClipboardAddress = 102113;
constexpr int ArchiveFilter = 102254;
constexpr int ExtractTitle = 102255;
constexpr int Extracted = 102256;
constexpr int CodingsMade = SharedText::CodingsMade;     ///< "%1" the number of new codings
constexpr int NotExtracted = 206000;     ///< "%1" the refused entries, one a line
constexpr int ArchiveNotOpened = 206001; ///< "%1" the archive
constexpr int LinkNotAdded = 206002;
constexpr int MemoNotConverted = 206004;
}  // namespace ToolText
