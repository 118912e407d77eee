// The five global instances, in the order of their construction (destroyed
// in reverse after the entry point returns).
#include "Globals.h"

#include "CD3D.h"
#include "CDSoundManager.h"
#include "CGame.h"
#include "CInput.h"
#include "CWindow.h"

CGame g_Game;
CWindow g_Window;
CD3D g_D3D;
CDSoundManager g_DSoundManager;
CInput g_Input;
