// Examine: a range of addresses shown 16 to a screen, or one at a time with the
// address and the read enable held on the chip while the screen waits.
#pragma once

void EXAMINE_EAROM();
