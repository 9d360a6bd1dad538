// The two programs' names, as they are installed: a line's "earom: " before
// the command line has said what the program was started as, the default of
// every program-wide name, and the words "for earom only".
#pragma once

inline constexpr char EAROM_PROGRAM_NAME[] = "earom";
inline constexpr char EAROM_SIM_PROGRAM_NAME[] = "earom-sim";
