#pragma once

/// Lets windows repaint during long work on the UI thread without taking
/// user input: pending events other than keyboard and mouse are handled,
/// so no click or key reaches the program while the work runs. Does nothing
/// without an application object. While input is let through (below) it is
/// handled too.
void PumpUiMessages();

/// Lets PumpUiMessages handle the user's input too, for a window that
/// filters it itself (the wait window with its Cancel, which drops all but
/// what stops the work), so that the work's own pumps take it at once.
void SetUserInputLetThrough(bool letThrough);

/// True when the application object is a QGuiApplication: only then are
/// there a cursor, a clipboard and a keyboard to ask. A QCoreApplication
/// (tools, benchmarks) or none gives false.
bool HasGuiApplication();
