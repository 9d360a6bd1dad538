// The chip the programmer drives, for both sides of the seam: an EAROM of
// 2048 cells of eight bits, on eleven address lines (A0-A10: 0 to 7FFh) and
// eight data lines (D0-D7).
#pragma once

inline constexpr int EAROM_ADDRESS_LINES = 11;
inline constexpr int EAROM_DATA_LINES = 8;
inline constexpr int EAROM_CELLS = 1 << EAROM_ADDRESS_LINES;  // 2048
inline constexpr int EAROM_LAST_ADDRESS = EAROM_CELLS - 1;     // 7FFh
