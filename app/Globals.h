// The five objects that exist once for the whole process, constructed in this
// order before the entry point and destroyed in reverse after it (Globals.cpp).
#pragma once

class CGame;
class CWindow;
class CD3D;
class CDSoundManager;
class CInput;

extern CGame g_Game;
extern CWindow g_Window;
extern CD3D g_D3D;
extern CDSoundManager g_DSoundManager;
extern CInput g_Input;
