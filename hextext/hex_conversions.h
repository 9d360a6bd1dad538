// Hexadecimal text to and from integers: everything the operator types, every
// field of a record and every hexadecimal number on the screen.
#pragma once

#include <cstdint>

#include "console/text79.h"

// The text's hexadecimal value, summed in 32 bits and returned as its low 16
// bits, signed. Writes a warning line for each character that is not a
// hexadecimal digit; such a character counts as a position of value 0.
int16_t CONVERT_TO_INT(TEXT79 text);
// The value CONVERT_TO_INT gives, without its warning lines.
int16_t HEX_FIELD_VALUE(TEXT79 text);
// The text's hexadecimal value taken whole, not cut to 16 bits (a character
// that is not a digit counts 0, as in CONVERT_TO_INT), or INT32_MAX when it is
// larger: for the checks that a typed value fits a byte or an address.
int32_t WHOLE_HEX_VALUE(TEXT79 text);

// Upper-case hexadecimal digits without leading zeros. A negative value ends
// the program.
TEXT79 CONVERT_TO_HEX(int32_t value);
