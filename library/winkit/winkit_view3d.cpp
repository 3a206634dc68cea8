/*
 * Projects a model's vertices through a viewpoint and paints its facets without a depth buffer:
 * the far ones go first and the nearer ones cover them. Project_Point3D and Paint_Model3D share
 * frame_of and project, so a point projected alone lands where the painter puts it if the aspect
 * is the same. The painter collects the facets it can show, sorts them by mean depth and then
 * draws them, flat or from vertex normals summed beforehand. Nothing is kept between calls, and
 * the matrix functions stand apart: the painter takes the vertices as the model holds them.
 */
#include "winkit/winkit_view3d.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace winkit {

namespace {

using Vec = std::array<double, 3>;

Vec minus(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double norm(const Vec& a) { return std::sqrt(dot(a, a)); }
// A zero vector comes back as zero instead of a division by zero; frame_of relies on this to
// notice an eye that lies on its target.
Vec unit(const Vec& a) {
    const double n = norm(a);
    return n > 0 ? Vec{a[0] / n, a[1] / n, a[2] / n} : Vec{0, 0, 0};
}

// The camera's frame: s to the right, u up, f forward.
struct Frame {
    Vec s, u, f;
};

Frame frame_of(const Viewpoint3D& view) {
    Frame c;
    c.f = unit(minus(view.target, view.eye));
    if (norm(c.f) == 0) c.f = {0, 0, -1};
    Vec up = view.up;
    // An up direction along the line of sight gives no picture plane; any other one does.
    if (norm(cross(c.f, up)) < 1e-9 * std::max(norm(up), 1.0)) up = {0, 0, 1};
    // The z axis fails too when the view runs along z. With f = (0,0,-1) the x axis then gives s =
    // (0,-1,0) and u = (1,0,0).
    if (norm(cross(c.f, up)) < 1e-9) up = {1, 0, 0};
    c.s = unit(cross(c.f, up));
    // Already of length 1, since s and f are perpendicular unit vectors.
    c.u = cross(c.s, c.f);
    return c;
}

Projected_Point project(const Viewpoint3D& view, const Frame& c, double t, double aspect,
                        const Vec& p) {
    const Vec v = minus(p, view.eye);
    Projected_Point q;
    q.depth = dot(v, c.f);
    // At or behind the eye fx and fy stay 0, which is also a valid place in the picture, so
    // callers must test depth before using them.
    if (q.depth <= 0) return q;
    // t is the tangent of half the vertical field. With t = 1, aspect 2 and depth 2, a point 2 to
    // the right gives 0.5 + 0.5 * 2 / 4 = 0.75.
    q.fx = 0.5 + 0.5 * dot(v, c.s) / (q.depth * t * aspect);
    q.fy = 0.5 + 0.5 * dot(v, c.u) / (q.depth * t);
    return q;
}

}  // namespace

Matrix3D Identity_Matrix3D() {
    Matrix3D m{};
    m[0] = m[5] = m[10] = m[15] = 1.0;
    return m;
}

Matrix3D Rotate_Matrix3D(const Matrix3D& m, double degrees, int axis) {
    const double a = degrees * std::numbers::pi / 180.0, c = std::cos(a), s = std::sin(a);
    Matrix3D r = Identity_Matrix3D();
    // The two coordinates the turn mixes, in the right-handed sense about the axis.
    const int i = axis == 1 ? 1 : axis == 2 ? 2 : 0;
    // The pairs run in cyclic order: y and z for axis 1, z and x for axis 2, x and y for any other
    // value. A turn of 90 degrees about z thus takes x to y.
    const int j = axis == 1 ? 2 : axis == 2 ? 0 : 1;
    auto at = [](int row, int column) { return static_cast<std::size_t>(4 * column + row); };
    r[at(i, i)] = c;
    r[at(i, j)] = -s;
    r[at(j, i)] = s;
    r[at(j, j)] = c;
    Matrix3D p{};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += m[at(row, k)] * r[at(k, column)];
            p[at(row, column)] = sum;
        }
    return p;
}

Projected_Point Project_Point3D(const Viewpoint3D& view, double aspect,
                                const std::array<double, 3>& point) {
    const double t = std::tan(0.5 * view.field_of_view * std::numbers::pi / 180.0);
    return project(view, frame_of(view), t, aspect > 0 ? aspect : 1.0, point);
}

double Fitting_Field_Of_View(const Model3D& model, const Viewpoint3D& view, double aspect) {
    if (model.Vertex_Count() < 1) return view.field_of_view;
    // Written as a negation so that a NaN aspect also becomes 1.
    if (!(aspect > 0)) aspect = 1.0;
    double radius = 0;
    for (int n = 1; n <= model.Vertex_Count(); ++n)
        radius = std::max(radius, norm(minus(model.Vertex(n), view.target)));
    const double distance = norm(minus(view.eye, view.target));
    // Also keeps the square root below from being zero or taken of a negative number. Radius 3 at
    // distance 5 gives 3 / 4 / 0.9 = 0.833, a field of about 79.6 degrees; at aspect 0.5 it is
    // about 118.
    if (distance <= radius) return 150.0;
    // The sphere's outline is seen at the angle whose sine is radius / distance.
    double half = radius / std::sqrt(distance * distance - radius * radius) / 0.9;
    if (aspect < 1.0) half /= aspect;  // the height must then hold more than the width
    const double degrees = 2.0 * std::atan(half) * 180.0 / std::numbers::pi;
    // The lower bound matters when every vertex lies on the target: the radius is 0, and a field
    // of 0 would make the projection divide by zero.
    return std::clamp(degrees, 0.01, 150.0);
}

Painted_Model3D Paint_Model3D(const Model3D& model, const Viewpoint3D& view, int background,
                              Graphics_Surface& surface) {
    return Paint_Model3D(model, view, background, surface, Model3D_Shading::Flat,
                         Lighting{view.eye, 0.3, 0.7});
}

Painted_Model3D Paint_Model3D(const Model3D& model, const Viewpoint3D& view, int background,
                              Graphics_Surface& surface, Model3D_Shading shading,
                              const Lighting& lighting) {
    Painted_Model3D result;
    surface.Fill_Surface(background);
    // With the area and units both running from 0 to 1, the fractions from project serve directly
    // as drawing coordinates.
    surface.Set_Area(0, 0, 1, 1);
    surface.Set_Units(0, 0, 1, 1);
    const double aspect =
        surface.Height() > 0 ? static_cast<double>(surface.Width()) / surface.Height() : 1.0;
    const Frame c = frame_of(view);
    const double t = std::tan(0.5 * view.field_of_view * std::numbers::pi / 180.0);
    const auto& facets = model.Facets();

    // Newell's normal holds for corners that do not lie in one plane; it is as long as twice
    // the facet's area, so that the sum at a vertex weighs each facet by its size.
    auto newell = [&model](const Model3D_Facet& f) {
        Vec normal{0, 0, 0};
        for (std::size_t k = 0; k < f.vertices.size(); ++k) {
            const Vec a = model.Vertex(f.vertices[k]);
            // The remainder joins the last corner back to the first. The triangle (0,0,0),
            // (1,0,0), (0,1,0) sums to (0,0,1), of length twice its area of 0.5.
            const Vec b = model.Vertex(f.vertices[(k + 1) % f.vertices.size()]);
            normal[0] += (a[1] - b[1]) * (a[2] + b[2]);
            normal[1] += (a[2] - b[2]) * (a[0] + b[0]);
            normal[2] += (a[0] - b[0]) * (a[1] + b[1]);
        }
        return normal;
    };
    std::vector<Vec> vertex_normals;
    if (shading != Model3D_Shading::Flat) {
        // Vertices are numbered from 1, so entry 0 stays unused.
        vertex_normals.assign(static_cast<std::size_t>(model.Vertex_Count()) + 1, Vec{0, 0, 0});
        // Runs over the facets before any is left out for nearness, so a vertex keeps its shading
        // when a neighbouring facet drops from the picture.
        for (const Model3D_Facet& f : facets) {
            if (f.vertices.size() < 3) continue;
            const Vec n = newell(f);
            for (int v : f.vertices)
                for (std::size_t i = 0; i < 3; ++i)
                    vertex_normals[static_cast<std::size_t>(v)][i] += n[i];
        }
    }

    struct Item {
        double depth;
        int colour;
        // Points into the model's facet list, which must stay unchanged until drawing ends.
        const Model3D_Facet* facet;
        std::vector<std::array<double, 2>> corners;
    };
    std::vector<Item> items;
    items.reserve(facets.size());
    for (const Model3D_Facet& f : facets) {
        // Such facets count neither as painted nor as left out.
        if (f.vertices.size() < 3) continue;
        Item item;
        item.depth = 0;
        item.facet = &f;
        bool visible = true;
        Vec centre{0, 0, 0};
        for (int n : f.vertices) {
            const Vec a = model.Vertex(n);
            for (std::size_t i = 0; i < 3; ++i) centre[i] += a[i];
            const Projected_Point q = project(view, c, t, aspect, a);
            // One corner too near drops the whole facet, as nothing is clipped. A positive
            // near_distance also keeps the placeholder fractions of points behind the eye out of
            // the corners.
            if (q.depth < view.near_distance) {
                visible = false;
                break;
            }
            item.depth += q.depth;
            item.corners.push_back({q.fx, q.fy});
        }
        if (!visible) {
            ++result.facets_left_out;
            continue;
        }
        const double count = static_cast<double>(f.vertices.size());
        item.depth /= count;
        for (double& x : centre) x /= count;
        item.colour = Lit_Colour(model.Material_Colour(f.material),
                                 Light_Factor(newell(f), centre, lighting));
        items.push_back(std::move(item));
    }
    // Stable, so facets of equal mean depth keep the model's order and the later one covers the
    // earlier.
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.depth > b.depth; });
    surface.Set_Fill(true);
    surface.Set_Line_Width(1);
    const double ux = surface.Units_Width(), uy = surface.Units_Height();
    std::vector<double> xs, ys;
    std::vector<int> colours;
    std::vector<Vec> normals, places;
    for (const Item& item : items) {
        if (shading == Model3D_Shading::Flat) {
            surface.Set_Colour(item.colour);
            surface.Polygon(item.corners);
            continue;
        }
        xs.clear(), ys.clear(), colours.clear(), normals.clear(), places.clear();
        const int material = model.Material_Colour(item.facet->material);
        for (std::size_t k = 0; k < item.corners.size(); ++k) {
            // Corner k belongs to vertex k because only facets with all their corners projected
            // become items.
            const int v = item.facet->vertices[k];
            // The Gouraud and Phong calls get coordinates scaled by the surface's unit sizes,
            // whereas Polygon above takes the fractions.
            xs.push_back(item.corners[k][0] * ux);
            ys.push_back(item.corners[k][1] * uy);
            normals.push_back(vertex_normals[static_cast<std::size_t>(v)]);
            places.push_back(model.Vertex(v));
            colours.push_back(
                Lit_Colour(material, Light_Factor(normals.back(), places.back(), lighting)));
        }
        const int n = static_cast<int>(xs.size());
        if (shading == Model3D_Shading::Gouraud)
            surface.Gouraud_Polygon(xs.data(), ys.data(), n, colours.data());
        else
            surface.Phong_Polygon(xs.data(), ys.data(), n, normals.data(), places.data(), material,
                                  lighting);
    }
    result.facets_painted = static_cast<int>(items.size());
    return result;
}

}  // namespace winkit
