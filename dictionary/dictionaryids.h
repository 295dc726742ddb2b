#pragma once

// Ids of the dictionary window: its commands, controls and texts.

#include "document/documentids.h"
#include "foundation/commandids.h"
#include "foundation/sharedtexts.h"

/// Commands of the dictionary window (tool bar and shortcuts).
namespace DictCommand {
constexpr int OpenDictionary = 3;
constexpr int SaveDictionary = 4;
constexpr int MergeDictionary = 5;
constexpr int DeleteAllCategories = 6;
constexpr int DeleteCategory = 558;
constexpr int NewCategory = 1093;
constexpr int NewEntry = 1094;
constexpr int DeleteEntries = 1095;
constexpr int ToggleTree = 1247;
constexpr int ExportText = 1248;
}  // namespace DictCommand

/// Controls of the dictionary window.
namespace DictControl {
constexpr int Tree = 509;
constexpr int Entries = 1033;
constexpr int Categories = 1132;
constexpr int CategoryLabel = 1133;
constexpr int EntryLabel = 1134;
constexpr int ToolBar = 30013;
}  // namespace DictControl

/// Texts of the dictionary window in the language table.
namespace DictText {
constexpr int WindowTitle = 217;
constexpr int DeleteCategoryQuestion = 33091;
constexpr int DeleteEntriesQuestion = 5759;
constexpr int DeleteAllQuestion = 5760;
constexpr int CategoriesLabel = 100470;
constexpr int EntriesLabel = 100473;
constexpr int NewEntryWord = 5749;
constexpr int NewCategoryName = 5750;
constexpr int DictionaryFilter = 5754;
constexpr int SavePrompt = 5755;
constexpr int OpenPrompt = 5756;
constexpr int TextFilter = SharedText::FilterText;
constexpr int NoDictionary = 194600;
constexpr int CannotOpen = 194601;
constexpr int NotWritten = 194602;
constexpr int ExportFailed = 194603;
constexpr int EndsEarly = DocumentText::DictionaryEndsEarly;
constexpr int TooManyCategories = 217701;  ///< "%1" the path
constexpr int NotWrittenBack = 217702;     ///< "%1" the path
}  // namespace DictText

/// The dictionary window's profile section and keys.
namespace DictProfile {
constexpr const char* Section = "dlgQntDic";
constexpr const char* DefaultPath = "DefaultPath";
constexpr const char* TreeView = "CatTreeView";
constexpr const char* SepWidth = "SepWidth";
}  // namespace DictProfile

/// The dialog's help topic.
constexpr int kDictionaryHelpTopic = 3005;
