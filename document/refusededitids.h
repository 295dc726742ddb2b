#pragma once

// Texts of the names and cell values typed in place that the project
// refused; the editor opens again with what was typed.

namespace RefusedEditText {
constexpr int DocumentRenamed = 218600;       ///< %1 the typed name
constexpr int GroupRenamed = 218601;          ///< %1 the typed name
constexpr int DocumentSetRenamed = 218602;    ///< %1 the typed name
constexpr int CodeSetRenamed = 218603;        ///< %1 the typed name
constexpr int CategoryRenamed = 218604;       ///< %1 the typed name
constexpr int CellValue = 218605;             ///< %1 the typed value, %2 the column
constexpr int VariableRenamed = 218606;       ///< %1 the typed name, %2 the variable
constexpr int VariableDefault = 218607;       ///< %1 the typed value, %2 the variable
constexpr int VariableCategorial = 218608;    ///< %1 the variable
constexpr int ChangeRefused = 218609;         ///< any other change of a tree's item
}  // namespace RefusedEditText
