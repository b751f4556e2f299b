// Bus access helpers that the pseudo commands and register files share with the exports.
#pragma once

namespace plinth {

// Index of the lowest set bit of the mask; 33 for a zero mask (a shift by 1 once taken modulo 32).
int fieldPosition(int mask);
// (value & mask) shifted right arithmetically by the field position.
int ExtractField(int value, int mask);
// fieldValue shifted left by the field position, & mask.
int InsertField(int fieldValue, int mask);

int ReadDriverMasked(int reg, int mask);
int WriteDriverMasked(int reg, int value, int mask);

}  // namespace plinth
