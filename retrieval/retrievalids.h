#pragma once

#include "foundation/commandids.h"
#include "foundation/sharedtexts.h"

// Named numbers of the retrieval windows: the segments pane, the
// retrieval-function dialog and the context search bar.

/// Commands the segments pane handles or passes to its owner.
namespace SegmentsCommand {
constexpr int HeaderOrder = 505;        ///< the header's columns were dragged
constexpr int PrintQuestion = 606;      ///< asks about memos, then print without them
constexpr int PrintWithMemos = 608;
constexpr int ExportHtml = 611;
constexpr int ExportDialog = 616;
constexpr int ExportTable = 658;
constexpr int CodeSegments = ID_OBJ_SEGMENTS_CODE;     ///< ID_OBJ_SEGMENTS_CODE
constexpr int CodingList = ID_OBJ_SEGMENTS_CODINGS;
constexpr int CodeWithNewCode = ID_OBJ_SEGMENTS_CODE_NEW;
}  // namespace SegmentsCommand

/// Text ids read by the retrieval windows.
namespace RetrievalText {
constexpr int QuoteMatrixTitle = 102232;
constexpr int InterCoderTitle = 102151;
// Segment report.
constexpr int Document = SharedText::Document;
constexpr int Weight = SharedText::Weight;
constexpr int Paragraphs = SharedText::Position;
constexpr int Code = SharedText::Code;
constexpr int MemosInReport = 102324;   ///< yes/no: memos in the RTF export
constexpr int MemosInPrint = 604;       ///< yes/no: memos in the print-out
constexpr int FileNotWritten = 192200;  ///< "%1" path, "%2" reason
constexpr int PreparingPrint = 220413;  ///< wait heading while the report is laid out for a print
// Retrieval-function dialog.
constexpr int DialogCaption = 100426;
constexpr int Ok = 100427;
constexpr int Cancel = 100428;
constexpr int OutputGroup = 100429;
constexpr int VariantP = 100430;
constexpr int VariantR = 100431;
constexpr int VariantPThenR = 100432;
constexpr int RemoveCodes = 100433;
constexpr int TakeActivated = 100434;
constexpr int FunctionGroup = 100435;
constexpr int ExplanationGroup = 100436;
constexpr int IncludeSubcodes = 100437;
constexpr int SegmentCount = 1003;      ///< "%1" the number of segments
constexpr int LinkedCodes = SharedText::Codes;
constexpr int MinimumCodes = 57860;
constexpr int Distance = 57832;
constexpr int DistanceLabel = 57833;
constexpr int NoQuickCodes = SharedText::NoQuickCodes;
// Context search bar.
constexpr int CloseSearch = SharedText::HidePane;
constexpr int NotFound = 102080;
constexpr int SearchButton = 102041;
constexpr int NextHit = 192201;
constexpr int PreviousHit = 192202;
}  // namespace RetrievalText
