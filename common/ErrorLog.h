// Failure reporting: a time-stamped line in "ErrorLog.txt" for the developer
// and a message box for the player. Texts are code page 932.
#pragma once

// Appends one entry ("hh:mm:ss - text") to "ErrorLog.txt"; the first entry of
// a run empties the file. Text longer than 511 bytes is cut. The file is in the
// working folder, or where the user cannot write there, in the user's state
// folder ($XDG_STATE_HOME/hoshikudaki/, else ~/.local/state/hoshikudaki/).
void ErrorLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Shows a formatted message box with an OK button; returns MessageBoxA's answer.
int MsgBox(const char* caption, const char* format, ...) __attribute__((format(printf, 2, 3)));
