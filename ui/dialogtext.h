#pragma once

/// Text ids of the OK and Cancel of the program's own dialogs, popups and
/// prompts, shared by every layer that shows them.
namespace DialogText {
constexpr int Ok = 57345;
constexpr int Cancel = 57346;
}  // namespace DialogText
