// Fill: one typed byte value into every cell, each read back right after it is
// written.
#pragma once

void FILL_EAROM();
