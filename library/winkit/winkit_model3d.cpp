/*
 * Builds a scene as lists of vertices, facets and texts and writes it as a Wavefront OBJ file with
 * its MTL. One 4 by 4 matrix is applied when a solid or a text is added, so later transform calls
 * do not move what is already there. The matrix is all zeros until Begin or Reset_Transform makes
 * it the identity, so one of them must come first. Vertices given as arrays bypass the matrix.
 */
#include "winkit_model3d.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace winkit {

namespace {

using Matrix = std::array<std::array<double, 4>, 4>;

Matrix identity() {
    Matrix m{};
    for (int i = 0; i < 4; ++i) m[static_cast<std::size_t>(i)][static_cast<std::size_t>(i)] = 1.0;
    return m;
}

// The sums build on c's zeros. In the product, b acts on a point before a.
Matrix times(const Matrix& a, const Matrix& b) {
    Matrix c{};
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j)
            for (std::size_t k = 0; k < 4; ++k) c[i][j] += a[i][k] * b[k][j];
    return c;
}

std::string file_name_of(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

}  // namespace

void Model3D::Begin(int max_vertices, int max_facets, int max_materials) {
    max_vertices_ = max_vertices;
    max_facets_ = max_facets;
    vx_.clear();
    vy_.clear();
    vz_.clear();
    facets_.clear();
    texts_.clear();
    materials_.assign(static_cast<std::size_t>(std::max(max_materials, 1)), 0);
    material_ = 1;
    m_ = identity();
}

void Model3D::Set_Vertices(const float* x, const float* y, const float* z, int n) {
    // Drops the vertices of earlier solids too, while their facets keep the old numbers, so this
    // belongs before Revolve.
    vx_.assign(x, x + n);
    vy_.assign(y, y + n);
    vz_.assign(z, z + n);
}

void Model3D::Facet(const int* vertices, int count) {
    Model3D_Facet f;
    f.material = material_;
    f.vertices.assign(vertices, vertices + count);
    // The list 1 2 3 1 is stored as 1 2 3. The caller must pass numbers that exist in the vertex
    // list.
    if (f.vertices.size() > 1 && f.vertices.front() == f.vertices.back()) f.vertices.pop_back();
    facets_.push_back(std::move(f));
}

void Model3D::Define_Material(int material, int colour) {
    if (material < 1) return;
    // Defining material 5 when there are 2 adds 3 and 4 with colour 0.
    if (static_cast<std::size_t>(material) > materials_.size())
        materials_.resize(static_cast<std::size_t>(material), 0);
    materials_[static_cast<std::size_t>(material - 1)] = colour;
}

int Model3D::Material_Colour(int material) const {
    if (material < 1 || static_cast<std::size_t>(material) > materials_.size()) return 0;
    return materials_[static_cast<std::size_t>(material - 1)];
}

void Model3D::Reset_Transform() { m_ = identity(); }

void Model3D::Rotate(double degrees, int axis) {
    const double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    Matrix r = identity();
    // The two coordinates turned, in the right-handed sense about the axis.
    const std::size_t i = axis == 1 ? 1 : axis == 2 ? 2 : 0;
    // Any axis but 1 and 2 turns about z, where 90 degrees takes (1, 0, 0) to (0, 1, 0).
    const std::size_t j = axis == 1 ? 2 : axis == 2 ? 0 : 1;
    r[i][i] = c;
    r[i][j] = -s;
    r[j][i] = s;
    r[j][j] = c;
    m_ = times(m_, r);
}

void Model3D::Scale(double sx, double sy, double sz) {
    Matrix s = identity();
    s[0][0] = sx;
    s[1][1] = sy;
    s[2][2] = sz;
    m_ = times(m_, s);
}

void Model3D::Translate(double tx, double ty, double tz) {
    Matrix t = identity();
    t[0][3] = tx;
    t[1][3] = ty;
    t[2][3] = tz;
    // The new matrix goes on the right and so acts first: after Scale(2, 2, 2), Translate(1, 0, 0)
    // puts the object's origin at x = 2, not 1.
    m_ = times(m_, t);
}

std::array<double, 3> Model3D::apply(const std::array<double, 3>& p) const {
    std::array<double, 3> q{};
    for (std::size_t i = 0; i < 3; ++i)
        q[i] = m_[i][0] * p[0] + m_[i][1] * p[1] + m_[i][2] * p[2] + m_[i][3];
    return q;
}

std::array<double, 3> Model3D::apply_direction(const std::array<double, 3>& d) const {
    std::array<double, 3> q{};
    // The translation column is left out, since a direction has no place. One scaled to nothing
    // stays zero and is not divided by its length.
    for (std::size_t i = 0; i < 3; ++i) q[i] = m_[i][0] * d[0] + m_[i][1] * d[1] + m_[i][2] * d[2];
    const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
    if (n > 0)
        for (double& v : q) v /= n;
    return q;
}

std::array<double, 3> Model3D::Vertex(int number) const {
    const auto k = static_cast<std::size_t>(number - 1);
    return {vx_[k], vy_[k], vz_[k]};
}

void Model3D::Revolve(const std::vector<std::array<double, 2>>& profile, int segments) {
    if (profile.size() < 2 || segments < 3) return;
    // A point on the axis is one vertex for every segment: the solid closes there with
    // triangles instead of facets of no area.
    const std::size_t np = profile.size();
    // Vertex numbers by segment and profile point. The profile (0, 0), (1, 0), (1, 2) with 4
    // segments adds 1 + 4 + 4 = 9 vertices, 4 triangles and 4 quadrilaterals.
    std::vector<std::vector<int>> number(static_cast<std::size_t>(segments), std::vector<int>(np));
    for (std::size_t k = 0; k < np; ++k) {
        const auto& p = profile[k];
        for (int s = 0; s < segments; ++s) {
            if (p[0] == 0.0 && s > 0) {
                number[static_cast<std::size_t>(s)][k] = number[0][k];
                continue;
            }
            const double phi = 2.0 * M_PI * s / segments;
            const auto q = apply({p[0] * std::cos(phi), p[1], p[0] * std::sin(phi)});
            vx_.push_back(q[0]);
            vy_.push_back(q[1]);
            vz_.push_back(q[2]);
            number[static_cast<std::size_t>(s)][k] = Vertex_Count();
        }
    }
    for (int s = 0; s < segments; ++s) {
        const auto& a = number[static_cast<std::size_t>(s)];
        const auto& b = number[static_cast<std::size_t>((s + 1) % segments)];
        for (std::size_t k = 0; k + 1 < np; ++k) {
            std::vector<int> v;
            // Numbers equal to the last or first one kept are skipped: at an axis point 1, the
            // corners 1 2 3 1 become the triangle 1 2 3. Two neighbouring axis points leave two
            // corners and no facet.
            for (int n : {a[k], a[k + 1], b[k + 1], b[k]})
                if (v.empty() || (v.back() != n && v.front() != n)) v.push_back(n);
            if (v.size() >= 3) Facet(v.data(), static_cast<int>(v.size()));
        }
    }
}

void Model3D::Set_Text_Font(int family, int justification) {
    font_ = family;
    justification_ = justification;
}

void Model3D::Text(const std::string& text) {
    Model3D_Text t;
    t.text = text;
    t.at = apply({0, 0, 0});
    t.direction = apply_direction({1, 0, 0});
    t.font = font_;
    t.justification = justification_;
    // The length of each matrix column is how far one unit along that object axis reaches: after
    // Scale(2, 3, 1) the size is 2, 3, 1.
    t.size = {std::sqrt(m_[0][0] * m_[0][0] + m_[1][0] * m_[1][0] + m_[2][0] * m_[2][0]),
              std::sqrt(m_[0][1] * m_[0][1] + m_[1][1] * m_[1][1] + m_[2][1] * m_[2][1]),
              std::sqrt(m_[0][2] * m_[0][2] + m_[1][2] * m_[1][2] + m_[2][2] * m_[2][2])};
    texts_.push_back(std::move(t));
}

bool Model3D::Save_OBJ(const std::string& path, std::string& error) const {
    namespace fs = std::filesystem;
    const fs::path obj(path);
    fs::path mtl = obj;
    mtl.replace_extension(".mtl");
    const fs::path obj_tmp = obj.string() + ".part", mtl_tmp = mtl.string() + ".part";
    auto fail = [&](const fs::path& p) {
        std::error_code ec;
        fs::remove(obj_tmp, ec);
        fs::remove(mtl_tmp, ec);
        error = "Cannot write the file " + p.string();
        return false;
    };
    {
        std::ofstream m(mtl_tmp);
        if (!m) return fail(mtl);
        for (std::size_t k = 0; k < materials_.size(); ++k) {
            // Red is the lowest byte: colour 255 is written as Kd 1.0000 0.0000 0.0000.
            const int c = materials_[k];
            char line[160];
            std::snprintf(line, sizeof line, "newmtl material%zu\nKd %.4f %.4f %.4f\nKa 0 0 0\nd 1\n\n",
                          k + 1, (c & 255) / 255.0, ((c >> 8) & 255) / 255.0,
                          ((c >> 16) & 255) / 255.0);
            m << line;
        }
        // A write that failed earlier shows here as well, since the stream keeps its error state.
        if (!m.flush()) return fail(mtl);
    }
    {
        std::ofstream o(obj_tmp);
        if (!o) return fail(obj);
        o << "# 3-D model: " << Vertex_Count() << " vertices, " << Facet_Count() << " facets\n";
        o << "mtllib " << file_name_of(mtl.string()) << "\n";
        char line[160];
        for (std::size_t k = 0; k < vx_.size(); ++k) {
            std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", vx_[k], vy_[k], vz_[k]);
            o << line;
        }
        // 0 differs from any material numbered from 1, so the first facet gets a usemtl line;
        // later ones get it only on a change.
        int current = 0;
        for (const Model3D_Facet& f : facets_) {
            if (f.material != current) {
                current = f.material;
                o << "usemtl material" << current << "\n";
            }
            o << "f";
            for (int v : f.vertices) o << ' ' << v;
            o << "\n";
        }
        // The texts stay with the model as notes: OBJ holds no lettering.
        for (const Model3D_Text& t : texts_) {
            std::snprintf(line, sizeof line, "# text at %.4f %.4f %.4f: ", t.at[0], t.at[1], t.at[2]);
            o << line << t.text << "\n";
        }
        if (!o.flush()) return fail(obj);
    }
    std::error_code ec;
    // The .mtl gets its final name first, so a new .obj finds the materials it names.
    fs::rename(mtl_tmp, mtl, ec);
    if (ec) return fail(mtl);
    fs::rename(obj_tmp, obj, ec);
    if (ec) {
        fs::remove(mtl, ec);
        return fail(obj);
    }
    return true;
}

}  // namespace winkit
