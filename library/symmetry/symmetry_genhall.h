// Symmetry module: the generalised Hall symbol of a group given by generator texts: the
// lattice symbol, one short element symbol per generator (screw and glide vectors in
// parentheses), then "-1" with the centre of symmetry when it lies off the origin, as in
// "P 2(0,0,1/2) -1(1/4,1/4,1/4)"; a centre at the origin is written as a leading "-" of the
// lattice symbol ("-C 2"). The text describes the generators and is not read back.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace quarnel {

constexpr std::size_t Gen_Hall_Text_Length = 90;

// The first of N_Texts texts may carry the lattice symbol (-I, -A, -B, -C, -R, -F, -Z, -P, or
// the letter alone, found anywhere in it, in capitals); the others are operator texts such as
// "-x,y+1/2,-z". Without a lattice symbol, pure translations among the operators give the
// lattice. The result is cut at 90 characters. A text that cannot be read as an operator gives
// a blank result and leaves the reader's error state set.
void Build_Gen_Hall_Symbol(std::span<const std::string> Generator_Texts, int N_Texts,
                           std::string& Gen_Hall_Text);

}  // namespace quarnel
