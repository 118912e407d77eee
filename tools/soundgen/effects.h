// The game's five sound effects, each a pure function of fixed seeds.
#pragma once

#include "synth.h"

namespace effects {

synth::Signal Blast();       // a large meteor bursting: deep boom with a low thump
synth::Signal Blast2();      // a small meteor: shorter and higher
synth::Signal Meteo();       // a rumbling whoosh
synth::Signal MachineGun();  // one short, crisp shot
synth::Signal Missile();     // a launch whoosh

}  // namespace effects
