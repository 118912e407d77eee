// Writes the game's five sounds as 16-bit PCM WAV files into the folder given.
#include <cstdio>
#include <string>

#include "effects.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: soundgen <output folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    // The sound list pairs each output filename with the function that builds its samples.
    struct Sound {
        const char* name;
        synth::Signal (*make)();
    };
    const Sound sounds[] = {{"Blast.wav", effects::Blast},           {"Blast2.wav", effects::Blast2},
                            {"Meteo.wav", effects::Meteo},           {"MachineGun.wav", effects::MachineGun},
                            {"Missile.wav", effects::Missile}};
    for (const Sound& sound : sounds) {
        std::string path = folder + "/" + sound.name;
        // Sounds are built and written one at a time, in list order. The first failure stops the
        // run with exit code 1, and files already written stay in place. A wrong argument count
        // exits with 2.
        if (!synth::WriteWav(path, sound.make())) {
            std::fprintf(stderr, "soundgen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
