// The NIST StRD nonlinear regression problems of nist/: reading a problem file, and each
// problem's model with its analytic derivatives, evaluated in double precision.
#pragma once

#include <cmath>
#include <fstream>
#include <numbers>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace lsq_test {

struct Nist_Problem {
    std::string name;
    // One entry per parameter, in file order and counted from 0, so b1 of the file is element 0.
    std::vector<double> start1, start2, certified, certified_sd;
    double certified_rss = 0.0;
    std::vector<double> y, x1, x2;  // x2 only for Nelson
};

// Reads in two stages: parameter lines and the residual sum until the data heading, then number
// rows to the end. A file that cannot be opened gives a problem with empty vectors and a zero sum,
// not an error, so a caller should check the sizes.
inline Nist_Problem Read_Nist_Problem(const std::string& dir, const std::string& name) {
    Nist_Problem p;
    p.name = name;
    std::ifstream in(dir + "/" + name + ".dat");
    // Groups 2 to 5 are the two starting values, the certified value and its standard deviation.
    // Group 1, the parameter number, is not used: the order of the lines decides the index.
    const std::regex param(R"(^\s*b(\d+)\s*=\s*(\S+)\s+(\S+)\s+(\S+)\s+(\S+))");
    // The y right after the blanks matters: a line such as "Data: 1 Response" must not start the
    // data stage.
    const std::regex data_head(R"(^Data:\s+y\s)");
    std::string line;
    bool data = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::smatch mt;
        if (data) {
            std::istringstream s(line);
            double y = 0.0, a = 0.0, b = 0.0;
            // Blank lines and lines that do not begin with two numbers are skipped.
            if (!(s >> y >> a)) continue;
            p.y.push_back(y);
            p.x1.push_back(a);
            // x2 grows only on rows with a third number, so it stays empty for problems with a
            // single predictor.
            if (s >> b) p.x2.push_back(b);
        } else if (std::regex_search(line, data_head)) {
            data = true;
        } else if (std::regex_search(line, mt, param)) {
            p.start1.push_back(std::stod(mt[2]));
            p.start2.push_back(std::stod(mt[3]));
            p.certified.push_back(std::stod(mt[4]));
            p.certified_sd.push_back(std::stod(mt[5]));
        } else if (line.find("Residual Sum of Squares:") != std::string::npos) {
            p.certified_rss = std::stod(line.substr(line.find(':') + 1));
        }
    }
    return p;
}

// The model value f and its gradient g (size of b) at observation i.
inline void Nist_Model(const Nist_Problem& p, int i, const std::vector<double>& b, double& f,
                       std::vector<double>& g) {
    const double x = p.x1[static_cast<std::size_t>(i)];
    // The name picks the branch. A name that matches none leaves f and g as the caller passed
    // them.
    const std::string& n = p.name;
    const double pi = std::numbers::pi;
    if (n == "Misra1a" || n == "BoxBOD") {
        const double e = std::exp(-b[1] * x);
        f = b[0] * (1 - e);
        g = {1 - e, b[0] * x * e};
    } else if (n == "Chwirut1" || n == "Chwirut2") {
        const double d = b[1] + b[2] * x;
        f = std::exp(-b[0] * x) / d;
        g = {-x * f, -f / d, -x * f / d};
    } else if (n.rfind("Lanczos", 0) == 0) {
        f = 0;
        g.assign(6, 0.0);
        // Three amplitude and decay pairs, (b[0], b[1]), (b[2], b[3]) and (b[4], b[5]), with
        // amplitudes at even indices.
        for (int k = 0; k < 3; ++k) {
            const double e = std::exp(-b[2 * k + 1] * x);
            f += b[2 * k] * e;
            g[2 * k] = e;
            g[2 * k + 1] = -b[2 * k] * x * e;
        }
    } else if (n.rfind("Gauss", 0) == 0) {
        const double e = std::exp(-b[1] * x);
        // z and u are distances from the peak centres b[3] and b[6]; b[4] and b[7] are the widths.
        // A centre's derivative carries 2z / width^2, a width's 2z^2 / width^3.
        const double z = x - b[3], q = std::exp(-z * z / (b[4] * b[4]));
        const double u = x - b[6], r = std::exp(-u * u / (b[7] * b[7]));
        f = b[0] * e + b[2] * q + b[5] * r;
        g = {e,
             -b[0] * x * e,
             q,
             b[2] * q * 2 * z / (b[4] * b[4]),
             b[2] * q * 2 * z * z / (b[4] * b[4] * b[4]),
             r,
             b[5] * r * 2 * u / (b[7] * b[7]),
             b[5] * r * 2 * u * u / (b[7] * b[7] * b[7])};
    } else if (n == "DanWood") {
        const double pw = std::pow(x, b[1]);
        f = b[0] * pw;
        // The logarithm comes from differentiating the power by its exponent, and needs x > 0.
        g = {pw, b[0] * pw * std::log(x)};
    } else if (n == "Misra1b") {
        const double u = 1 + b[1] * x / 2;
        f = b[0] * (1 - 1 / (u * u));
        g = {1 - 1 / (u * u), b[0] * x / (u * u * u)};
    } else if (n == "Kirby2") {
        const double num = b[0] + b[1] * x + b[2] * x * x, den = 1 + b[3] * x + b[4] * x * x;
        f = num / den;
        // Numerator coefficients give x^k / den. For denominator coefficients the quotient rule
        // reduces to -f * x^k / den, which reuses f.
        g = {1 / den, x / den, x * x / den, -f * x / den, -f * x * x / den};
    } else if (n == "Hahn1" || n == "Thurber") {
        const double num = b[0] + b[1] * x + b[2] * x * x + b[3] * x * x * x;
        const double den = 1 + b[4] * x + b[5] * x * x + b[6] * x * x * x;
        f = num / den;
        g = {1 / den,      x / den,          x * x / den,         x * x * x / den,
             -f * x / den, -f * x * x / den, -f * x * x * x / den};
    } else if (n == "Nelson") {
        // This model describes log y, not y, so its values belong with those of Nist_Observed.
        const double x2 = p.x2[static_cast<std::size_t>(i)], e = std::exp(-b[2] * x2);
        f = b[0] - b[1] * x * e;
        g = {1, -x * e, b[1] * x * x2 * e};
    } else if (n == "MGH17") {
        const double e4 = std::exp(-x * b[3]), e5 = std::exp(-x * b[4]);
        f = b[0] + b[1] * e4 + b[2] * e5;
        g = {1, e4, e5, -b[1] * x * e4, -b[2] * x * e5};
    } else if (n == "Misra1c") {
        const double u = 1 + 2 * b[1] * x;
        f = b[0] * (1 - 1 / std::sqrt(u));
        g = {1 - 1 / std::sqrt(u), b[0] * x / (u * std::sqrt(u))};
    } else if (n == "Misra1d") {
        const double u = 1 + b[1] * x;
        f = b[0] * b[1] * x / u;
        g = {b[1] * x / u, b[0] * x / (u * u)};
    } else if (n == "Roszman1") {
        // s is the derivative of atan(t) / pi by t. The last two gradient entries multiply it by
        // dt/db[2] = 1 / d and dt/db[3] = b[2] / d^2, with the minus sign of the term in f.
        const double d = x - b[3], t = b[2] / d, s = 1 / (pi * (1 + t * t));
        f = b[0] - b[1] * x - std::atan(t) / pi;
        g = {1, -x, -s / d, -s * b[2] / (d * d)};
    } else if (n == "ENSO") {
        const double w = 2 * pi * x;
        const double c4 = std::cos(w / b[3]), s4 = std::sin(w / b[3]);
        const double c7 = std::cos(w / b[6]), s7 = std::sin(w / b[6]);
        f = b[0] + b[1] * std::cos(w / 12) + b[2] * std::sin(w / 12) + b[4] * c4 + b[5] * s4 +
            b[7] * c7 + b[8] * s7;
        // b[3] and b[6] are fitted periods, beside the fixed period 12. The derivative of w / b by
        // b is -w / b^2; that minus is absorbed in the brackets below, hence sine terms plus and
        // cosine terms minus.
        const double q4 = w / (b[3] * b[3]), q7 = w / (b[6] * b[6]);
        g = {1,
             std::cos(w / 12),
             std::sin(w / 12),
             (b[4] * s4 - b[5] * c4) * q4,
             c4,
             s4,
             (b[7] * s7 - b[8] * c7) * q7,
             c7,
             s7};
    } else if (n == "MGH09") {
        const double num = x * x + x * b[1], den = x * x + x * b[2] + b[3];
        f = b[0] * num / den;
        g = {num / den, b[0] * x / den, -f * x / den, -f / den};
    } else if (n == "Rat42") {
        const double e = std::exp(b[1] - b[2] * x);
        f = b[0] / (1 + e);
        g = {1 / (1 + e), -b[0] * e / ((1 + e) * (1 + e)), b[0] * x * e / ((1 + e) * (1 + e))};
    } else if (n == "MGH10") {
        const double e = std::exp(b[1] / (x + b[2]));
        f = b[0] * e;
        g = {e, f / (x + b[2]), -f * b[1] / ((x + b[2]) * (x + b[2]))};
    } else if (n == "Eckerle4") {
        const double z = (x - b[2]) / b[1];
        f = b[0] / b[1] * std::exp(-0.5 * z * z);
        // b[1] acts twice: the factor 1 / b[1] gives -f / b[1] and the exponent gives f * z^2 /
        // b[1]. The first entry divides by b[0], which must not be zero.
        g = {f / b[0], f * (z * z - 1) / b[1], f * z / b[1]};
    } else if (n == "Rat43") {
        const double e = std::exp(b[1] - b[2] * x), u = 1 + e;
        f = b[0] * std::pow(u, -1 / b[3]);
        // h is the shared chain-rule factor: the derivative by b[1] is -h, and by b[2] it is h * x
        // because b[2] enters with a minus sign.
        const double h = f / (b[3] * u) * e;
        g = {f / b[0], -h, h * x, f * std::log(u) / (b[3] * b[3])};
    } else if (n == "Bennett5") {
        // u has to stay positive, or the fractional power and the logarithm give NaN.
        const double u = b[1] + x;
        f = b[0] * std::pow(u, -1 / b[2]);
        g = {f / b[0], -f / (b[2] * u), f * std::log(u) / (b[2] * b[2])};
    }
}

// Observed value of observation i (Nelson fits the logarithm).
inline double Nist_Observed(const Nist_Problem& p, int i) {
    const double y = p.y[static_cast<std::size_t>(i)];
    return p.name == "Nelson" ? std::log(y) : y;
}

inline const std::vector<std::string>& Nist_Names() {
    // Each name must be spelled as Nist_Model tests it and as the .dat file is called. The list is
    // built on the first call and then shared.
    static const std::vector<std::string> names{
        "Misra1a", "Chwirut2", "Chwirut1", "Lanczos3", "Gauss1", "Gauss2",   "DanWood",
        "Misra1b", "Kirby2",   "Hahn1",    "Nelson",   "MGH17",  "Lanczos1", "Lanczos2",
        "Gauss3",  "Misra1c",  "Misra1d",  "Roszman1", "ENSO",   "MGH09",    "Thurber",
        "BoxBOD",  "Rat42",    "MGH10",    "Eckerle4", "Rat43",  "Bennett5"};
    return names;
}

// Log relative error of x against the certified c (digits that agree).
inline double LRE(double x, double c) {
    // c must not be zero. For x = 1.001 and c = 1 the error is 0.001 and the result about 3; an
    // error above 1 gives a negative result.
    const double e = std::abs(x - c) / std::abs(c);
    // 15 is the ceiling, close to what a double can hold, and also stands for exact agreement.
    return e == 0.0 ? 15.0 : std::min(15.0, -std::log10(e));
}

}  // namespace lsq_test
