#pragma once

// Command ids of the object commands: the block 20001 to 20178 that the
// panes' context menus, their caption buttons and shortcuts carry, and the
// other commands those menus hold; and the commands several windows share.
// Each number is named here only; the headers of the layers above refer to
// these names.

#include <cstddef>

/// Commands that several windows carry under one number (a window's own
/// command table and the owner that answers it name them alike).
namespace SharedCommand {
constexpr int Close = 8;
constexpr int Help = 9;
constexpr int PrintDocument = 604;
constexpr int OpenAsHtml = 1165;         ///< a window's table as a web page
constexpr int FrequencyVariables = 1178;  ///< the code-frequency table into document variables
constexpr int OverviewHits = 1186;        ///< all dictionary hits of the code-frequency table as search hits
constexpr int MarkSearchHits = 3083;      ///< the search-hit list's command on its selected rows
constexpr int OpenInExcel = 1262;         ///< a window's table as a workbook
constexpr int SaveToFile = 5778;          ///< a window's content into a file of its kind
constexpr int CloseTab = 23013;
constexpr int NextTab = 23014;
constexpr int PreviousTab = 23015;
constexpr int SpinSettings = 33001;       ///< also what a search-hit list asks before it codes
constexpr int Enter = 32964;
constexpr int Escape = 32965;
constexpr int SwitchPane = 33052;         ///< Tab: the focus to the window's other part
constexpr int Delete = 33621;
}  // namespace SharedCommand

/// The language menu, by language index: ID_LANGUAGE_GER (0) to
/// ID_LANGUAGE_POL (12).
namespace LanguageCommand {
constexpr int All[] = {39000, 39001, 39002, 39003, 39004, 39005, 39006, 39007, 39008, 39009, 39010, 39011, 39012};
}  // namespace LanguageCommand

/// The place of a command in a table of commands; -1 when it is not there.
template <std::size_t N>
constexpr int CommandIndex(const int (&commands)[N], int id)
{
    for (std::size_t i = 0; i < N; ++i)
        if (commands[i] == id)
            return int(i);
    return -1;
}

/// The block of object commands, carried out by one dispatcher.
namespace ContextCommandRange {
constexpr int First = 20001;
constexpr int Last = 20178;
}  // namespace ContextCommandRange

// Documents root.
constexpr int ID_OBJ_TEXTGROUPS_NEW = 20001;
constexpr int ID_OBJ_TEXTGROUPS_CODINGS = 20002;
constexpr int ID_OBJ_TEXTGROUPS_MEMOS = 20003;
constexpr int ID_OBJ_TEXTGROUPS_TEXTS = 20004;
constexpr int ID_OBJ_SORT = 20005;               ///< ascending; the caption follows the node
constexpr int ID_OBJ_ACTIVATE_LOGIK = 20006;
constexpr int ID_OBJ_TEXTGROUPS_DEACTIVATE = 20007;
constexpr int ID_OBJ_TEXTGROUPS_ACTIVATE = 20008;
constexpr int ID_OBJ_TEXTGROUPS_SHORTCUT = 20009;   ///< only a shortcut; always disabled
// Document group.
constexpr int ID_OBJ_TEXTGROUP_CODINGS = 20010;
constexpr int ID_OBJ_TEXTGROUP_DEACTIVATE = 20011;
constexpr int ID_OBJ_TEXTGROUP_MEMOS = 20013;
constexpr int ID_OBJ_TEXTGROUP_TEXTS = 20014;
constexpr int ID_OBJ_TEXTGROUP_NEW = 20015;
constexpr int ID_OBJ_TEXTGROUP_ACTIVATE = 20016;
constexpr int ID_OBJ_TEXTGROUP_DELETE = 20017;
constexpr int ID_OBJ_TEXTGROUP_RENAME = 20018;
constexpr int ID_OBJ_TEXTGROUP_PREPROCESSOR = 20019;
// Document.
constexpr int ID_OBJ_TEXT_ACTIVATE = 20020;
constexpr int ID_OBJ_TEXT_CODINGS = 20021;
constexpr int ID_OBJ_TEXT_MEMOS = 20022;
constexpr int ID_OBJ_TEXT_TEXTS = 20023;
constexpr int ID_OBJ_TEXT_OPEN = 20024;
constexpr int ID_OBJ_TEXT_DELETE = 20025;
constexpr int ID_OBJ_TEXT_RENAME = 20026;
constexpr int ID_OBJ_TEXT_EXPORT = 20027;
constexpr int ID_OBJ_TEXT_IMPORT = 20028;
constexpr int ID_OBJ_TEXT_MEMO = 20029;
// Document sets (on kind 23 they stand for the code sets' commands).
constexpr int ID_OBJ_SETS_NEW = 20030;
constexpr int ID_OBJ_SETS_ACTIVATE = 20031;
constexpr int ID_OBJ_SETS_DEACTIVATE = 20032;
constexpr int ID_OBJ_SETS_CODINGS = 20033;
constexpr int ID_OBJ_SETS_MEMOS = 20034;
constexpr int ID_OBJ_SETS_TEXTS = 20035;
constexpr int ID_OBJ_SET_ACTIVATE = 20037;
constexpr int ID_OBJ_SET_DEACTIVATE = 20038;
constexpr int ID_OBJ_SET_DELETE = 20040;
constexpr int ID_OBJ_SET_CODINGS = 20041;
constexpr int ID_OBJ_SET_MEMOS = 20042;
constexpr int ID_OBJ_SET_TEXTS = 20043;
constexpr int ID_OBJ_SET_RENAME = 20044;
// Set member.
constexpr int ID_OBJ_TEXTLINK_ACTIVATE = 20045;
constexpr int ID_OBJ_TEXTLINK_DELETE = 20047;
constexpr int ID_OBJ_TEXTLINK_CODINGS = 20048;
constexpr int ID_OBJ_TEXTLINK_MEMOS = 20049;
constexpr int ID_OBJ_TEXTLINK_TEXTS = 20050;
// Code system.
constexpr int ID_OBJ_CODESYS_ACTIVATE = 20051;
constexpr int ID_OBJ_CODESYS_DEACTIVATE = 20052;
constexpr int ID_OBJ_CODESYS_CODINGS = 20054;
constexpr int ID_OBJ_CODESYS_MEMOS = 20055;
constexpr int ID_OBJ_CODESYS_NEW = 20056;
constexpr int ID_OBJ_CODESYS_SAVE = 20057;
constexpr int ID_OBJ_CODESYS_OPEN = 20058;
constexpr int ID_OBJ_CODESYS_EXPORT = 20059;
constexpr int ID_OBJ_CODESYS_IMPORT = 20060;
// Code.
constexpr int ID_OBJ_WORD_CODE = 20061;
constexpr int ID_OBJ_WORD_CODINGS = 20062;
constexpr int ID_OBJ_WORD_MEMOS = 20063;
constexpr int ID_OBJ_WORD_DELETE = 20064;
constexpr int ID_OBJ_WORD_NEW = 20065;
constexpr int ID_OBJ_WORD_RENAME = 20066;
constexpr int ID_OBJ_WORD_MEMO = 20067;
constexpr int ID_OBJ_WORD_ACTIVATE = 20068;
constexpr int ID_OBJ_WORD_EDITALIAS = 20069;
constexpr int ID_OBJ_WORD_IMAGE_0 = 20070;
constexpr int ID_OBJ_WORD_CODESCOPY = 20081;
constexpr int ID_OBJ_WORD_CODESMOVE = 20082;
constexpr int ID_OBJ_WORD_CODESINSERT = 20083;
constexpr int ID_OBJ_WORD_INTERSECTION = 20084;
// Coding and memo.
constexpr int ID_OBJ_CODING_DELETE = 20085;
constexpr int ID_OBJ_CODING_WEIGHT = 20086;
constexpr int ID_OBJ_CODING_SHOWCODE = 20087;
constexpr int ID_OBJ_MEMO_DELETE = 20088;
constexpr int ID_OBJ_MEMO_OPEN = 20089;
constexpr int ID_OBJ_MEMO_SHORTCUT = 20090;   ///< always disabled
// Retrieved segments.
constexpr int ID_OBJ_SEGMENTS_LOGIC_EDIT = 20101;
constexpr int ID_OBJ_SEGMENTS_SORT_1 = 20102;   ///< sort key 1
constexpr int ID_OBJ_SEGMENTS_SORT_2 = 20103;
constexpr int ID_OBJ_SEGMENTS_SORT_3 = 20104;
constexpr int ID_OBJ_SEGMENTS_SUBWORDS = 20105;
constexpr int ID_OBJ_SEGMENTS_WEIGHT = 20106;   ///< the weight filter on or off
constexpr int ID_OBJ_SEGMENTS_WEIGHT_EDIT = 20107;
constexpr int ID_OBJ_SEGMENTS_CODE = 20108;
constexpr int ID_OBJ_SEGMENTS_CODINGS = 20109;
// Memos of the objects, and the panes' caption buttons.
constexpr int ID_OBJ_SET_MEMO = 20110;
constexpr int ID_OBJ_TEXTLINK_MEMO = 20112;
constexpr int ID_OBJ_SEGMENTS_FILTER = 20113;   ///< the retrieved segments' colour filter
constexpr int ID_OBJ_TEXTGROUP_MEMO = 20114;
constexpr int ID_OBJ_CODESYS_FILTER = 20115;    ///< the code tree's colour filter
constexpr int ID_OBJ_PROJECT_MEMO = 20116;
constexpr int ID_OBJ_TEXTGROUPS_FILTER = 20117; ///< the document tree's colour filter
constexpr int ID_QNT_WORDS_TO_CATEGORY = 20119;
constexpr int ID_OBJ_MEMO_NEW = 20120;
constexpr int ID_QNT_EDITWORD = 20121;
constexpr int ID_QNT_CODE = 20123;
constexpr int ID_QNT_INDEXTOOL = 20124;
constexpr int ID_OBJ_TEXTGROUP_EXPORT = 20125;
constexpr int ID_OBJ_TEXTGROUP_IMPORT = 20126;
constexpr int ID_OBJ_MEMO_INSERT = 20127;
constexpr int ID_OBJ_TEXTGROUPS_IMPORT = 20128;
constexpr int ID_OBJ_TEXTGROUPS_INVERT = 20129;
constexpr int ID_OBJ_CODESYS_INVERT = 20130;
constexpr int ID_OBJ_WORD_VAR_DELETE = 20131;
constexpr int ID_OBJ_WORD_VAR_MAKE = 20132;
// Objects into the map.
constexpr int ID_OBJ_WORD_2MODELER = 20133;
constexpr int ID_OBJ_CODING_2MODELER = 20134;
constexpr int ID_OBJ_MEMO_2MODELER = 20135;
constexpr int ID_OBJ_SET_2MODELER = 20136;
constexpr int ID_OBJ_TEXT_2MODELER = 20137;
constexpr int ID_OBJ_TEXTGROUP_2MODELER = 20138;
constexpr int ID_OBJ_TEXT_CODES = 20139;        ///< the map's: the codes of a document's codings
constexpr int ID_OBJ_TEXT_GEOLINKS = 20140;
constexpr int ID_OBJ_WORD_COPY = 20142;
constexpr int ID_OBJ_WORD_INSERT = 20143;
constexpr int ID_OBJ_TEXT_SETCOLOR = 20144;
constexpr int ID_OBJ_TEXTGROUPS_EXPORT = 20145;
constexpr int ID_TEXTGROUPS_EXCELIMP = 20146;
constexpr int ID_OBJ_CODING_COMMENT = 20147;
constexpr int ID_WORD_CODE2TOOLBAR = 20148;
constexpr int ID_WORD_CROSSTABS = 20149;
// Code sets: the document sets' commands on kinds 23 to 25.
constexpr int ID_OBJ_CODESETS_ACTIVATE = 20150;
constexpr int ID_OBJ_CODESETS_DEACTIVATE = 20151;
constexpr int ID_OBJ_CODESETS_CODINGS = 20152;
constexpr int ID_OBJ_CODESETS_MEMOS = 20153;
constexpr int ID_OBJ_CODESETS_NEW = 20154;
constexpr int ID_OBJ_CODESET_ACTIVATE = 20155;
constexpr int ID_OBJ_CODESET_DEACTIVATE = 20156;
constexpr int ID_OBJ_CODESET_DELETE = 20158;
constexpr int ID_OBJ_CODESET_RENAME = 20159;
constexpr int ID_OBJ_CODESET_CODINGS = 20160;
constexpr int ID_OBJ_CODESET_MEMOS = 20161;
constexpr int ID_OBJ_CODESETLINK_DELETE = 20162;
constexpr int ID_NEW_MEDIATEXT = 20163;
constexpr int ID_OBJ_CODESYS_BUTTON = 20164;    ///< the code tree's caption button
constexpr int ID_OBJ_SEGMENTS_CODE_NEW = 20165;
constexpr int ID_OBJ_TEXTGROUPS_SEARCH = 20166; ///< the document tree's search; also deactivates its documents
constexpr int ID_OBJ_CODESYS_SEARCH = 20167;    ///< the code tree's search; also deactivates its codes
constexpr int ID_OBJ_SORTUP = 20168;            ///< descending
constexpr int ID_OBJ_MAP_RENAME = 20169;
constexpr int ID_OBJ_PROPERTIES = 20170;
constexpr int ID_CODES_EXCELIMP = 20172;
constexpr int ID_OBJ_CODING_RECODE = 20173;
constexpr int ID_OBJ_ACTIVATECODES_LOGIK = 20174;
constexpr int ID_OBJ_WORD_SUBCODES = 20175;
constexpr int ID_OBJ_TEXTLINK_OPEN = 20176;
constexpr int ID_OBJ_TEXT_OPENTAB = 20177;
constexpr int ID_OBJ_LINK_DELETE = 20178;

// Commands of the context menus outside the block.
constexpr int ID_CODE_WITH_LAST_CODE = 5798;   ///< the text margin's: code with the latest coding's code
constexpr int ID_TEXT_EXTLINK1 = 30101;
constexpr int ID_TEXT_EXTLINK2 = 30102;
constexpr int ID_TEXT_EXTLINK3 = 30103;
/// The three outside links of a document, in the order the document keeps them.
constexpr int kExternalLinkCommands[] = {ID_TEXT_EXTLINK1, ID_TEXT_EXTLINK2, ID_TEXT_EXTLINK3};
/// The retrieved segments' sort commands, by sort key 1 to 3.
constexpr int kSegmentSortCommands[] = {ID_OBJ_SEGMENTS_SORT_1, ID_OBJ_SEGMENTS_SORT_2, ID_OBJ_SEGMENTS_SORT_3};
constexpr int ID_OBJ_MEDIAMARK_DELETE = 33535;
constexpr int ID_OBJ_MEMO_CONVERT = 33554;
constexpr int ID_OBJ_MEMO_COPY = 33555;
constexpr int ID_OBJ_WORD_CATVAR_MAKE = 33629;
constexpr int ID_OBJ_WORD_CATVAR_DELETE = 33630;
