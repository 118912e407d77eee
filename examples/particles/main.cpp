// hk_example_particles: a fountain of point sprites, debug lines and a wireframe box.
#include <windows.h>

#include "ParticleMain.h"

int main() { return ParticleMain(GetModuleHandleA(nullptr)); }
