#pragma once

// Named ids of the exchange subsystem: the texts of the project merge.

#include "foundation/sharedtexts.h"

namespace MergeText {
enum : int {
    ReplaceCodeMemosQuestion = 19,  ///< Yes: memos of merged codes replace existing ones
    Waiting = 57783,
    ExchangeFile = 194802,  ///< "%1" the file
    Damaged = 194803,       ///< "%1" the file, "%2" the reason
    WriteFailed = 194804,   ///< "%1" the file, "%2" the reason
};
}

// Texts of the teamwork exchange.
namespace ExchangeText {
enum : int {
    CancelButton = 100351,
    ImportButton = 100350,
    NotExchangeFile = 201000,     ///< "%1" the file
    JetExchangeFile = 201001,     ///< "%1" the file
    Damaged = 201002,             ///< "%1" the file, "%2" the reason
    ExportFailed = 201003,        ///< "%1" the file, "%2" the reason
    ImportFailed = 201004,        ///< "%1" the file, "%2" the reason
    ProtocolNotWritten = 201005,  ///< "%1" the file, "%2" the reason
    FolderFailed = 201006,        ///< "%1" the file, "%2" the reason
    Codings = 661,
    Variables = 662,
    Values = 663,
    Memos = 664,
    Code = SharedText::Code,
    Codes = SharedText::Codes,
    Documents = SharedText::Documents,
    Paragraphs = 201007,  ///< the protocol's label of a coding's paragraphs
    NotImported = 102131,
    Links = 102137,
    TextsDiffer = 102330,
    CodeSystemName = SharedText::CodeSystemRoot,
    ExportWaiting = 57786,
    ImportWaiting = 57787,
    CodeExportWaiting = 57829,
    CodeImportWaiting = 57830,
};
}

// Named ids of the table exports.
namespace ExportText {
enum : int {
    Progress = SharedText::CountOfTotal,           ///< "%1 of %2"
    CodingsTitle = SharedText::Codings,
    LinksTitle = SharedText::GeoLinks,
    VariablesTitle = SharedText::DocumentVariables,
    CodedTextCaption = SharedText::CodedText,
    MemoTextCaption = SharedText::MemoText,
    HitCaption = SharedText::Preview,
    HtmlTableTitle = 102233,
    GroupHeader = 57835,
    DocumentHeader = 57836,
    MatrixTitle = SharedText::CodeMatrix,
    NotWritten = SharedText::ExportNotWritten,  ///< "%1" the file, "%2" the reason
    CharactersWouldBeLost = 218090,  ///< question; "%1" the count, "%2" the file
    FoldersIncomplete = 200002,   ///< "%1" the count, "%2" the names
    NoSheet = 200003,
    TooLarge = 200004,
    CellNotWritten = 200005,
    TableToExcel = 218171,        ///< the wait window's line before the first row
    TableRowsToExcel = 218172,    ///< "%1" the row written, "%2" the rows
    ProjectToExcel = 218173,      ///< heading of the whole-project workbook's progress
};
}

// Texts of the table imports and the project workbooks.
namespace TableImportText {
enum : int {
    MissingKey = 211000,
    ReadingTable = 211001,
    Progress = 211002,           ///< "%1" the rows done
    SegmentsWaiting = 211003,
    SegmentsProgress = 211004,   ///< "%1" the documents done
    VariablesWaiting = 211005,
    SummaryDocuments = 211006,
    SummaryCodes = 211007,
    SummaryVariables = 211008,
    SummaryNotImported = 211009,
    ReplaceQuestion = 211020,    ///< "%1" the number of documents
    Failed = 211021,             ///< "%1" the reason
    CodeListReport = 211027,     ///< "%1" rows, "%2" new codes, "%3" memos, "%4" rows skipped
    NoCodeColumns = 211028,
    CodeHeader = 57841,
    NotImported = SharedText::CannotImport,
    SheetTooLarge = 217704,      ///< "%1" the sheet, "%2" rows, "%3" columns, "%4" the file's bytes
    NoDate = 218501,             ///< "%1" the column, "%2" its cell, "%3" and "%4" the date forms read
    NoNumber = 218502,           ///< "%1" the column, "%2" its cell, "%3" the column's type
    RowsLeftOut = 211034,        ///< "%1" rows imported, "%2" the table's rows, "%3" rows left out
    NoSuchDocument = 211035,
    NoSuchCode = 211036,
    SeveralDocuments = 211037,
    SeveralCodes = 211038,
    MoreRows = 211039,           ///< "%1" the rows not listed
    NoNameGiven = 211040,
    NoUsablePath = 211041,
    ListRowsLeftOut = 211043,    ///< "%1" lines activated, "%2" the list's lines, "%3" lines left out
    ListLinesUnknown = 211042,
    ListLinesSeveral = 211044,
    SegmentsSeveralDocuments = 211045,
    SegmentsSeveralCodes = 211046,
};
}
