// Fixed reference lists of the space-group tables: the 48 operations of the cubic holohedry
// m-3m and the 24 of the hexagonal holohedry 6/mmm in several notations, the crystal-system names
// and the lattice-centring descriptions. Read-only data, available from program start.
//
// Entries are held without trailing blanks; the widths below are their declared fixed lengths,
// for output in fixed columns.
#pragma once

#include <cstddef>
#include <string_view>

#include "numerics/array.h"

namespace quarnel {

// m-3m in the reference order (the general positions of P m -3 m: identity, rotations,
// inversion at entry 25, then the inversion times each rotation in the same order). Entry k of
// every list below describes the same operation.
constexpr std::size_t Oh_Op_Triplet_Width = 10;
// Filled by entries that carry an axis or plane, such as "  2 ( 0, 0, z)"; the identity and
// inversion entries are only three characters long, so output in columns has to pad them.
constexpr std::size_t Oh_Element_Symbol_Width = 14;
// Set by the longest symbols, such as "S(-5xy-z)_6" with its eleven characters.
constexpr std::size_t Oh_Symbol_Long_Width = 11;
constexpr std::size_t Oh_Symbol_Short_Width = 5;
// Wide enough for a two-digit label; the 24 labels of D6h_H_Labels fit it too and have no width of
// their own.
constexpr std::size_t H_Label_Width = 3;
// Shared by the moment and displacement forms of both holohedries. The cubic forms need only 13
// characters, but hexagonal ones such as "( Mx   ,    My, Mz)" fill all 19, so the width cannot be
// cut to the cubic size.
constexpr std::size_t Form_Width = 19;

// A blank stands where a plus sign would be, which keeps the letters in line. Entry k + 24 has
// every sign of entry k reversed: entry 5 is ( z, x, y) and entry 29 is (-z,-x,-y).
// Parse_Operator_Text refuses the parentheses, so an entry cannot be passed to it as it stands;
// the compact texts of Oh_Op_Texts can.
inline constexpr Vec<std::string_view, 48> Oh_Op_Triplets{{
    "( x, y, z)", "(-x,-y, z)", "(-x, y,-z)", "( x,-y,-z)", "( z, x, y)", "( z,-x,-y)",
    "(-z,-x, y)", "(-z, x,-y)", "( y, z, x)", "(-y, z,-x)", "( y,-z,-x)", "(-y,-z, x)",
    "( y, x,-z)", "(-y,-x,-z)", "( y,-x, z)", "(-y, x, z)", "( x, z,-y)", "(-x, z, y)",
    "(-x,-z,-y)", "( x,-z, y)", "( z, y,-x)", "( z,-y, x)", "(-z, y, x)", "(-z,-y,-x)",
    "(-x,-y,-z)", "( x, y,-z)", "( x,-y, z)", "(-x, y, z)", "(-z,-x,-y)", "(-z, x, y)",
    "( z, x,-y)", "( z,-x, y)", "(-y,-z,-x)", "( y,-z, x)", "(-y, z, x)", "( y, z,-x)",
    "(-y,-x, z)", "( y, x, z)", "(-y, x,-z)", "( y,-x,-z)", "(-x,-z, y)", "( x,-z,-y)",
    "( x, z, y)", "(-x, z,-y)", "(-z,-y, x)", "(-z, y,-x)", "( z,-y,-x)", "( z, y, x)",
}};

// The kind of operation, then the points of its axis or mirror plane. Entry 5 maps (x,y,z) to
// (z,x,y), which leaves a point in place only when x = y = z, hence ( x, x, x). Inverse threefold
// rotations share an axis but not a position within their block of four: entry 6 about (-x, x,-x)
// is undone by entry 12, not by entry 10. From entry 25 on, a twofold axis turns into the mirror
// plane normal to it, and the other rotations keep their axis and sense behind a minus sign.
inline constexpr Vec<std::string_view, 48> Oh_Element_Symbols{{
    "  1",
    "  2 ( 0, 0, z)",
    "  2 ( 0, y, 0)",
    "  2 ( x, 0, 0)",
    " 3+ ( x, x, x)",
    " 3+ (-x, x,-x)",
    " 3+ ( x,-x,-x)",
    " 3+ (-x,-x, x)",
    " 3- ( x, x, x)",
    " 3- ( x,-x,-x)",
    " 3- (-x,-x, x)",
    " 3- (-x, x,-x)",
    "  2 ( x, x, 0)",
    "  2 ( x,-x, 0)",
    " 4- ( 0, 0, z)",
    " 4+ ( 0, 0, z)",
    " 4- ( x, 0, 0)",
    "  2 ( 0, y, y)",
    "  2 ( 0, y,-y)",
    " 4+ ( x, 0, 0)",
    " 4+ ( 0, y, 0)",
    "  2 ( x, 0, x)",
    " 4- ( 0, y, 0)",
    "  2 (-x, 0, x)",
    " -1",
    "  m ( x, y, 0)",
    "  m ( x, 0, z)",
    "  m ( 0, y, z)",
    "-3+ ( x, x, x)",
    "-3+ (-x, x,-x)",
    "-3+ ( x,-x,-x)",
    "-3+ (-x,-x, x)",
    "-3- ( x, x, x)",
    "-3- ( x,-x,-x)",
    "-3- (-x,-x, x)",
    "-3- (-x, x,-x)",
    "  m ( x,-x, z)",
    "  m ( x, x, z)",
    "-4- ( 0, 0, z)",
    "-4+ ( 0, 0, z)",
    "-4- ( x, 0, 0)",
    "  m ( x, y,-y)",
    "  m ( x, y, y)",
    "-4+ ( x, 0, 0)",
    "-4+ ( 0, y, 0)",
    "  m (-x, y, x)",
    "-4- ( 0, y, 0)",
    "  m ( x, y, x)",
}};

// A digit in front of the axis multiplies the rotation angle: C(3z)_4 turns by three times 90
// degrees and is therefore the 4- of entry 15. The S symbols combine a rotation with a reflection,
// not with the inversion, which shifts the angle by 180 degrees: the -3+ of entry 29 is 120
// degrees with inversion, or 300 degrees with reflection, hence S(5xyz)_6. An s symbol names the
// normal of the mirror, where Oh_Element_Symbols gives points of the plane: s(z) goes with ( x, y,
// 0).
inline constexpr Vec<std::string_view, 48> Oh_Symbols_Long{{
    "     E",      "    U(z)",    "    U(y)",   "    U(x)",    "  C(xyz)_3",  " C(-xy-z)_3",
    " C(x-y-z)_3", " C(-x-yz)_3", " C(2xyz)_3", "C(2x-y-z)_3", " C(2x-yz)_3", "C(-2xy-z)_3",
    "    U(xy)",   "   U(-xy)",   "   C(3z)_4", "   C(z)_4",   "   C(3x)_4",  "    U(yz)",
    "   U(y-z)",   "   C(x)_4",   "   C(y)_4",  "    U(xz)",   "   C(3y)_4",  "   U(x-z)",
    "      I",     "    s(z)",    "    s(y)",   "    s(x)",    " S(5xyz)_6",  "S(-5xy-z)_6",
    "S(5x-y-z)_6", "S(-5x-yz)_6", "  S(xyz)_6", " S(x-y-z)_6", " S(-x-yz)_6", " S(-xy-z)_6",
    "    s(xy)",   "   s(-xy)",   "   S(z)_4",  "  S(3z)_4",   "   S(x)_4",   "    s(yz)",
    "   s(y-z)",   "  S(3x)_4",   "  S(3y)_4",  "    s(xz)",   "   S(y)_4",   "   s(x-z)",
}};

// The last digit of a threefold symbol numbers its axis, so C+_34 and C-_34, entries 6 and 12, are
// inverses. The sign changes between a rotation and its product with the inversion, because S
// counts the angle with a reflection: C+_31 at entry 5 becomes S-_61 at entry 29. The letters a to
// f link each diagonal twofold axis to the mirror normal to it, as C_2a and s_da.
inline constexpr Vec<std::string_view, 48> Oh_Symbols_Short{{
    "  E",   " C_2z", " C_2y", " C_2x", "C+_31", "C+_34", "C+_33", "C+_32", "C-_31", "C-_33",
    "C-_32", "C-_34", " C_2a", " C_2b", "C-_4z", "C+_4z", "C-_4x", " C_2d", " C_2f", "C+_4x",
    "C+_4y", " C_2c", "C-_4y", " C_2e", "  I",   " s_z",  " s_y",  " s_x",  "S-_61", "S-_64",
    "S-_63", "S-_62", "S+_61", "S+_63", "S+_62", "S+_64", " s_da", " s_db", "S+_4z", "S-_4z",
    "S+_4x", " s_dd", " s_df", "S-_4x", "S-_4y", " s_dc", "S+_4y", " s_de",
}};

// The number in a label is not the position in the list: entry 2 is h4 and entry 5 is h9. The step
// for the inversion is the same in both, though, so h4 at entry 2 becomes h28 at entry 26.
inline constexpr Vec<std::string_view, 48> Oh_H_Labels{{
    " h1", " h4", " h3", " h2", " h9", "h10", "h12", "h11", " h5", " h7", " h6", " h8",
    "h16", "h13", "h15", "h14", "h20", "h18", "h17", "h19", "h24", "h23", "h22", "h21",
    "h25", "h28", "h27", "h26", "h33", "h34", "h36", "h35", "h29", "h31", "h30", "h32",
    "h40", "h37", "h39", "h38", "h44", "h42", "h41", "h43", "h48", "h47", "h46", "h45",
}};

// Images of a moment (Mx, My, Mz) and of a displacement (Dx, Dy, Dz) under the full matrix of
// each operation, inversion included: a reader treating the moment as an axial vector applies
// the sign of the determinant itself.
inline constexpr Vec<std::string_view, 48> Oh_Magnetic_Forms{{
    "( Mx, My, Mz)", "(-Mx,-My, Mz)", "(-Mx, My,-Mz)", "( Mx,-My,-Mz)", "( Mz, Mx, My)",
    "( Mz,-Mx,-My)", "(-Mz,-Mx, My)", "(-Mz, Mx,-My)", "( My, Mz, Mx)", "(-My, Mz,-Mx)",
    "( My,-Mz,-Mx)", "(-My,-Mz, Mx)", "( My, Mx,-Mz)", "(-My,-Mx,-Mz)", "( My,-Mx, Mz)",
    "(-My, Mx, Mz)", "( Mx, Mz,-My)", "(-Mx, Mz, My)", "(-Mx,-Mz,-My)", "( Mx,-Mz, My)",
    "( Mz, My,-Mx)", "( Mz,-My, Mx)", "(-Mz, My, Mx)", "(-Mz,-My,-Mx)", "(-Mx,-My,-Mz)",
    "( Mx, My,-Mz)", "( Mx,-My, Mz)", "(-Mx, My, Mz)", "(-Mz,-Mx,-My)", "(-Mz, Mx, My)",
    "( Mz, Mx,-My)", "( Mz,-Mx, My)", "(-My,-Mz,-Mx)", "( My,-Mz, Mx)", "(-My, Mz, Mx)",
    "( My, Mz,-Mx)", "(-My,-Mx, Mz)", "( My, Mx, Mz)", "(-My, Mx,-Mz)", "( My,-Mx,-Mz)",
    "(-Mx,-Mz, My)", "( Mx,-Mz,-My)", "( Mx, Mz, My)", "(-Mx, Mz,-My)", "(-Mz,-My, Mx)",
    "(-Mz, My,-Mx)", "( Mz,-My,-Mx)", "( Mz, My, Mx)",
}};

// A displacement is a polar vector and changes sign under the inversion, so these images hold as
// written, without the determinant factor that an axial moment needs.
inline constexpr Vec<std::string_view, 48> Oh_Displacement_Forms{{
    "( Dx, Dy, Dz)", "(-Dx,-Dy, Dz)", "(-Dx, Dy,-Dz)", "( Dx,-Dy,-Dz)", "( Dz, Dx, Dy)",
    "( Dz,-Dx,-Dy)", "(-Dz,-Dx, Dy)", "(-Dz, Dx,-Dy)", "( Dy, Dz, Dx)", "(-Dy, Dz,-Dx)",
    "( Dy,-Dz,-Dx)", "(-Dy,-Dz, Dx)", "( Dy, Dx,-Dz)", "(-Dy,-Dx,-Dz)", "( Dy,-Dx, Dz)",
    "(-Dy, Dx, Dz)", "( Dx, Dz,-Dy)", "(-Dx, Dz, Dy)", "(-Dx,-Dz,-Dy)", "( Dx,-Dz, Dy)",
    "( Dz, Dy,-Dx)", "( Dz,-Dy, Dx)", "(-Dz, Dy, Dx)", "(-Dz,-Dy,-Dx)", "(-Dx,-Dy,-Dz)",
    "( Dx, Dy,-Dz)", "( Dx,-Dy, Dz)", "(-Dx, Dy, Dz)", "(-Dz,-Dx,-Dy)", "(-Dz, Dx, Dy)",
    "( Dz, Dx,-Dy)", "( Dz,-Dx, Dy)", "(-Dy,-Dz,-Dx)", "( Dy,-Dz, Dx)", "(-Dy, Dz, Dx)",
    "( Dy, Dz,-Dx)", "(-Dy,-Dx, Dz)", "( Dy, Dx, Dz)", "(-Dy, Dx,-Dz)", "( Dy,-Dx,-Dz)",
    "(-Dx,-Dz, Dy)", "( Dx,-Dz,-Dy)", "( Dx, Dz, Dy)", "(-Dx, Dz,-Dy)", "(-Dz,-Dy, Dx)",
    "(-Dz, Dy,-Dx)", "( Dz,-Dy,-Dx)", "( Dz, Dy, Dx)",
}};

// 6/mmm in the reference order (the general positions of P 6/m m m, inversion at entry 13).
constexpr std::size_t D6h_Op_Triplet_Width = 14;
// A coefficient takes the column that otherwise holds the sign, as in "( x,2x, 0)", so the
// hexagonal axes need no more room than the cubic ones.
constexpr std::size_t D6h_Element_Symbol_Width = 14;
// Reached by symbols with an angle multiple, such as "C(2z)_3".
constexpr std::size_t D6h_Symbol_Long_Width = 7;
// Reached by the primed twofold symbols, such as "C'_23".
constexpr std::size_t D6h_Symbol_Short_Width = 5;

// Blanks inside a component hold the place of an absent x or y term, so the terms line up down the
// list. Entry k + 12 is entry k with all signs reversed. On hexagonal axes a component may hold
// two terms: entry 2 applied twice takes (x,y) to (-y,x-y) and then to (-x+y,-x), which is entry
// 3.
inline constexpr Vec<std::string_view, 24> D6h_Op_Triplets{{
    "( x  ,   y, z)", "(  -y, x-y, z)", "(-x+y,-x  , z)", "(-x  ,  -y, z)", "(   y,-x+y, z)",
    "( x-y, x  , z)", "(   y, x  ,-z)", "( x-y,  -y,-z)", "(-x  ,-x+y,-z)", "(  -y,-x  ,-z)",
    "(-x+y,   y,-z)", "( x  , x-y,-z)", "(-x  ,  -y,-z)", "(   y,-x+y,-z)", "( x-y, x  ,-z)",
    "( x  ,   y,-z)", "(  -y, x-y,-z)", "(-x+y,-x  ,-z)", "(  -y,-x  , z)", "(-x+y,   y, z)",
    "( x  , x-y, z)", "(   y, x  , z)", "( x-y,  -y, z)", "(-x  ,-x+y, z)",
}};

// Axes and planes are given in hexagonal coordinates, so a coefficient 2 can appear. Entry 11 maps
// x to -x+y and z to -z; a point stays in place when y = 2x and z = 0, which gives ( x,2x, 0). Its
// product with the inversion, entry 23, is the mirror ( x, 0, z) normal to that axis.
inline constexpr Vec<std::string_view, 24> D6h_Element_Symbols{{
    "  1",
    " 3+ ( 0, 0, z)",
    " 3- ( 0, 0, z)",
    "  2 ( 0, 0, z)",
    " 6- ( 0, 0, z)",
    " 6+ ( 0, 0, z)",
    "  2 ( x, x, 0)",
    "  2 ( x, 0, 0)",
    "  2 ( 0, y, 0)",
    "  2 ( x,-x, 0)",
    "  2 ( x,2x, 0)",
    "  2 (2x, x, 0)",
    " -1",
    "-3+ ( 0, 0, z)",
    "-3- ( 0, 0, z)",
    "  m ( x, y, 0)",
    "-6- ( 0, 0, z)",
    "-6+ ( 0, 0, z)",
    "  m ( x,-x, z)",
    "  m ( x,2x, z)",
    "  m (2x, x, z)",
    "  m ( x, x, z)",
    "  m ( x, 0, z)",
    "  m ( 0, y, z)",
}};

// The digit before z multiplies the angle, and S stands for rotation with reflection. The -6+ of
// entry 18 is 60 degrees with inversion, which equals 240 degrees with reflection, hence S(2z)_3.
// The twofold axes and the mirrors normal to them carry the same label twelve entries apart, as
// U(3) and s(3).
inline constexpr Vec<std::string_view, 24> D6h_Symbols_Long{{
    "   E",    " C(z)_3", "C(2z)_3", "  C_2",  "C(5z)_6", " C(z)_6", "  U(xy)", "  U(x)",
    "  U(y)",  "  U(3)",  "  U(2)",  "  U(1)", "   I",    "S(5z)_6", " S(z)_6", "  s(z)",
    " S(z)_3", "S(2z)_3", " s(xy)",  "  s(x)", "  s(y)",  "  s(3)",  "  s(2)",  "  s(1)",
}};

// The apostrophe and the backquote are part of the symbols and tell two sets of twofold axes
// apart: C'_23 at entry 7 and C`_23 at entry 10 differ in nothing else, so text handling that
// unifies quotes would merge them. Their mirrors twelve entries on are s_v3 and s_d3.
inline constexpr Vec<std::string_view, 24> D6h_Symbols_Short{{
    "  E",   " C+_3", " C-_3", " C_2",  " C-_6", " C+_6", "C'_23", "C'_21",
    "C'_22", "C`_23", "C`_21", "C`_22", "  I",   " S-_6", " S+_6", " s_h",
    " S+_3", " S-_3", " s_v3", " s_v1", " s_v2", " s_d3", " s_d1", " s_d2",
}};

// Labels h1 to h6 follow successive turns of 60 degrees, which is not the list order: h2 is the 6+
// of entry 6 and h3 the 3+ of entry 2. The inversion adds 12. A label is unique only within its
// holohedry, since h2 in Oh_H_Labels is a twofold axis along x.
inline constexpr Vec<std::string_view, 24> D6h_H_Labels{{
    " h1", " h3", " h5", " h4", " h6", " h2", "h11", " h9", " h7", " h8", "h12", "h10",
    "h13", "h15", "h17", "h16", "h18", "h14", "h23", "h21", "h19", "h20", "h24", "h22",
}};

// The determinant sign is left to the reader here as well. For the mirror at entry 16 the list
// gives ( Mx, My,-Mz); multiplied by the determinant -1, an axial moment becomes (-Mx,-My, Mz).
inline constexpr Vec<std::string_view, 24> D6h_Magnetic_Forms{{
    "( Mx   ,    My, Mz)", "(   -My, Mx-My, Mz)", "(-Mx+My,-Mx   , Mz)", "(-Mx   ,   -My, Mz)",
    "(    My,-Mx+My, Mz)", "( Mx-My, Mx   , Mz)", "(    My, Mx   ,-Mz)", "( Mx-My,   -My,-Mz)",
    "(-Mx   ,-Mx+My,-Mz)", "(   -My,-Mx   ,-Mz)", "(-Mx+My,    My,-Mz)", "( Mx   , Mx-My,-Mz)",
    "(-Mx   ,   -My,-Mz)", "(    My,-Mx+My,-Mz)", "( Mx-My, Mx   ,-Mz)", "( Mx   ,    My,-Mz)",
    "(   -My, Mx-My,-Mz)", "(-Mx+My,-Mx   ,-Mz)", "(   -My,-Mx   , Mz)", "(-Mx+My,    My, Mz)",
    "( Mx   , Mx-My, Mz)", "(    My, Mx   , Mz)", "( Mx-My,   -My, Mz)", "(-Mx   ,-Mx+My, Mz)",
}};

// Components refer to the hexagonal axes, so a sum such as Dx-Dy in entry 6 is a single component
// of the image.
inline constexpr Vec<std::string_view, 24> D6h_Displacement_Forms{{
    "( Dx   ,    Dy, Dz)", "(   -Dy, Dx-Dy, Dz)", "(-Dx+Dy,-Dx   , Dz)", "(-Dx   ,   -Dy, Dz)",
    "(    Dy,-Dx+Dy, Dz)", "( Dx-Dy, Dx   , Dz)", "(    Dy, Dx   ,-Dz)", "( Dx-Dy,   -Dy,-Dz)",
    "(-Dx   ,-Dx+Dy,-Dz)", "(   -Dy,-Dx   ,-Dz)", "(-Dx+Dy,    Dy,-Dz)", "( Dx   , Dx-Dy,-Dz)",
    "(-Dx   ,   -Dy,-Dz)", "(    Dy,-Dx+Dy,-Dz)", "( Dx-Dy, Dx   ,-Dz)", "( Dx   ,    Dy,-Dz)",
    "(   -Dy, Dx-Dy,-Dz)", "(-Dx+Dy,-Dx   ,-Dz)", "(   -Dy,-Dx   , Dz)", "(-Dx+Dy,    Dy, Dz)",
    "( Dx   , Dx-Dy, Dz)", "(    Dy, Dx   , Dz)", "( Dx-Dy,   -Dy, Dz)", "(-Dx   ,-Dx+Dy, Dz)",
}};

// The same operations as compact triplets with short axis symbols, grouped by kind of operation
// rather than in the reference order.
constexpr std::size_t Oh_Op_Text_Width = 8;
// Reached by "-3-xyz-1", which has a leading minus, a signed axis and the mark of an inverse.
constexpr std::size_t Oh_Short_Symbol_Width = 8;
// Two characters more than the cubic texts, for two-term components as in "-x+y,-x,-z".
constexpr std::size_t D6h_Op_Text_Width = 10;
constexpr std::size_t D6h_Short_Symbol_Width = 5;

// Positions match Oh_Short_Symbols only: entry 2 is x,-z,y here, but (-x,-y, z) in Oh_Op_Triplets.
// The step of 24 for the inversion still holds. The spelling is that of Format_Operator_Text for a
// zero translation, so uncut texts can be compared directly.
inline constexpr Vec<std::string_view, 48> Oh_Op_Texts{{
    "x,y,z",    "x,-z,y",   "x,z,-y",  "z,y,-x",   "-z,y,x",  "-y,x,z",   "y,-x,z",  "x,-y,-z",
    "-x,y,-z",  "-x,-y,z",  "y,x,-z",  "-y,-x,-z", "-x,z,y",  "-x,-z,-y", "z,-y,x",  "-z,-y,-x",
    "z,x,y",    "y,z,x",    "-y,z,-x", "-z,-x,y",  "-y,-z,x", "z,-x,-y",  "y,-z,-x", "-z,x,-y",
    "-x,-y,-z", "-x,z,-y",  "-x,-z,y", "-z,-y,x",  "z,-y,-x", "y,-x,-z",  "-y,x,-z", "-x,y,z",
    "x,-y,z",   "x,y,-z",   "-y,-x,z", "y,x,z",    "x,-z,-y", "x,z,y",    "-z,y,-x", "z,y,x",
    "-z,-x,-y", "-y,-z,-x", "y,-z,x",  "z,x,-y",   "y,z,-x",  "-z,x,y",   "-y,z,x",  "z,-x,y",
}};

// A trailing -1 marks the inverse, a leading minus the product with the inversion, and a minus
// inside the axis belongs to the letter after it. The sense depends on the direction chosen for
// the axis: 3-xyz at entry 19 is -y,z,-x, which Oh_Element_Symbols lists as 3- about the opposite
// direction ( x,-x,-x).
inline constexpr Vec<std::string_view, 48> Oh_Short_Symbols{{
    "1",     "4x",      "4x-1",   "4y",       "4y-1",   "4z",       "4z-1",   "2x",
    "2y",    "2z",      "2xy",    "2-xy",     "2yz",    "2-yz",     "2xz",    "2-xz",
    "3xyz",  "3xyz-1",  "3-xyz",  "3-xyz-1",  "3x-yz",  "3x-yz-1",  "3xy-z",  "3xy-z-1",
    "-1",    "-4x",     "-4x-1",  "-4y",      "-4y-1",  "-4z",      "-4z-1",  "mx",
    "my",    "mz",      "mxy",    "m-xy",     "myz",    "m-yz",     "mxz",    "m-xz",
    "-3xyz", "-3xyz-1", "-3-xyz", "-3-xyz-1", "-3x-yz", "-3x-yz-1", "-3xy-z", "-3xy-z-1",
}};

// The first six entries are successive powers of the sixfold rotation: x-y,x,z applied twice gives
// -y,x-y,z, the third entry. Entry k + 12 is entry k times the inversion.
inline constexpr Vec<std::string_view, 24> D6h_Op_Texts{{
    "x,y,z",     "x-y,x,z",    "-y,x-y,z",   "-x,-y,z",   "-x+y,-x,z", "y,-x+y,z",
    "x-y,-y,-z", "y,x,-z",     "-x,-x+y,-z", "x,x-y,-z",  "-x+y,y,-z", "-y,-x,-z",
    "-x,-y,-z",  "-x+y,-x,-z", "y,-x+y,-z",  "x,y,-z",    "x-y,x,-z",  "-y,x-y,-z",
    "-x+y,y,z",  "-y,-x,z",    "x,x-y,z",    "-x,-x+y,z", "x-y,-y,z",  "y,x,z",
}};

// Here 21, 22 and 23 are numbered twofold axes, not screw axes as in the "2 or 21" of
// Read_Generator_Text. The numbers agree with U(1), U(2) and U(3) of D6h_Symbols_Long but not with
// D6h_Symbols_Short, where the axis of 22 is C`_21.
inline constexpr Vec<std::string_view, 24> D6h_Short_Symbols{{
    "1",  "6z",  "3z",  "2z", "3z-1",  "6z-1",  "2x", "2xy", "2y", "21", "22", "23",
    "-1", "-6z", "-3z", "mz", "-3z-1", "-6z-1", "mx", "mxy", "my", "m1", "m2", "m3",
}};

constexpr std::size_t Crystal_System_Name_Width = 12;
// Both the F and the Z description fill this width exactly.
constexpr std::size_t Centring_Description_Width = 51;

// Trigonal and hexagonal are separate entries, the fifth and sixth. Nothing but the position ties
// a name to its system, so the order must stay as it is.
inline constexpr Vec<std::string_view, 7> Crystal_System_Names{{
    "Triclinic",
    "Monoclinic",
    "Orthorhombic",
    "Tetragonal",
    "Trigonal",
    "Hexagonal",
    "Cubic",
}};

// One per lattice letter in the order P, A, B, C, I, R, F, then Z for centring vectors that no
// letter names.
inline constexpr Vec<std::string_view, 8> Centring_Descriptions{{
    "  P: { 000 }",
    "  A: { 000;  0  1/2 1/2 }+",
    "  B: { 000; 1/2  0  1/2 }+",
    "  C: { 000; 1/2 1/2  0  }+",
    "  I: { 000; 1/2 1/2 1/2 }+",
    "  R: { 000; 2/3 1/3 1/3; 1/3 2/3 2/3   }+",
    "  F: { 000;  0  1/2 1/2; 1/2  0  1/2; 1/2 1/2  0 }+",
    "  Z: { 000;  Unconventional Z-centering vectors  }+",
}};

}  // namespace quarnel
