// SIGINT and SIGTERM: SDL turns them into its quit event, which the message
// loop (or an open message box) reads; a second one that comes while the
// first still waits there ends the process at once.
#pragma once

namespace win32 {

// Wraps the handlers SDL installed for SIGINT and SIGTERM (where it did: a
// program started in the background keeps ignoring SIGINT).
void InstallQuitSignals();
// The quit event has been read: a later signal is a new first one.
void QuitSignalTaken();

}  // namespace win32
