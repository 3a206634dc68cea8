#pragma once
// Seeing a 3-D model from a viewpoint without OpenGL: the kit's 4 x 4 model matrices (stored,
// loaded, turned about an axis), a viewpoint (eye point, point looked at, up direction) in
// perspective, and the model's facets painted far to near on a drawing surface, each shaded by
// how squarely it faces the eye, as a lit rendering would show it.
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - storing and loading the current model matrix, the identity: `winkit::Matrix3D` values and
//   `winkit::Identity_Matrix3D`; turning the current matrix: `winkit::Rotate_Matrix3D`
// - the viewpoint: `winkit::Viewpoint3D`; drawing the model and swapping the buffers:
//   `winkit::Paint_Model3D`; the render methods "Lit / Flat shading", "Lit / Gouraud shading"
//   and "Lit / Phong shading": `winkit::Model3D_Shading`

#include <array>

#include "winkit/winkit_graphics.h"
#include "winkit/winkit_model3d.h"

namespace winkit {

// Column by column, as OpenGL keeps its matrices: element k (from 0) is row k % 4 of column
// k / 4, so elements 8, 9 and 10 are the third column.
using Matrix3D = std::array<double, 16>;
Matrix3D Identity_Matrix3D();
// The matrix multiplied on the right by a turn of `degrees` about axis 1 (x), 2 (y) or 3 (z),
// the right-hand way: the turn acts on what the matrix is later applied to first.
Matrix3D Rotate_Matrix3D(const Matrix3D& m, double degrees, int axis);

struct Viewpoint3D {
    std::array<double, 3> eye{0, 0, 1};
    std::array<double, 3> target{0, 0, 0};
    std::array<double, 3> up{0, 1, 0};  // another one is taken when it runs along the view
    double field_of_view = 45.0;        // degrees, of the picture's height
    double near_distance = 0.01;        // facets with a corner nearer than this are left out
};

// Where a point lands: the picture's fractions from its bottom left corner and the distance in
// front of the eye (not positive behind it).
struct Projected_Point {
    double fx = 0, fy = 0, depth = 0;
};
Projected_Point Project_Point3D(const Viewpoint3D& view, double aspect,
                                const std::array<double, 3>& point);

// The field of view (degrees) at which the sphere about the point looked at that holds every
// vertex of the model fills nine tenths of the picture's narrower side, as a window first shows
// a whole model: it stays in the picture however the eye turns about that point. Between 0.01
// and 150 degrees (150 with the eye inside the sphere); the view's own without vertices.
double Fitting_Field_Of_View(const Model3D& model, const Viewpoint3D& view, double aspect);

struct Painted_Model3D {
    int facets_painted = 0;
    int facets_left_out = 0;  // behind or too near the eye
};

// Fills the surface with the background and paints the model's facets (its texts are not
// drawn) in the colours of their materials, far to near, flat shaded: the colour times
// 0.3 + 0.7 |cos| of the angle between the facet's normal and the line to the eye.
Painted_Model3D Paint_Model3D(const Model3D& model, const Viewpoint3D& view, int background,
                              Graphics_Surface& surface);

// The lit renderings of the same painter, far to near, each colour lit by Light_Factor
// (winkit_graphics.h): Flat gives a facet one colour, lit at its centre with its normal;
// Gouraud lights each corner at its vertex with the vertex's normal (the sum of the normals of
// the facets that hold the vertex, each as long as its facet is large) and blends the corners'
// colours across the facet; Phong interpolates those normals and places across the facet and
// lights every pixel.
enum class Model3D_Shading { Flat, Gouraud, Phong };
Painted_Model3D Paint_Model3D(const Model3D& model, const Viewpoint3D& view, int background,
                              Graphics_Surface& surface, Model3D_Shading shading,
                              const Lighting& lighting);

}  // namespace winkit
