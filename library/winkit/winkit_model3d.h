#pragma once
// The kit's 3-D model: a vertex list, facets of numbered materials, solids of revolution and
// texts placed through a model transformation, as a program builds a scene for a 3-D window.
// The model is kept as plain geometry, so that it can be drawn (a projected picture) and saved
// as a Wavefront OBJ file with its MTL materials, which common 3-D viewers read.
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `W3dVertices`: `Model3D::Set_Vertices`; `W3dFacet`: `Model3D::Facet`
// - `W3dMaterialN`: `Model3D::Use_Material`; `W3dMaterial`: `Model3D::Define_Material`
// - `W3dRevolve`: `Model3D::Revolve`; `W3dSave`: `Model3D::Save_OBJ`
// - the model transformation: `Reset_Transform`, `Rotate`, `Scale`, `Translate`; each acts on
//   the object before the calls made earlier since the reset: after a reset, a rotation R, a
//   scaling S and a translation T a point p lands at R(S(p + T)).

#include <array>
#include <string>
#include <vector>

namespace winkit {

struct Model3D_Facet {
    std::vector<int> vertices;  // 1-based numbers into the vertex list
    int material = 1;
};

struct Model3D_Text {
    std::string text;
    std::array<double, 3> at{};         // the reference point after the transformation
    std::array<double, 3> direction{};  // along which the letters run (unit)
    int font = 101, justification = 0;
    std::array<double, 3> size{};  // character width, height, thickness before the transform
};

class Model3D {
  public:
    // A new model with room for the given counts (the counts the kit reports as its maxima).
    void Begin(int max_vertices, int max_facets, int max_materials);
    // The vertex list (replaces the earlier one), n values in each array.
    void Set_Vertices(const float* x, const float* y, const float* z, int n);
    void Set_Colour(int colour) { colour_ = colour; }
    int Colour() const { return colour_; }
    void Use_Material(int material) { material_ = material; }
    // A facet of `count` vertex numbers of the list; a last number equal to the first closes
    // the outline and is not kept twice.
    void Facet(const int* vertices, int count);
    void Define_Material(int material, int colour);

    void Reset_Transform();
    // Degrees about axis 1 (x), 2 (y) or 3 (z).
    void Rotate(double degrees, int axis);
    void Scale(double sx, double sy, double sz);
    void Translate(double tx, double ty, double tz);

    // A solid turned about the y axis of the object from a profile of (radius, height) points,
    // with the given number of segments, added in the present material through the transform.
    void Revolve(const std::vector<std::array<double, 2>>& profile, int segments);
    // A text along +x of the object, its reference point at the origin, moved by
    // -0.5 justification of its width along its direction.
    void Set_Text_Font(int family, int justification);
    void Text(const std::string& text);

    // The counts of the model: the vertex list and the solids' vertices, and all facets.
    int Vertex_Count() const { return static_cast<int>(vx_.size()); }
    int Facet_Count() const { return static_cast<int>(facets_.size()); }
    int Max_Vertices() const { return max_vertices_; }
    int Max_Facets() const { return max_facets_; }
    const std::vector<Model3D_Facet>& Facets() const { return facets_; }
    const std::vector<Model3D_Text>& Texts() const { return texts_; }
    std::array<double, 3> Vertex(int number) const;  // 1-based
    int Material_Colour(int material) const;

    // Writes name.obj and name.mtl beside it (the .mtl named after the .obj); false with the
    // reason in `error` when a file cannot be written, and nothing half-written is left.
    bool Save_OBJ(const std::string& path, std::string& error) const;

  private:
    std::array<double, 3> apply(const std::array<double, 3>& p) const;
    std::array<double, 3> apply_direction(const std::array<double, 3>& d) const;

    int max_vertices_ = 0, max_facets_ = 0;
    std::vector<double> vx_, vy_, vz_;
    std::vector<Model3D_Facet> facets_;
    std::vector<int> materials_;  // colour of material k at k - 1
    std::vector<Model3D_Text> texts_;
    int colour_ = 0, material_ = 1, font_ = 101, justification_ = 0;
    std::array<std::array<double, 4>, 4> m_{};  // the model transformation
};

}  // namespace winkit
