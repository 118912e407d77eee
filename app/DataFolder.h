// Where the game reads pictures/ and sounds/: the working folder when it has
// them; else the program's own folder (a build folder or a copy of it, as a
// double-click starts it); else the data folder of an installation, which
// lies apart from the program (bin/ and share/hoshikudaki/).
#pragma once

// Enters the folder the game reads its files from, as above. `installedData`
// is the installed data folder relative to the program's folder.
void EnterDataFolder(const char* installedData);

// From the program's folder: enters `installedData` when the current folder
// has no pictures/ and that folder has. True when the folder changed.
bool EnterInstalledDataFolder(const char* installedData);
