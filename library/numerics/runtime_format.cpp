#include "numerics/runtime_format.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "numerics/fixed_text.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <emmintrin.h>
#endif

namespace quarnel::runtime {

namespace {

using detail::Elem;
using detail::In_Item;
using detail::Out_Item;

constexpr int Max_Number = 1000000;             // largest count, width or column in a format
constexpr int Max_Depth = 32;                   // deepest nesting of groups
constexpr long long Max_Record = 1LL << 24;     // furthest column of a record
constexpr long long Max_Free_Steps = 10000000;  // unrolled size of a group without data
constexpr std::size_t Max_Cached_Formats = 256;

int fail(int status, std::string message) {
    IO_Message = std::move(message);
    return status;
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// ---------------------------------------------------------------------------------------------
// Parsed formats

enum class Op : std::uint8_t {
    I,
    F,
    E,
    D,
    ES,
    EN,
    G,
    A,
    L,  // data edit descriptors
    X,
    T,
    TL,
    TR,
    Slash,
    Colon,
    Literal,
    P,
    S,
    SP,
    SS,
    BN,
    BZ,
    Open,
    Close
};

bool is_data(Op op) {
    return op <= Op::L;
}

const char* op_name(Op op) {
    static const char* const names[] = {"I", "F", "E", "D", "ES", "EN", "G", "A", "L"};
    return is_data(op) ? names[static_cast<int>(op)] : "?";
}

struct Node {
    Op op;
    int count = 1;  // repeat (data, group, slash); columns (X, T, TL, TR); k (P)
    int w = -1;     // -1: absent
    int d = -1;
    int e = -1;
    int link = 0;  // group: index of the matching parenthesis; literal: offset in `texts`
    int len = 0;   // literal length
};

// A step of a plain list (a format of I, F and E fields, column skips, record ends, literal texts
// and colons only) with its groups unrolled: most listing formats are such lists, and a value
// written through one needs neither the walker's group stack nor its mode checks.
struct Plain_Step {
    Op op;
    int w = 0, d = -1, e = -1;
    int n = 0;     // columns of X, records of '/', length of a literal
    int link = 0;  // literal: offset in `texts`
};

struct Parsed_Format {
    std::vector<Node> nodes;
    std::string texts;
    int revert = 0;  // where reversion resumes: the last top-level group, else the start
    bool revert_has_data = false;
    int status = 0;
    std::string message;
    // The plain-list form of the format, where it has one (`plain_usable`).
    bool plain_usable = false;
    std::vector<Plain_Step> plain;
    int plain_revert = 0;
    // Where the whole plain list is one row of F fields and column skips that the format
    // repeats, the fields' columns in the row (`row_width`: the end of the last one).
    struct Row_Field {
        int at, w, d;
    };
    std::vector<Row_Field> row;
    int row_width = 0;
};

class Format_Parser {
  public:
    Format_Parser(std::string_view text, Parsed_Format& f) : s_(text), f_(f) {}

    void run() {
        skip();
        if (at_end() || s_[i_] != '(') {
            error("a format must begin with '('");
            return;
        }
        ++i_;
        long long cost = 0;
        bool has_data = false;
        if (!list(1, cost, has_data)) return;
        skip();
        if (!at_end()) {
            error("text after the closing parenthesis");
            return;
        }
        f_.revert = last_top_group_ >= 0 ? last_top_group_ : 0;
        f_.revert_has_data = std::any_of(f_.nodes.begin() + f_.revert, f_.nodes.end(),
                                         [](const Node& n) { return is_data(n.op); });
    }

  private:
    bool error(const char* what) {
        f_.status = IO_Error_Format;
        f_.message = "Format error: ";
        f_.message += what;
        f_.message += " at position " + std::to_string(std::min(i_, s_.size()) + 1) + " of \"";
        f_.message += s_;
        f_.message += '"';
        return false;
    }
    void skip() {
        while (i_ < s_.size() && is_blank(s_[i_])) ++i_;
    }
    bool at_end() const { return i_ >= s_.size(); }
    char peek() {
        skip();
        return at_end() ? '\0' : upper(s_[i_]);
    }
    // An unsigned number at the current position; its digits may not be split by blanks.
    bool number(int& v) {
        if (at_end() || !is_digit(s_[i_])) return error("number expected");
        long long n = 0;
        while (i_ < s_.size() && is_digit(s_[i_])) {
            n = n * 10 + (s_[i_++] - '0');
            if (n > Max_Number) return error("number too large");
        }
        v = static_cast<int>(n);
        return true;
    }
    void push(Node n) { f_.nodes.push_back(n); }

    bool list(int depth, long long& cost, bool& has_data) {
        for (;;) {
            const char c = peek();
            if (c == '\0') return error("missing ')'");
            if (c == ')') {
                ++i_;
                return true;
            }
            if (c == ',') {
                ++i_;
                continue;
            }
            if (!item(depth, cost, has_data)) return false;
        }
    }

    bool item(int depth, long long& cost, bool& has_data) {
        int sign = 0;
        char c = peek();
        if (c == '+' || c == '-') {
            sign = c == '-' ? -1 : 1;
            ++i_;
            skip();
        }
        int num = -1;
        if (sign != 0 || (!at_end() && is_digit(s_[i_]))) {
            if (!number(num)) return false;
        }
        c = peek();
        if (sign != 0 && c != 'P') return error("a signed number must be a scale factor kP");
        if (num == 0 && c != 'P' && c != 'X') return error("zero repeat count");
        const int repeat = num < 0 ? 1 : num;
        cost = std::min(cost + repeat, Max_Free_Steps + 1);
        switch (c) {
            case 'P':
                if (num < 0) return error("P needs a scale factor");
                ++i_;
                push({.op = Op::P, .count = sign < 0 ? -num : num});
                return true;
            case 'X':
                ++i_;
                push({.op = Op::X, .count = repeat});
                return true;
            case 'H':
                if (num < 0) return error("H needs a character count");
                ++i_;
                return text(std::string(s_.substr(i_, num)), static_cast<std::size_t>(num));
            case '/':
                ++i_;
                push({.op = Op::Slash, .count = repeat});
                return true;
            case ':':
                if (num >= 0) return error("':' takes no repeat count");
                ++i_;
                push({.op = Op::Colon});
                return true;
            case '\'':
            case '"':
                if (num >= 0) return error("a quoted literal takes no repeat count");
                return quoted(s_[i_], cost);
            case '(':
                return group(depth, repeat, cost, has_data);
            case 'T':
                if (num >= 0) return error("T, TL and TR take no repeat count");
                return tab();
            case 'S':
            case 'B':
                if (num >= 0) return error("S, SP, SS, BN and BZ take no repeat count");
                return mode(c);
            case 'I':
            case 'F':
            case 'E':
            case 'D':
            case 'G':
            case 'A':
            case 'L':
                has_data = true;
                return data(c, repeat);
            default:
                return error("unknown edit descriptor");
        }
    }

    bool text(std::string t, std::size_t need) {
        if (t.size() < need) return error("Hollerith text runs past the end");
        i_ += need;
        push({.op = Op::Literal,
              .link = static_cast<int>(f_.texts.size()),
              .len = static_cast<int>(t.size())});
        f_.texts += t;
        return true;
    }

    bool quoted(char quote, long long& cost) {
        ++i_;
        std::string t;
        for (;;) {
            if (at_end()) return error("unterminated quoted literal");
            const char c = s_[i_++];
            if (c == quote) {
                if (i_ < s_.size() && s_[i_] == quote) {
                    t += quote;
                    ++i_;
                    continue;
                }
                break;
            }
            t += c;
        }
        cost = std::min(cost + static_cast<long long>(t.size()), Max_Free_Steps + 1);
        return text(std::move(t), 0);
    }

    bool group(int depth, int repeat, long long& cost, bool& has_data) {
        if (depth >= Max_Depth) return error("groups nested too deep");
        ++i_;
        const int open = static_cast<int>(f_.nodes.size());
        push({.op = Op::Open, .count = repeat});
        if (depth == 1) last_top_group_ = open;
        long long inner = 0;
        bool inner_data = false;
        if (!list(depth + 1, inner, inner_data)) return false;
        const int close = static_cast<int>(f_.nodes.size());
        push({.op = Op::Close, .link = open});
        f_.nodes[open].link = close;
        const long long steps = std::min(repeat * (inner + 1), Max_Free_Steps + 1);
        if (!inner_data && steps > Max_Free_Steps)
            return error("repeat counts too large for a group without data descriptors");
        cost = std::min(cost + steps, Max_Free_Steps + 1);
        has_data = has_data || inner_data;
        return true;
    }

    bool tab() {
        ++i_;
        Op op = Op::T;
        if (!at_end() && upper(s_[i_]) == 'L') op = Op::TL;
        if (!at_end() && upper(s_[i_]) == 'R') op = Op::TR;
        if (op != Op::T) ++i_;
        skip();
        int n = 0;
        if (!number(n)) return false;
        if (op == Op::T && n < 1) return error("T needs a column of 1 or more");
        push({.op = op, .count = n});
        return true;
    }

    bool mode(char c) {
        ++i_;
        const char next = at_end() ? '\0' : upper(s_[i_]);
        Op op;
        if (c == 'S') {
            op = next == 'P' ? Op::SP : next == 'S' ? Op::SS : Op::S;
        } else {
            if (next != 'N' && next != 'Z') return error("BN or BZ expected");
            op = next == 'N' ? Op::BN : Op::BZ;
        }
        if (op != Op::S) ++i_;
        push({.op = op});
        return true;
    }

    bool data(char letter, int repeat) {
        ++i_;
        Op op = Op::I;
        switch (letter) {
            case 'I':
                op = Op::I;
                break;
            case 'F':
                op = Op::F;
                break;
            case 'D':
                op = Op::D;
                break;
            case 'G':
                op = Op::G;
                break;
            case 'A':
                op = Op::A;
                break;
            case 'L':
                op = Op::L;
                break;
            default: {
                const char next = at_end() ? '\0' : upper(s_[i_]);
                op = next == 'S' ? Op::ES : next == 'N' ? Op::EN : Op::E;
                if (op != Op::E) ++i_;
            }
        }
        Node n{.op = op, .count = repeat};
        if (is_digit(peek()) && !number(n.w)) return false;
        if (peek() == '.') {
            ++i_;
            skip();
            if (!number(n.d)) return false;
        }
        const bool takes_e = op == Op::E || op == Op::ES || op == Op::EN || op == Op::G;
        if (takes_e && n.d >= 0 && peek() == 'E') {
            const std::size_t at = i_++;
            if (is_digit(peek())) {
                if (!number(n.e)) return false;
                if (n.e == 0) return error("exponent width must be 1 or more");
            } else {
                i_ = at;  // an E descriptor follows without a comma
            }
        }
        return check(n);
    }

    bool check(const Node& n) {
        switch (n.op) {
            case Op::I:
                if (n.w < 0) return error("I needs a width");
                if (n.w > 0 && n.d > n.w) return error("I minimum digits exceed the width");
                break;
            case Op::F:
            case Op::E:
            case Op::D:
            case Op::ES:
            case Op::EN:
                if (n.w < 0 || n.d < 0) return error("F, E, D, ES and EN need a width and digits");
                break;
            case Op::G:
                if (n.w < 0) return error("G needs a width");
                if (n.w == 0) return error("G0 is not supported");
                break;
            case Op::A:
                if (n.d >= 0) return error("A takes no digits");
                break;
            case Op::L:
                if (n.w < 1) return error("L needs a width of 1 or more");
                if (n.d >= 0) return error("L takes no digits");
                break;
            default:
                break;
        }
        push(n);
        return true;
    }

    std::string_view s_;
    std::size_t i_ = 0;
    Parsed_Format& f_;
    int last_top_group_ = -1;
};

constexpr std::size_t Max_Plain_Steps = 4096;

// Appends the steps of nodes [from, to) with their groups unrolled; false where a node has no
// plain form (scale factors, sign modes, tabs, minimal widths, descriptors other than I, F, E)
// or the unrolled list grows beyond Max_Plain_Steps. `visits` bounds the nodes looked at, so
// large repeats of groups that add no step give up early too.
bool unroll_plain(Parsed_Format& f, int from, int to, long long& visits) {
    for (int i = from; i < to; ++i) {
        if (++visits > 4 * static_cast<long long>(Max_Plain_Steps)) return false;
        const Node& n = f.nodes[static_cast<std::size_t>(i)];
        switch (n.op) {
            case Op::I:
            case Op::F:
            case Op::E:
                if (n.w <= 0) return false;
                if (f.plain.size() + static_cast<std::size_t>(n.count) > Max_Plain_Steps)
                    return false;
                f.plain.insert(f.plain.end(), static_cast<std::size_t>(n.count),
                               {.op = n.op, .w = n.w, .d = n.d, .e = n.e});
                break;
            case Op::X:
            case Op::Slash:
                f.plain.push_back({.op = n.op, .n = n.count});
                break;
            case Op::Literal:
                f.plain.push_back({.op = n.op, .n = n.len, .link = n.link});
                break;
            case Op::Colon:
                f.plain.push_back({.op = n.op});
                break;
            case Op::Open:
                // The last top-level group starts the reversion, its repeat count included.
                if (i == f.revert) f.plain_revert = static_cast<int>(f.plain.size());
                for (int r = 0; r < n.count; ++r)
                    if (++visits > 4 * static_cast<long long>(Max_Plain_Steps) ||
                        !unroll_plain(f, i + 1, n.link, visits))
                        return false;
                i = n.link;
                break;
            default:
                return false;
        }
        if (f.plain.size() > Max_Plain_Steps) return false;
    }
    return true;
}

void plan_plain(Parsed_Format& f) {
    if (f.status != 0) return;
    long long visits = 0;
    f.plain_usable = unroll_plain(f, 0, static_cast<int>(f.nodes.size()), visits);
    if (!f.plain_usable) {
        f.plain.clear();
        f.plain.shrink_to_fit();
        f.plain_revert = 0;
        return;
    }
    // Rows of plain-list values are written by the shorter road only for fields whose digits
    // all fit an unsigned 32-bit integer and which always hold the decimal point and a sign.
    if (f.plain_revert != 0 || !f.revert_has_data) return;
    int at = 0;
    for (const Plain_Step& s : f.plain) {
        if (s.op == Op::X) {
            at += s.n;
        } else if (s.op == Op::F && s.d >= 0 && s.d <= 9 && s.w >= s.d + 2 && s.w >= 3 &&
                   s.w <= 64) {
            f.row.push_back({at, s.w, s.d});
            at += s.w;
        } else {
            f.row.clear();
            return;
        }
        if (at > 65536) {
            f.row.clear();
            return;
        }
    }
    if (!f.row.empty()) f.row_width = f.row.back().at + f.row.back().w;
}

struct Text_Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct Format_Cache {
    std::unordered_map<std::string, std::unique_ptr<Parsed_Format>, Text_Hash, std::equal_to<>> map;
    const Parsed_Format* last = nullptr;
    std::string last_text;
};

thread_local Format_Cache format_cache;

const Parsed_Format& parsed(std::string_view text) {
    Format_Cache& c = format_cache;
    if (c.last != nullptr && text == c.last_text) return *c.last;
    auto it = c.map.find(text);
    if (it == c.map.end()) {
        if (c.map.size() >= Max_Cached_Formats) {
            c.last = nullptr;
            c.map.clear();
        }
        auto f = std::make_unique<Parsed_Format>();
        Format_Parser(text, *f).run();
        plan_plain(*f);
        it = c.map.emplace(std::string(text), std::move(f)).first;
    }
    c.last = it->second.get();
    c.last_text.assign(text);
    return *c.last;
}

// ---------------------------------------------------------------------------------------------
// Walking a format

struct Modes {
    int scale = 0;
    bool plus = false;
    bool blank_zero = false;
};

// Steps through the format, carrying out control descriptors on the record handler H, up to the
// next data descriptor. H provides pos(), move_to(column), new_record() and literal(text).
class Format_Walker {
  public:
    explicit Format_Walker(const Parsed_Format& f) : f_(f) {}

    // The next data descriptor, or nullptr: at the end when no item is left (status 0), or on
    // failure (status set).
    template <class H>
    const Node* next(H& h, bool have_item, int& status) {
        const std::vector<Node>& nodes = f_.nodes;
        for (;;) {
            if (pc_ == static_cast<int>(nodes.size())) {
                if (!have_item) return nullptr;
                if (!f_.revert_has_data) {
                    status = fail(IO_Error_Format,
                                  "Format error: items remain but the format has no data edit "
                                  "descriptor to revert to");
                    return nullptr;
                }
                if ((status = h.new_record()) != 0) return nullptr;
                pc_ = f_.revert;
                depth_ = 0;
                continue;
            }
            const Node& n = nodes[pc_];
            if (is_data(n.op)) {
                if (!have_item) return nullptr;
                if (rep_left_ == 0) rep_left_ = n.count;
                if (--rep_left_ == 0) ++pc_;
                return &n;
            }
            if ((status = control(h, n, have_item)) != 0) return nullptr;
            if (stopped_) return nullptr;
        }
    }

    Modes modes;

  private:
    template <class H>
    int control(H& h, const Node& n, bool have_item) {
        int status = 0;
        switch (n.op) {
            case Op::Open:
                stack_[depth_++] = {pc_, n.count};
                break;
            case Op::Close:
                if (--stack_[depth_ - 1].left > 0) {
                    pc_ = stack_[depth_ - 1].open + 1;
                    return 0;
                }
                --depth_;
                break;
            case Op::Colon:
                stopped_ = !have_item;
                break;
            case Op::Slash:
                for (int r = 0; r < n.count && status == 0; ++r) status = h.new_record();
                break;
            case Op::Literal:
                status = h.literal(std::string_view(f_.texts).substr(n.link, n.len));
                break;
            case Op::X:
            case Op::TR:
                status = h.move_to(h.pos() + n.count);
                break;
            case Op::TL:
                status = h.move_to(std::max(0LL, h.pos() - n.count));
                break;
            case Op::T:
                status = h.move_to(n.count - 1);
                break;
            case Op::P:
                modes.scale = n.count;
                break;
            case Op::S:
            case Op::SS:
                modes.plus = false;
                break;
            case Op::SP:
                modes.plus = true;
                break;
            case Op::BN:
                modes.blank_zero = false;
                break;
            case Op::BZ:
                modes.blank_zero = true;
                break;
            default:
                break;
        }
        ++pc_;
        return status;
    }

    struct Frame {
        int open;
        int left;
    };
    const Parsed_Format& f_;
    int pc_ = 0;
    int rep_left_ = 0;
    std::array<Frame, Max_Depth> stack_{};
    int depth_ = 0;
    bool stopped_ = false;
};

int too_long() {
    return fail(IO_Error_Position,
                "Record position beyond " + std::to_string(Max_Record) + " columns");
}

// ---------------------------------------------------------------------------------------------
// Output records

// The text grows in `out` beyond its written end `end_`, by doubling, so that a field costs no
// resize of its own; the destructor cuts `out` to what was written.
class Writer {
  public:
    explicit Writer(std::string& out) : out_(out) { out_.clear(); }
    ~Writer() { out_.resize(end_); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    long long pos() const { return pos_; }
    // The character in the column before the current one: '\0' at the start of a record, a
    // blank where nothing was written.
    char before() const {
        if (pos_ == 0) return '\0';
        const std::size_t at = start_ + static_cast<std::size_t>(pos_) - 1;
        return at < end_ ? out_[at] : ' ';
    }
    int move_to(long long column) {
        if (column > Max_Record) return too_long();
        pos_ = column;
        return 0;
    }
    int new_record() {
        room(end_ + 1);
        out_[end_++] = '\n';
        start_ = end_;
        pos_ = 0;
        return 0;
    }
    int literal(std::string_view t) {
        char* p = field(t.size());
        if (p == nullptr) return too_long();
        std::copy(t.begin(), t.end(), p);
        return 0;
    }
    // The n columns at the current position (blank where nothing was written), or nullptr
    // beyond the record limit. The caller fills all of them.
    char* field(std::size_t n) {
        if (pos_ + static_cast<long long>(n) > Max_Record) return nullptr;
        const std::size_t at = start_ + static_cast<std::size_t>(pos_);
        if (at + n > end_) {
            room(at + n);
            if (at > end_) std::fill(out_.data() + end_, out_.data() + at, ' ');
            end_ = at + n;
        }
        pos_ += static_cast<long long>(n);
        return out_.data() + at;
    }
    // The same for the fields of plain lists, the usual case (the text extended within the
    // room it has) kept short enough to be written in place.
    char* next_field(std::size_t n) {
        const std::size_t at = start_ + static_cast<std::size_t>(pos_);
        if (at >= end_ && at + n <= out_.size() && pos_ + static_cast<long long>(n) <= Max_Record) {
            for (char* gap = out_.data() + end_; gap < out_.data() + at; ++gap) *gap = ' ';
            end_ = at + n;
            pos_ += static_cast<long long>(n);
            return out_.data() + at;
        }
        return field(n);
    }

  private:
    void room(std::size_t size) {
        if (size > out_.size()) out_.resize(std::max<std::size_t>(size, 2 * out_.size() + 64));
    }
    std::string& out_;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
    long long pos_ = 0;
};

// Character buffer for digit strings: small ones on the stack, large ones in a reused string.
class Scratch {
  public:
    char* get(std::size_t n) {
        if (n <= sizeof(small_)) return small_;
        thread_local std::string big;
        if (big.size() < n) big.resize(n);
        return big.data();
    }

  private:
    char small_[400];
};

int star_fill(Writer& wr, std::size_t w) {
    char* p = wr.field(w);
    if (p == nullptr) return too_long();
    std::fill(p, p + w, '*');
    return 0;
}

// Rounds the digit string p[0, n) (no leading zeros, p[-1] writable) by dropping its last
// `drop` digits, ties to even; `sticky` tells that nonzero digits follow the string. Returns
// the kept digits without leading zeros.
std::string_view round_digits(char* p, std::size_t n, std::size_t drop, bool sticky) {
    if (drop > n) return {};
    const std::size_t keep = n - drop;
    const int first = drop > 0 ? p[keep] - '0' : 0;
    bool rest = sticky;
    for (std::size_t i = keep + 1; i < n && !rest; ++i) rest = p[i] != '0';
    const bool odd = keep > 0 && (p[keep - 1] - '0') % 2 == 1;
    const bool up = drop > 0 && (first > 5 || (first == 5 && (rest || odd)));
    if (!up) return {p, keep};
    std::size_t i = keep;
    while (i > 0 && p[i - 1] == '9') p[--i] = '0';
    if (i > 0) {
        ++p[i - 1];
        return {p, keep};
    }
    p[-1] = '1';
    return {p - 1, keep + 1};
}

// Powers of ten, each exact in double precision.
constexpr double Powers_Of_Ten[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The digits D of a >= 0 rounded to q decimals (q may be negative), a = D * 10^-q, without
// leading zeros (empty for zero).
std::string_view fixed_digits(double a, int q, Scratch& sc) {
    // A single-precision value (24 significant bits) times 10^q for q <= 12 (5^12 has 28 bits)
    // is exact in double precision, so rounding the product to an integer, ties to even as the
    // current rounding mode does, gives the digits the exact decimal expansion rounds to.
    if (q >= 0 && q <= 12 && static_cast<double>(static_cast<float>(a)) == a) {
        const double scaled = a * Powers_Of_Ten[q];
        if (scaled < 9.0e15) {
            const auto m = static_cast<unsigned long long>(std::nearbyint(scaled));
            if (m == 0) return {};
            char* b = sc.get(24);
            char* e = std::to_chars(b, b + 24, m).ptr;
            return {b, static_cast<std::size_t>(e - b)};
        }
    }
    if (q >= 0) {
        const std::size_t cap = 340 + static_cast<std::size_t>(q);
        char* b = sc.get(cap);
        char* e = std::to_chars(b, b + cap, a, std::chars_format::fixed, q).ptr;
        char* dot = std::find(b, e, '.');
        if (dot != e) e = std::copy(dot + 1, e, dot);
        char* p = b;
        while (p < e && *p == '0') ++p;
        return {p, static_cast<std::size_t>(e - p)};
    }
    double ip = 0;
    const double frac = std::modf(a, &ip);
    char* b = sc.get(340);
    char* e = std::to_chars(b + 1, b + 340, ip, std::chars_format::fixed, 0).ptr;
    char* p = b + 1;
    while (p < e && *p == '0') ++p;
    return round_digits(p, static_cast<std::size_t>(e - p), static_cast<std::size_t>(-q),
                        frac != 0);
}

// The n significant digits of a > 0 (n >= 1) and the decimal exponent x, a ~ d.ddd * 10^x.
std::string_view sci_digits(double a, int n, Scratch& sc, int& x) {
    const std::size_t cap = static_cast<std::size_t>(n) + 16;
    char* b = sc.get(cap);
    char* e = std::to_chars(b, b + cap, a, std::chars_format::scientific, n - 1).ptr;
    char* ep = std::find(b, e, 'e');
    const char* xs = ep + 1;
    if (*xs == '+') ++xs;
    std::from_chars(xs, e, x);
    if (n > 1) std::copy(b + 2, ep, b + 1);
    return {b, static_cast<std::size_t>(n)};
}

// A number laid out for a field: sign, digits before the point, the point, zeros and digits
// after it, and an exponent part.
struct Number_Layout {
    char sign = 0;
    std::string_view before;
    std::size_t zeros = 0;
    std::string_view after;
    std::string_view after_pad;  // zeros appended after `after`
    std::string_view exp;
    bool optional_zero = false;  // a zero before the point may be written when there is room
};

// Writes the layout in w columns (w = 0: its own width, with the optional zero unless
// `minimal`), or asterisks when it does not fit.
// `stars` (when >= 0) is the number of asterisks written instead, and `starred` tells it happened.
int emit(Writer& wr, int w, const Number_Layout& n, bool minimal = false, int stars = -1,
         bool* starred = nullptr) {
    const std::size_t len = (n.sign ? 1 : 0) + n.before.size() + 1 + n.zeros + n.after.size() +
                            n.after_pad.size() + n.exp.size();
    bool lead = n.optional_zero && n.before.empty();
    std::size_t width = len;
    if (w == 0) {
        lead = lead && !minimal;
        width += lead ? 1 : 0;
    } else {
        width = static_cast<std::size_t>(w);
        if (len > width) {
            if (starred) *starred = true;
            return star_fill(wr, stars >= 0 ? static_cast<std::size_t>(stars) : width);
        }
        lead = lead && len < width;
    }
    char* p = wr.field(width);
    if (p == nullptr) return too_long();
    char* q = std::fill_n(p, width - len - (lead ? 1 : 0), ' ');
    if (n.sign) *q++ = n.sign;
    if (lead) *q++ = '0';
    q = std::copy(n.before.begin(), n.before.end(), q);
    *q++ = '.';
    q = std::fill_n(q, n.zeros, '0');
    q = std::copy(n.after.begin(), n.after.end(), q);
    q = std::copy(n.after_pad.begin(), n.after_pad.end(), q);
    std::copy(n.exp.begin(), n.exp.end(), q);
    return 0;
}

char sign_of(bool negative, bool plus) {
    return negative ? '-' : plus ? '+' : 0;
}

// Infinity and NaN in a real field, as the classic run time writes them.
int edit_inf_nan(Writer& wr, int w, bool plus, double x) {
    const bool nan = std::isnan(x);
    const bool neg = !nan && std::signbit(x);
    const bool has_sign = neg || (plus && !nan);
    std::size_t nb = static_cast<std::size_t>(w);
    if (w == 0) nb = nan ? 3 : has_sign ? 4 : 3;
    if (nb < 3 || (neg && nb == 3)) return star_fill(wr, nb);
    char* p = wr.field(nb);
    if (p == nullptr) return too_long();
    std::fill(p, p + nb, ' ');
    if (nan) {
        std::copy_n("NaN", 3, p + nb - 3);
        return 0;
    }
    const std::size_t mark = has_sign ? 8 : 7;
    if (nb > mark) {
        std::copy_n("Infinity", 8, p + nb - 8);
        if (has_sign) p[nb - 9] = neg ? '-' : '+';
    } else {
        std::copy_n("Inf", 3, p + nb - 3);
        if (has_sign && nb > 3) p[nb - 4] = neg ? '-' : '+';
    }
    return 0;
}

int edit_int(Writer& wr, int w, int m, bool plus, bool neg, unsigned long long mag) {
    char digits[24];
    std::size_t nd = static_cast<std::size_t>(std::to_chars(digits, digits + 24, mag).ptr - digits);
    if (m == 0 && mag == 0) nd = 0;  // Iw.0 writes zero as blanks only
    const std::size_t zeros = m > 0 && static_cast<std::size_t>(m) > nd ? m - nd : 0;
    const char sign = nd + zeros == 0 ? 0 : sign_of(neg, plus);
    const std::size_t len = (sign ? 1 : 0) + zeros + nd;
    std::size_t width = w == 0 ? std::max<std::size_t>(len, 1) : static_cast<std::size_t>(w);
    if (len > width) return star_fill(wr, width);
    char* p = wr.field(width);
    if (p == nullptr) return too_long();
    char* q = std::fill_n(p, width - len, ' ');
    if (sign) *q++ = sign;
    q = std::fill_n(q, zeros, '0');
    std::copy(digits, digits + nd, q);
    return 0;
}

int edit_f(Writer& wr, int w, int d, int k, bool plus, double x, int stars = -1,
           bool* starred = nullptr) {
    if (!std::isfinite(x)) return edit_inf_nan(wr, w, plus, x);
    Scratch sc;
    // x * 10^k with d decimals is x rounded to d + k decimals, the point moved by k.
    const std::string_view digits = fixed_digits(std::fabs(x), d + k, sc);
    const long long before = static_cast<long long>(digits.size()) - d;
    Number_Layout n;
    n.sign = sign_of(std::signbit(x), plus);
    n.optional_zero = true;
    if (before > 0) {
        n.before = digits.substr(0, static_cast<std::size_t>(before));
        n.after = digits.substr(static_cast<std::size_t>(before));
    } else {
        n.zeros = static_cast<std::size_t>(-before);
        n.after = digits;
    }
    if (w == 1 || (w == 2 && n.sign)) {
        if (starred) *starred = true;
        return star_fill(wr, static_cast<std::size_t>(stars >= 0 ? stars : w));
    }
    // With the minimal width the zero before the point is written only when no digit would be.
    return emit(wr, w, n, d > 0, stars, starred);
}

// The exponent part of E, D, ES and EN output into buf; false when it does not fit.
// The exponent part of an E, D, ES or EN field. An exponent width e of the descriptor may be
// as large as the format says, so the text is a string; the usual ones fit its own storage.
bool exponent_text(char letter, int x, int e, bool minimal, std::string& out) {
    const unsigned ax = static_cast<unsigned>(x < 0 ? -x : x);
    char digits[12];
    const std::size_t nd =
        static_cast<std::size_t>(std::to_chars(digits, digits + 12, ax).ptr - digits);
    std::size_t width = 2;
    bool with_letter = true;
    if (e > 0) {
        if (nd > static_cast<std::size_t>(e)) return false;
        width = static_cast<std::size_t>(e);
    } else if (minimal) {
        width = nd;
    } else if (ax > 999) {
        return false;
    } else if (ax > 99) {
        width = 3;
        with_letter = false;
    }
    out.clear();
    if (with_letter) out += letter;
    out += x < 0 ? '-' : '+';
    out.append(width - std::min(width, nd), '0');
    out.append(digits, nd);
    return true;
}

int scale_error(int k, int d) {
    return fail(IO_Error_Format, "Format error: scale factor " + std::to_string(k) +
                                     "P out of range for E or D editing with " + std::to_string(d) +
                                     " digits");
}

// E and D editing with scale factor k: |k| leading zeros after the point for k <= 0, k digits
// before the point for k > 0.
int edit_e(Writer& wr, char letter, int w, int d, int e, int k, bool plus, double x) {
    if (!std::isfinite(x)) return edit_inf_nan(wr, w, plus, x);
    if (!(-d < k && k < d + 2)) return scale_error(k, d);
    const int nsig = k <= 0 ? d + k : d + 1;
    const double a = std::fabs(x);
    Scratch sc;
    int x10 = 0;
    std::string_view digits;
    std::string zero_digits;
    int exponent = 0;
    if (a == 0) {
        zero_digits.assign(static_cast<std::size_t>(nsig), '0');
        digits = zero_digits;
    } else {
        digits = sci_digits(a, nsig, sc, x10);
        exponent = x10 + 1 - k;
    }
    Number_Layout n;
    n.sign = sign_of(std::signbit(x), plus);
    if (k > 0) {
        n.before = digits.substr(0, static_cast<std::size_t>(k));
        n.after = digits.substr(static_cast<std::size_t>(k));
    } else {
        n.zeros = static_cast<std::size_t>(-k);
        n.after = digits;
        n.optional_zero = true;
    }
    std::string exp;
    if (!exponent_text(letter, exponent, e, w == 0 && e < 0, exp))
        return star_fill(wr, static_cast<std::size_t>(w));
    n.exp = exp;
    return emit(wr, w, n);
}

int edit_es(Writer& wr, int w, int d, int e, bool plus, double x) {
    if (!std::isfinite(x)) return edit_inf_nan(wr, w, plus, x);
    const double a = std::fabs(x);
    Scratch sc;
    int x10 = 0;
    std::string zero_digits;
    std::string_view digits;
    if (a == 0) {
        zero_digits.assign(static_cast<std::size_t>(d) + 1, '0');
        digits = zero_digits;
    } else {
        digits = sci_digits(a, d + 1, sc, x10);
    }
    Number_Layout n;
    n.sign = sign_of(std::signbit(x), plus);
    n.before = digits.substr(0, 1);
    n.after = digits.substr(1);
    std::string exp;
    if (!exponent_text('E', x10, e, w == 0 && e < 0, exp))
        return star_fill(wr, static_cast<std::size_t>(w));
    n.exp = exp;
    return emit(wr, w, n);
}

int floor3(int x) {
    return x >= 0 ? x / 3 * 3 : -((-x + 2) / 3 * 3);
}

// EN editing: an exponent that is a multiple of 3 and one to three digits before the point.
int edit_en(Writer& wr, int w, int d, int e, bool plus, double x) {
    if (!std::isfinite(x)) return edit_inf_nan(wr, w, plus, x);
    const double a = std::fabs(x);
    Scratch sc;
    Number_Layout n;
    n.sign = sign_of(std::signbit(x), plus);
    std::string zeros(static_cast<std::size_t>(d) + 1, '0');
    int exponent = 0;
    if (a == 0) {
        n.before = std::string_view(zeros).substr(0, 1);
        n.after = std::string_view(zeros).substr(1);
    } else {
        int t = 0;
        sci_digits(a, 17, sc, t);  // the decimal exponent; rarely one too high, fixed below
        for (;;) {
            const int g = floor3(t);
            const int nsig = t - g + 1 + d;
            int x10 = 0;
            const std::string_view digits = sci_digits(a, nsig, sc, x10);
            if (x10 == t) {
                n.before = digits.substr(0, static_cast<std::size_t>(t - g + 1));
                n.after = digits.substr(static_cast<std::size_t>(t - g + 1));
                exponent = g;
                break;
            }
            if (x10 == t + 1) {  // rounded up to 10^(t+1)
                if (t + 1 - g <= 2) {
                    n.before = digits.substr(0, static_cast<std::size_t>(t - g + 2));
                    n.after = digits.substr(static_cast<std::size_t>(t - g + 2));
                    n.after_pad = std::string_view(zeros).substr(0, 1);
                    exponent = g;
                } else {
                    n.before = "1";
                    n.after = std::string_view(zeros).substr(1);
                    exponent = g + 3;
                }
                break;
            }
            t = x10;
        }
    }
    std::string exp;
    if (!exponent_text('E', exponent, e, w == 0 && e < 0, exp))
        return star_fill(wr, static_cast<std::size_t>(w));
    n.exp = exp;
    return emit(wr, w, n);
}

// G editing of a real: F form in w - n columns followed by n blanks when the magnitude suits
// d significant digits, else E form.
int edit_g(Writer& wr, const Node& nd, int k, bool plus, double x) {
    const int w = nd.w;
    const int d = nd.d;
    if (d < 0) return fail(IO_Error_Format, "Format error: G for a real needs digits (Gw.d)");
    if (!std::isfinite(x)) return edit_inf_nan(wr, w, plus, x);
    const int blanks = nd.e > 0 ? nd.e + 2 : 4;
    const double a = std::fabs(x);
    if (d == 0) return edit_e(wr, 'E', w, d, nd.e, k, plus, x);
    int s = 0;
    if (a != 0) {
        Scratch sc;
        int x10 = 0;
        sci_digits(a, d, sc, x10);
        s = x10 + 1;
        if (s < 0 || s > d) return edit_e(wr, 'E', w, d, nd.e, k, plus, x);
    } else {
        s = 1;
    }
    if (w <= blanks) return star_fill(wr, static_cast<std::size_t>(w));
    bool starred = false;
    const int status = edit_f(wr, w - blanks, d - s, 0, plus, x, w, &starred);
    if (status != 0 || starred) return status;
    char* p = wr.field(static_cast<std::size_t>(blanks));
    if (p == nullptr) return too_long();
    std::fill(p, p + blanks, ' ');
    return 0;
}

int edit_l(Writer& wr, int w, bool b) {
    char* p = wr.field(static_cast<std::size_t>(w));
    if (p == nullptr) return too_long();
    std::fill(p, p + w - 1, ' ');
    p[w - 1] = b ? 'T' : 'F';
    return 0;
}

// A output; `declared` < 0 for a text without a declared length.
int edit_a(Writer& wr, int w, std::string_view text, int declared) {
    std::size_t width;
    std::size_t lead = 0;
    if (declared >= 0) {
        const std::size_t len = static_cast<std::size_t>(declared);
        text = text.substr(0, len);
        width = w > 0 ? static_cast<std::size_t>(w) : len;
        if (width > len) lead = width - len;
    } else {
        width = w > 0 ? static_cast<std::size_t>(w) : text.size();
    }
    char* p = wr.field(width);
    if (p == nullptr) return too_long();
    std::fill(p, p + lead, ' ');
    const std::size_t n = std::min(text.size(), width - lead);
    std::copy_n(text.data(), n, p + lead);
    std::fill(p + lead + n, p + width, ' ');
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Items

enum class Value_Kind { Integer, Real, Logical, Text };

const char* kind_name(Value_Kind k) {
    switch (k) {
        case Value_Kind::Integer:
            return "integer";
        case Value_Kind::Real:
            return "real";
        case Value_Kind::Logical:
            return "logical";
        default:
            return "text";
    }
}

struct Value {
    Value_Kind kind = Value_Kind::Integer;
    bool neg = false;
    unsigned long long mag = 0;
    double x = 0;
    bool b = false;
    std::string_view text;
    int declared = -1;
};

template <class T>
Value int_value(T v) {
    Value r;
    if constexpr (std::is_signed_v<T>) {
        r.neg = v < 0;
        r.mag =
            r.neg ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    } else {
        r.mag = v;
    }
    return r;
}

Value real_value(double x) {
    Value r;
    r.kind = Value_Kind::Real;
    r.x = x;
    return r;
}

Value text_value(std::string_view t, int declared) {
    Value r;
    r.kind = Value_Kind::Text;
    r.text = t;
    r.declared = declared;
    return r;
}

bool is_complex(Elem k) {
    return k == Elem::C32 || k == Elem::C64;
}

// The values of the items in order: elements of ranges, two reals per complex element.
class Out_Cursor {
  public:
    explicit Out_Cursor(std::span<const Out_Item> items) : items_(items) { settle(); }
    bool has() const { return k_ < items_.size(); }
    void advance() {
        if (is_complex(items_[k_].kind) && part_ == 0) {
            part_ = 1;
            return;
        }
        part_ = 0;
        ++j_;
        settle();
    }
    Value get() const {
        const Out_Item& it = items_[k_];
        switch (it.kind) {
            case Elem::I8:
                return int_value(at<std::int8_t>(it));
            case Elem::I16:
                return int_value(at<std::int16_t>(it));
            case Elem::I32:
                return int_value(at<std::int32_t>(it));
            case Elem::I64:
                return int_value(at<std::int64_t>(it));
            case Elem::U8:
                return int_value(at<std::uint8_t>(it));
            case Elem::U16:
                return int_value(at<std::uint16_t>(it));
            case Elem::U32:
                return int_value(at<std::uint32_t>(it));
            case Elem::U64:
                return int_value(at<std::uint64_t>(it));
            case Elem::F32:
                return real_value(at<float>(it));
            case Elem::F64:
                return real_value(at<double>(it));
            case Elem::C32:
                return real_value(part_ ? at<std::complex<float>>(it).imag()
                                        : at<std::complex<float>>(it).real());
            case Elem::C64:
                return real_value(part_ ? at<std::complex<double>>(it).imag()
                                        : at<std::complex<double>>(it).real());
            case Elem::Bool:
            case Elem::Bool_Vector: {
                Value r;
                r.kind = Value_Kind::Logical;
                r.b = it.kind == Elem::Bool ? at<bool>(it)
                                            : (*static_cast<const std::vector<bool>*>(it.data))[j_];
                return r;
            }
            case Elem::Char:
                return text_value(std::string_view(&at<char>(it), 1), 1);
            case Elem::Text:
            case Elem::Sized:
                return text_value(std::string_view(static_cast<const char*>(it.data), it.len),
                                  it.kind == Elem::Sized ? std::max(it.declared, 0) : -1);
            case Elem::Str:
                return text_value(at<std::string>(it), -1);
            case Elem::Str_View:
                return text_value(at<std::string_view>(it), -1);
            case Elem::C_Str: {
                const char* s = at<const char*>(it);
                return text_value(s ? std::string_view(s) : std::string_view(), -1);
            }
            default:
                return {};
        }
    }
    // The value is of single precision (its reader keeps a float).
    bool single() const {
        const Elem k = items_[k_].kind;
        return k == Elem::F32 || k == Elem::C32;
    }
    // Item and element numbers (from 1) for messages.
    std::string where() const {
        std::string s = "item " + std::to_string(k_ + 1);
        if (items_[k_].count > 1) s += " element " + std::to_string(j_ + 1);
        return s;
    }

  private:
    template <class T>
    const T& at(const Out_Item& it) const {
        return static_cast<const T*>(it.data)[j_];
    }
    void settle() {
        while (k_ < items_.size() && j_ >= items_[k_].count) {
            ++k_;
            j_ = 0;
        }
    }
    std::span<const Out_Item> items_;
    std::size_t k_ = 0;
    std::size_t j_ = 0;
    int part_ = 0;
};

int kind_mismatch(const std::string& where, Value_Kind kind, Op op) {
    return fail(IO_Error_Item, "Format error: " + where + " (" + kind_name(kind) +
                                   ") does not suit edit descriptor " + op_name(op));
}

int write_value(Writer& wr, const Node& n, const Modes& m, const Out_Cursor& cur) {
    const Value v = cur.get();
    const bool real = v.kind == Value_Kind::Real;
    switch (n.op) {
        case Op::I:
            if (v.kind != Value_Kind::Integer) break;
            return edit_int(wr, n.w, n.d, m.plus, v.neg, v.mag);
        case Op::F:
            if (!real) break;
            return edit_f(wr, n.w, n.d, m.scale, m.plus, v.x);
        case Op::E:
        case Op::D:
            if (!real) break;
            return edit_e(wr, n.op == Op::E ? 'E' : 'D', n.w, n.d, n.e, m.scale, m.plus, v.x);
        case Op::ES:
            if (!real) break;
            return edit_es(wr, n.w, n.d, n.e, m.plus, v.x);
        case Op::EN:
            if (!real) break;
            return edit_en(wr, n.w, n.d, n.e, m.plus, v.x);
        case Op::G:
            switch (v.kind) {
                case Value_Kind::Integer:
                    return edit_int(wr, n.w, -1, m.plus, v.neg, v.mag);
                case Value_Kind::Logical:
                    return edit_l(wr, n.w, v.b);
                case Value_Kind::Text:
                    return edit_a(wr, n.w, v.text, v.declared);
                default:
                    return edit_g(wr, n, m.scale, m.plus, v.x);
            }
        case Op::A:
            if (v.kind != Value_Kind::Text) break;
            return edit_a(wr, n.w, v.text, v.declared);
        case Op::L:
            if (v.kind != Value_Kind::Logical) break;
            return edit_l(wr, n.w, v.b);
        default:
            break;
    }
    return kind_mismatch(cur.where(), v.kind, n.op);
}

// ---------------------------------------------------------------------------------------------
// Plain lists: numbers through I, F and E fields without scale factor or plus sign. The digits
// of F and E come from one exact integer where a single-precision value makes it exact, and
// every case this road does not cover (other values, a mismatch of item and field, a format
// without data to revert to) goes to the general editing, so the text is the same either way.

static_assert(FLT_EVAL_METHOD == 0, "the exact integer road needs sums rounded to double");

// a rounded to the nearest integer, ties to even, for 0 <= a < 2^52, as the current (nearest)
// rounding mode rounds: on x86-64 by the conversion that rounds in that mode, one instruction;
// elsewhere by adding 2^52, which leaves no bit below the units.
unsigned long long nearest_integer(double a) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    return static_cast<unsigned long long>(_mm_cvtsd_si64(_mm_set_sd(a)));
#else
    constexpr double two_52 = 4503599627370496.0;
    return static_cast<unsigned long long>((a + two_52) - two_52);
#endif
}

// floor(log10(2) k) for |k| < 1700.
int floor_log10_pow2(int k) {
    return (k * 78913) >> 18;
}

constexpr char Digit_Pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the last n digits of m (zeros in front where it has fewer) to the n columns before
// `end`, two at a time, and leaves m / 10^n in m; returns the first of the columns.
inline char* put_digits(char* end, unsigned long long& m, int n) {
    if (m >= 0x100000000ULL) {
        for (; n >= 2; n -= 2, m /= 100) std::memcpy(end -= 2, Digit_Pairs + 2 * (m % 100), 2);
        if (n == 1) {
            *--end = static_cast<char>('0' + m % 10);
            m /= 10;
        }
        return end;
    }
    auto v = static_cast<std::uint32_t>(m);
    for (; n >= 2; n -= 2, v /= 100) std::memcpy(end -= 2, Digit_Pairs + 2 * (v % 100), 2);
    if (n == 1) {
        *--end = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    m = v;
    return end;
}

// F editing of a finite x. `single`: x holds a single-precision value, as the exact integer
// road needs (a double one is checked for it).
int plain_f(Writer& wr, int w, int d, double x, bool single) {
    const double a = std::fabs(x);
    if (d > 12 || !(a < 4.0e15) || (!single && static_cast<double>(static_cast<float>(a)) != a))
        return edit_f(wr, w, d, 0, false, x);
    const double scaled = a * Powers_Of_Ten[d];
    if (!(scaled < 4.0e15)) return edit_f(wr, w, d, 0, false, x);
    unsigned long long m = nearest_integer(scaled);
    const bool neg = std::signbit(x);
    if (w == 1 || (w == 2 && neg) || d + 1 + (neg ? 1 : 0) > w)
        return star_fill(wr, static_cast<std::size_t>(w));
    char* p = wr.next_field(static_cast<std::size_t>(w));
    if (p == nullptr) return too_long();
    // From the right: the d decimals (zeros in front where m has fewer digits), the point, the
    // digits before it or, where there are none and there is room, the zero that stands for
    // them, and the sign. Asterisks replace them all where the columns run out.
    char* q = put_digits(p + w, m, d);
    *--q = '.';
    const bool none_before = m == 0;
    for (; m != 0 && q > p; m /= 10) *--q = static_cast<char>('0' + m % 10);
    if (m != 0 || (neg && q == p)) {
        std::fill(p, p + w, '*');
        return 0;
    }
    if (none_before && q - p > (neg ? 1 : 0)) *--q = '0';
    if (neg) *--q = '-';
    std::fill(p, q, ' ');
    return 0;
}

// E editing of a finite x without scale factor.
int plain_e(Writer& wr, int w, int d, int e, double x) {
    const double a = std::fabs(x);
    if (d < 1 || d > 12 || !(a > 0.0) || !(a <= 3.0e38) ||
        static_cast<double>(static_cast<float>(a)) != a)
        return edit_e(wr, 'E', w, d, e, 0, false, x);
    // a = m 10^(x10 - d + 1) with d digits in m: a 10^n is exact for n from 0 to 12.
    // 2^(e2 - 1) <= a < 2^e2; a lies in the normal range of double precision.
    const int e2 = static_cast<int>((std::bit_cast<std::uint64_t>(a) >> 52) & 0x7ff) - 1022;
    int x10 = floor_log10_pow2(e2 - 1);  // the exponent, or one less
    int n = d - 1 - x10;
    if (n < 0 || n > 12) return edit_e(wr, 'E', w, d, e, 0, false, x);
    double scaled = a * Powers_Of_Ten[n];
    if (scaled >= Powers_Of_Ten[d]) {
        if (n == 0) return edit_e(wr, 'E', w, d, e, 0, false, x);
        scaled = a * Powers_Of_Ten[--n];
        ++x10;
    }
    unsigned long long m = nearest_integer(scaled);
    if (static_cast<double>(m) == Powers_Of_Ten[d]) {
        m /= 10;
        ++x10;
    }
    char digits[24];
    std::to_chars(digits, digits + 24, m);
    Number_Layout layout;
    layout.sign = std::signbit(x) ? '-' : 0;
    layout.after = std::string_view(digits, static_cast<std::size_t>(d));
    layout.optional_zero = true;
    std::string exp;
    if (!exponent_text('E', x10 + 1, e, false, exp))
        return star_fill(wr, static_cast<std::size_t>(w));
    layout.exp = exp;
    return emit(wr, w, layout);
}

bool plain_item(Elem k) {
    return (k >= Elem::I8 && k <= Elem::U64) || k == Elem::F32 || k == Elem::F64;
}

// The element j of a numeric item as a real, or as sign and magnitude of an integer.
bool element_real(const Out_Item& it, std::size_t j, double& x) {
    if (it.kind == Elem::F32) {
        x = static_cast<const float*>(it.data)[j];
        return true;
    }
    if (it.kind == Elem::F64) {
        x = static_cast<const double*>(it.data)[j];
        return true;
    }
    return false;
}

template <class T>
void split_int(const void* data, std::size_t j, bool& neg, unsigned long long& mag) {
    const T v = static_cast<const T*>(data)[j];
    if constexpr (std::is_signed_v<T>) {
        neg = v < 0;
        mag = neg ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    } else {
        neg = false;
        mag = v;
    }
}

bool element_int(const Out_Item& it, std::size_t j, bool& neg, unsigned long long& mag) {
    switch (it.kind) {
        case Elem::I8:
            split_int<std::int8_t>(it.data, j, neg, mag);
            return true;
        case Elem::I16:
            split_int<std::int16_t>(it.data, j, neg, mag);
            return true;
        case Elem::I32:
            split_int<std::int32_t>(it.data, j, neg, mag);
            return true;
        case Elem::I64:
            split_int<std::int64_t>(it.data, j, neg, mag);
            return true;
        case Elem::U8:
            split_int<std::uint8_t>(it.data, j, neg, mag);
            return true;
        case Elem::U16:
            split_int<std::uint16_t>(it.data, j, neg, mag);
            return true;
        case Elem::U32:
            split_int<std::uint32_t>(it.data, j, neg, mag);
            return true;
        case Elem::U64:
            split_int<std::uint64_t>(it.data, j, neg, mag);
            return true;
        default:
            return false;
    }
}

enum class Plain_Result { Done, Failed, Not_Plain };

// Carries out the control steps from `pc` up to the next data step (or the end of the list).
// False when the transfer stops there: at a colon without items, or on failure.
bool plain_controls(const Parsed_Format& f, Writer& wr, std::size_t& pc, bool have_item,
                    int& status) {
    const std::vector<Plain_Step>& steps = f.plain;
    for (; pc < steps.size(); ++pc) {
        const Plain_Step& s = steps[pc];
        switch (s.op) {
            case Op::X:
                if ((status = wr.move_to(wr.pos() + s.n)) != 0) return false;
                break;
            case Op::Slash:
                for (int r = 0; r < s.n; ++r) wr.new_record();
                break;
            case Op::Literal:
                if ((status = wr.literal(std::string_view(f.texts).substr(
                         static_cast<std::size_t>(s.link), static_cast<std::size_t>(s.n)))) != 0)
                    return false;
                break;
            case Op::Colon:
                if (!have_item) return false;
                break;
            default:
                return true;
        }
    }
    return true;
}

Plain_Result format_plain(std::string& out, const Parsed_Format& f, std::span<const Out_Item> items,
                          int& status) {
    for (const Out_Item& it : items)
        if (!plain_item(it.kind)) return Plain_Result::Not_Plain;
    Writer wr(out);
    const std::vector<Plain_Step>& steps = f.plain;
    std::size_t pc = 0;
    status = 0;
    for (const Out_Item& it : items) {
        const bool real = it.kind == Elem::F32 || it.kind == Elem::F64;
        const bool single = it.kind == Elem::F32;
        for (std::size_t j = 0; j < it.count; ++j) {
            if (pc < steps.size() && !is_data(steps[pc].op) &&
                !plain_controls(f, wr, pc, true, status))
                return Plain_Result::Failed;
            if (pc == steps.size()) {
                // Reversion to a part without data fails; the general road reports it.
                if (!f.revert_has_data) return Plain_Result::Not_Plain;
                wr.new_record();
                pc = static_cast<std::size_t>(f.plain_revert);
                if (!is_data(steps[pc].op) && !plain_controls(f, wr, pc, true, status))
                    return Plain_Result::Failed;
            }
            const Plain_Step& s = steps[pc++];
            if ((s.op == Op::I) == real) return Plain_Result::Not_Plain;
            if (real) {
                double x = 0;
                element_real(it, j, x);
                status = !std::isfinite(x) ? edit_inf_nan(wr, s.w, false, x)
                         : s.op == Op::F   ? plain_f(wr, s.w, s.d, x, single)
                                           : plain_e(wr, s.w, s.d, s.e, x);
            } else {
                bool neg = false;
                unsigned long long mag = 0;
                element_int(it, j, neg, mag);
                status = edit_int(wr, s.w, s.d, false, neg, mag);
            }
            if (status != 0) return Plain_Result::Failed;
        }
    }
    plain_controls(f, wr, pc, false, status);
    return status == 0 ? Plain_Result::Done : Plain_Result::Failed;
}

constexpr std::uint32_t Integer_Powers_Of_Ten[] = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// The pairs of decimals K of m (units and tens first) to the columns before `end`.
template <int... K>
inline void put_decimal_pairs(char* end, std::uint32_t m, std::integer_sequence<int, K...>) {
    (std::memcpy(end - 2 * (K + 1), Digit_Pairs + 2 * (m / Integer_Powers_Of_Ten[2 * K] % 100), 2),
     ...);
}

// F editing of a finite single-precision x into the w columns before `end`, already blank, with
// D decimals, as plain_f does it; false where the value needs another road (digits beyond 32
// bits, a field too narrow, which the general editing fills with asterisks). Each pair of
// decimals comes from its own division by a constant, so none waits on another. The usual values,
// below 100 in fields with room for a sign and two digits, take the units and tens as one pair
// and set the column before the first digit that counts to the sign or a blank, so that neither
// the sign nor the number of digits takes a branch; larger ones follow two digits at a time.
template <int D>
[[gnu::always_inline]] inline bool row_f(char* end, int w, float x) {
    const double a = std::fabs(static_cast<double>(x));
    const double scaled = a * Powers_Of_Ten[D];
    if (!(scaled < 4294967295.0)) return false;
    const auto m = static_cast<std::uint32_t>(nearest_integer(scaled));
    const bool neg = std::signbit(x);
    char* const p = end - w;
    char* q = end;
    put_decimal_pairs(q, m, std::make_integer_sequence<int, D / 2>{});
    q -= 2 * (D / 2);
    if constexpr (D % 2 == 1) *--q = static_cast<char>('0' + m / Integer_Powers_Of_Ten[D - 1] % 10);
    *--q = '.';
    std::uint32_t whole = m / Integer_Powers_Of_Ten[D];
    if (whole < 100 && q - p >= 3) {
        std::memcpy(q - 2, Digit_Pairs + 2 * whole, 2);
        *(q - (whole >= 10 ? 3 : 2)) = neg ? '-' : ' ';
        return true;
    }
    if (whole == 0) {
        if (q - p > (neg ? 1 : 0)) *--q = '0';
    } else {
        for (; whole >= 100; whole /= 100) {
            if (q - p < 2) return false;
            std::memcpy(q -= 2, Digit_Pairs + 2 * (whole % 100), 2);
        }
        if (whole >= 10) {
            if (q - p < 2) return false;
            std::memcpy(q -= 2, Digit_Pairs + 2 * whole, 2);
        } else {
            if (q == p) return false;
            *--q = static_cast<char>('0' + whole);
        }
    }
    if (neg) {
        if (q == p) return false;
        *--q = '-';
    }
    return true;
}

// fn(std::integral_constant<int, D>{}) for the decimals d, 0 to 9 (9 beyond): the kernels of
// fields with their decimals known at compile time.
template <class Fn>
[[gnu::always_inline]] inline bool by_decimals(int d, Fn&& fn) {
    switch (d) {
        case 0:
            return fn(std::integral_constant<int, 0>{});
        case 1:
            return fn(std::integral_constant<int, 1>{});
        case 2:
            return fn(std::integral_constant<int, 2>{});
        case 3:
            return fn(std::integral_constant<int, 3>{});
        case 4:
            return fn(std::integral_constant<int, 4>{});
        case 5:
            return fn(std::integral_constant<int, 5>{});
        case 6:
            return fn(std::integral_constant<int, 6>{});
        case 7:
            return fn(std::integral_constant<int, 7>{});
        case 8:
            return fn(std::integral_constant<int, 8>{});
        default:
            return fn(std::integral_constant<int, 9>{});
    }
}

// row_f with the field's decimals, 0 to 9.
inline bool row_f(char* end, int w, int d, float x) {
    return by_decimals(d, [&](auto D) { return row_f<decltype(D)::value>(end, w, x); });
}

// Values of single precision in rows of F fields (`Parsed_Format::row`): the text is laid out
// blank at its full length first, then each field's digits are put in place, so no value
// needs the writer's checks. Not_Plain where a value needs another road; the caller then
// writes the whole list by the plain road.
Plain_Result format_rows(std::string& out, const Parsed_Format& f,
                         std::span<const Out_Item> items) {
    std::size_t total = 0;
    for (const Out_Item& it : items) {
        if (it.kind != Elem::F32) return Plain_Result::Not_Plain;
        total += it.count;
    }
    if (total == 0) return Plain_Result::Not_Plain;
    const std::size_t k = f.row.size();
    const std::size_t width = static_cast<std::size_t>(f.row_width);
    const std::size_t rows = (total + k - 1) / k, tail = total - (rows - 1) * k;
    const auto& last = f.row[tail - 1];
    out.assign((rows - 1) * (width + 1) + static_cast<std::size_t>(last.at + last.w), ' ');
    char* line = out.data();
    std::size_t c = 0;
    for (const Out_Item& it : items) {
        const float* v = static_cast<const float*>(it.data);
        for (std::size_t j = 0; j < it.count; ++j) {
            const auto& field = f.row[c];
            if (!row_f(line + field.at + field.w, field.w, field.d, v[j]))
                return Plain_Result::Not_Plain;
            if (++c == k) {
                c = 0;
                if (line + width < out.data() + out.size()) line[width] = '\n';
                line += width + 1;
            }
        }
    }
    return Plain_Result::Done;
}

// Columns added to a number's field when it does not fit: room for every double in F form.
constexpr int Wide_Field_Margin = 330;

// What a writer of values that must read back allows each real it writes (Format_Text_Kept):
// the list in the order the reals are written, and how many have been written.
struct Kept_Reals {
    std::span<const double> allowed;
    std::size_t next = 0;
};

template <class T>
int parse_real(std::string_view f, bool blank_zero, int d, int k, T& out);

// The number that the control file's reader takes from a field's text (its real fields, which
// FindFMT gives no implied decimals), as the kind of its item holds it; false where the text is
// no number it takes.
bool read_back(std::string_view text, bool single, double& x) {
    const std::string_view t = Trimmed_Both(text);
    if (t.empty()) return false;
    if (single) {
        float y = 0.0f;
        if (parse_real(t, false, 0, 0, y) != 0) return false;
        x = y;
        return true;
    }
    return parse_real(t, false, 0, 0, x) == 0;
}

bool reads_within(std::string_view text, double x, bool single, double allowed) {
    double y = 0;
    return read_back(text, single, y) && std::fabs(y - x) <= allowed;
}

// The text of x, with the fewest significant digits that read back within `allowed` of it: F
// form with the field's decimals at least where it fits the field's width (any width for a field
// of width 0), else exponent form (one digit before the point), padded to the width where it
// fits, else as wide as it is.
std::string kept_text(const Node& n, double x, bool single, double allowed) {
    const int most = single ? 9 : 17;
    char digits[64];
    int s = 1;
    for (; s < most; ++s) {
        std::snprintf(digits, sizeof digits, "%.*e", s - 1, x);
        if (reads_within(digits, x, single, allowed)) break;
    }
    std::snprintf(digits, sizeof digits, "%.*e", s - 1, x);
    int exponent = 0;
    if (const char* e_at = std::strchr(digits, 'e'); e_at != nullptr) {
        const char* from = e_at + 1;
        const char* last = digits + std::strlen(digits);
        if (*from == '+') ++from;
        const auto [end, ec] = std::from_chars(from, last, exponent);
        if (end != last || ec != std::errc()) exponent = 0;
    }
    const int w = std::max(n.w, 0);
    std::string text;
    if (n.op == Op::F) {
        const int decimals = std::max({n.d, s - 1 - exponent, 0});
        char fixed[400];
        const bool written = decimals < 330 && std::snprintf(fixed, sizeof fixed, "%.*f", decimals,
                                                             x) < static_cast<int>(sizeof fixed);
        if (written && (n.w == 0 || static_cast<int>(std::strlen(fixed)) <= w) &&
            reads_within(fixed, x, single, allowed))
            text = fixed;
    }
    if (text.empty()) {
        char exp_form[64];
        std::snprintf(exp_form, sizeof exp_form, "%.*E", std::max(s - 1, 1), x);
        text = exp_form;
    }
    if (static_cast<int>(text.size()) < w) text.insert(0, w - text.size(), ' ');
    return text;
}

// A number for a free-format reader: a value too wide for its field takes the width it needs,
// and one whose field is full and would follow a digit or a point gets a blank before it, so
// that it never runs into the number before it. Other items are written as the format says.
// With `kept`, a real whose text would read back farther from it than the writer allows is
// written with the digits it needs (kept_text).
int write_separated(Writer& wr, const Node& n, const Modes& m, const Out_Cursor& cur,
                    Kept_Reals* kept = nullptr) {
    const Value v = cur.get();
    // Each real takes its entry of the list, whatever its descriptor.
    double allowed = std::numeric_limits<double>::quiet_NaN();
    if (kept != nullptr && v.kind == Value_Kind::Real) {
        const std::size_t k = kept->next++;
        if (k < kept->allowed.size()) allowed = kept->allowed[k];
        if (std::isnan(allowed)) allowed = Kept_Relative * std::fabs(v.x);
    }
    const bool number = v.kind == Value_Kind::Integer || v.kind == Value_Kind::Real;
    if (!number || n.op > Op::G || n.w < 0) return write_value(wr, n, m, cur);
    thread_local std::string field;
    int status = 0;
    {
        Writer own(field);
        status = write_value(own, n, m, cur);
    }
    if (status != 0) return status;
    std::string_view text = field;
    if (text.find('*') != std::string_view::npos) {
        Node wide = n;
        wide.w = n.w + Wide_Field_Margin;
        {
            Writer own(field);
            status = write_value(own, wide, m, cur);
        }
        if (status != 0) return status;
        text = Trimmed_Both(field);
    }
    if (kept != nullptr && v.kind == Value_Kind::Real && n.op != Op::I) {
        if (std::isfinite(v.x) && m.scale == 0 && !m.plus &&
            !reads_within(text, v.x, cur.single(), allowed)) {
            field = kept_text(n, v.x, cur.single(), allowed);
            text = field;
        }
    }
    const char before = wr.before();
    if (!text.empty() && text[0] != ' ' && (is_digit(before) || before == '.'))
        if ((status = wr.literal(" ")) != 0) return status;
    return wr.literal(text);
}

int format_general(std::string& out, const Parsed_Format& f, std::span<const Out_Item> items,
                   bool separated = false, Kept_Reals* kept = nullptr) {
    Writer wr(out);
    Format_Walker walk(f);
    Out_Cursor cur(items);
    int status = 0;
    while (cur.has()) {
        const Node* n = walk.next(wr, true, status);
        if (n == nullptr) return status;
        status = separated ? write_separated(wr, *n, walk.modes, cur, kept)
                           : write_value(wr, *n, walk.modes, cur);
        if (status != 0) return status;
        cur.advance();
    }
    walk.next(wr, false, status);
    return status;
}

}  // namespace

int detail::format_items(std::string& out, std::string_view format,
                         std::span<const Out_Item> items) {
    const Parsed_Format& f = parsed(format);
    if (f.status != 0) {
        out.clear();
        return fail(f.status, f.message);
    }
    if (f.plain_usable) {
        if (!f.row.empty() && format_rows(out, f, items) == Plain_Result::Done) return 0;
        int status = 0;
        const Plain_Result r = format_plain(out, f, items, status);
        if (r == Plain_Result::Done) return 0;
        if (r == Plain_Result::Failed) return status;
    }
    return format_general(out, f, items);
}

namespace {

int format_parsed_general(std::string& out, std::string_view format,
                          std::span<const Out_Item> items, bool separated) {
    const Parsed_Format& f = parsed(format);
    if (f.status != 0) {
        out.clear();
        return fail(f.status, f.message);
    }
    return format_general(out, f, items, separated);
}

}  // namespace

int detail::format_items_general(std::string& out, std::string_view format,
                                 std::span<const Out_Item> items) {
    return format_parsed_general(out, format, items, false);
}

bool Runs_Together(std::string_view fixed, std::string_view whole) {
    for (std::size_t i = 0, j = 0; i < fixed.size() && j < whole.size(); ++j) {
        if (fixed[i] == whole[j]) {
            ++i;
            continue;
        }
        // A blank of the whole text alone: the number after it filled its field.
        if (whole[j] != ' ') return false;
        if (fixed[i] != '-' && fixed[i] != '+') return true;
    }
    return false;
}

int detail::format_items_separated(std::string& out, std::string_view format,
                                   std::span<const Out_Item> items) {
    return format_parsed_general(out, format, items, true);
}

int detail::format_items_kept(std::string& out, std::string_view format,
                              std::span<const Out_Item> items, std::span<const double> allowed) {
    const Parsed_Format& f = parsed(format);
    if (f.status != 0) {
        out.clear();
        return fail(f.status, f.message);
    }
    Kept_Reals kept{allowed};
    return format_general(out, f, items, true, &kept);
}

namespace {

// ---------------------------------------------------------------------------------------------
// Input records

class Reader {
  public:
    explicit Reader(const detail::Record_Source& source) : source_(source) {}

    int first() { return fetch(); }
    long long pos() const { return pos_; }
    int move_to(long long column) {
        if (column > Max_Record) return too_long();
        pos_ = column;
        return 0;
    }
    int new_record() {
        pos_ = 0;
        return fetch();
    }
    int literal(std::string_view) {
        return fail(IO_Error_Format, "Format error: quoted or H text in an input format");
    }
    // The next w columns; those beyond the end of the record are left out, as the classic run
    // time does (so they are neither zeros under BZ nor part of a text).
    std::string_view field(long long w) {
        const long long size = static_cast<long long>(record_.size());
        const long long from = std::min(pos_, size);
        const long long to = std::min(pos_ + w, size);
        pos_ += w;
        return record_.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    }
    std::string_view rest() {
        return field(std::max(0LL, static_cast<long long>(record_.size()) - pos_));
    }

  private:
    int fetch() {
        const int status = source_.next(source_.context, record_);
        if (status == IO_End) return fail(IO_End, "End of file: no record left for the items");
        return status;
    }
    const detail::Record_Source& source_;
    std::string_view record_;
    long long pos_ = 0;
};

Value_Kind value_kind(Elem k) {
    switch (k) {
        case Elem::F32:
        case Elem::F64:
        case Elem::C32:
        case Elem::C64:
            return Value_Kind::Real;
        case Elem::Bool:
            return Value_Kind::Logical;
        case Elem::Char:
        case Elem::Str:
        case Elem::Sized:
            return Value_Kind::Text;
        default:
            return Value_Kind::Integer;
    }
}

std::size_t elem_size(Elem k) {
    switch (k) {
        case Elem::I16:
        case Elem::U16:
            return 2;
        case Elem::I32:
        case Elem::U32:
        case Elem::F32:
            return 4;
        case Elem::I64:
        case Elem::U64:
        case Elem::F64:
        case Elem::C32:
            return 8;
        case Elem::C64:
            return 16;
        case Elem::Str:
            return sizeof(std::string);
        default:
            return 1;
    }
}

// The targets of the items in order: elements of ranges, two reals per complex element.
class In_Cursor {
  public:
    explicit In_Cursor(std::span<const In_Item> items) : items_(items) { settle(); }
    bool has() const { return k_ < items_.size(); }
    // Moves one value on (a complex element holds two).
    void advance() {
        if (is_complex(items_[k_].kind) && part_ == 0) {
            part_ = 1;
            return;
        }
        next_element();
    }
    void next_element() {
        part_ = 0;
        ++j_;
        settle();
    }
    // Element kind, a part of a complex element counting as its real type.
    Elem kind() const {
        const Elem k = items_[k_].kind;
        return k == Elem::C32 ? Elem::F32 : k == Elem::C64 ? Elem::F64 : k;
    }
    bool complex_element() const { return is_complex(items_[k_].kind) && part_ == 0; }
    void* target(int part) const {
        const In_Item& it = items_[k_];
        char* base = static_cast<char*>(it.data) + j_ * elem_size(it.kind);
        return base + part * (it.kind == Elem::C32 ? 4 : it.kind == Elem::C64 ? 8 : 0);
    }
    void* target() const { return target(part_); }
    int declared() const { return items_[k_].declared; }
    std::string where() const {
        std::string s = "item " + std::to_string(k_ + 1);
        if (items_[k_].count > 1) s += " element " + std::to_string(j_ + 1);
        return s;
    }

  private:
    void settle() {
        while (k_ < items_.size() && j_ >= items_[k_].count) {
            ++k_;
            j_ = 0;
        }
    }
    std::span<const In_Item> items_;
    std::size_t k_ = 0;
    std::size_t j_ = 0;
    int part_ = 0;
};

struct Int_Text {
    bool neg = false;
    unsigned long long mag = 0;
};

// An integer field: optional sign and digits; blanks are skipped or zeros; all blank is zero.
int parse_int(std::string_view f, bool blank_zero, Int_Text& r) {
    std::size_t i = 0;
    while (i < f.size() && f[i] == ' ') ++i;
    if (i == f.size()) return 0;
    if (f[i] == '+' || f[i] == '-') r.neg = f[i++] == '-';
    bool any = false;
    for (; i < f.size(); ++i) {
        char c = f[i];
        if (c == ' ') {
            if (!blank_zero) continue;
            c = '0';
        }
        if (!is_digit(c)) return IO_Error_Value;
        any = true;
        const unsigned digit = static_cast<unsigned>(c - '0');
        if (r.mag > (std::numeric_limits<unsigned long long>::max() - digit) / 10)
            return IO_Error_Overflow;
        r.mag = r.mag * 10 + digit;
    }
    return any ? 0 : IO_Error_Value;
}

template <class T>
int store_int_as(void* p, const Int_Text& v) {
    using Lim = std::numeric_limits<T>;
    const auto max = static_cast<unsigned long long>(Lim::max());
    if constexpr (std::is_signed_v<T>) {
        if (v.mag > (v.neg ? max + 1 : max)) return IO_Error_Overflow;
        T x = 0;
        if (v.mag != 0)
            x = v.neg ? static_cast<T>(-static_cast<long long>(v.mag - 1) - 1)
                      : static_cast<T>(v.mag);
        *static_cast<T*>(p) = x;
    } else {
        if ((v.neg && v.mag != 0) || v.mag > max) return IO_Error_Overflow;
        *static_cast<T*>(p) = static_cast<T>(v.mag);
    }
    return 0;
}

int store_int(Elem k, void* p, const Int_Text& v) {
    switch (k) {
        case Elem::I8:
            return store_int_as<std::int8_t>(p, v);
        case Elem::I16:
            return store_int_as<std::int16_t>(p, v);
        case Elem::I32:
            return store_int_as<std::int32_t>(p, v);
        case Elem::I64:
            return store_int_as<std::int64_t>(p, v);
        case Elem::U8:
            return store_int_as<std::uint8_t>(p, v);
        case Elem::U16:
            return store_int_as<std::uint16_t>(p, v);
        case Elem::U32:
            return store_int_as<std::uint32_t>(p, v);
        default:
            return store_int_as<std::uint64_t>(p, v);
    }
}

template <class T>
int parse_special(std::string_view s, bool neg, T& out) {
    std::string u;
    for (char c : s) u += upper(c);
    if (u == "INF" || u == "INFINITY") {
        out = neg ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
        return 0;
    }
    if (u == "NAN" || (u.size() > 4 && u.compare(0, 4, "NAN(") == 0 && u.back() == ')')) {
        out = std::numeric_limits<T>::quiet_NaN();
        return 0;
    }
    return IO_Error_Value;
}

// A real field: optional sign, digits with at most one point, optional exponent (E, D or Q with
// an optional sign, or a sign alone, then digits). Blanks are skipped or zeros; all blank is
// zero. Without a point, d decimals are implied; without an exponent the scale factor k divides
// by 10^k. The value is rounded once, from the decimal text to T. A number beyond the range of T
// (1e400, or 1e39 for single precision) is refused: taken as infinity it would enter a
// calculation far from where it was read. Inf and NaN written as such are read as such.
template <class T>
int parse_real(std::string_view f, bool blank_zero, int d, int k, T& out) {
    const std::size_t n = f.size();
    std::size_t i = 0;
    while (i < n && f[i] == ' ') ++i;
    if (i == n) {
        out = T(0);
        return 0;
    }
    Scratch sc;
    char* buf = sc.get(2 * n + 48);
    std::size_t m = 0;
    for (; i < n; ++i) {
        char c = f[i];
        if (c == ' ') {
            if (!blank_zero) continue;
            c = '0';
        }
        buf[m++] = c;
    }
    const std::string_view c(buf, m);
    char* mant = buf + m;
    std::size_t j = 0;
    bool neg = false;
    if (c[j] == '+' || c[j] == '-') neg = c[j++] == '-';
    if (j < m && (upper(c[j]) == 'I' || upper(c[j]) == 'N'))
        return parse_special(c.substr(j), neg, out);
    std::size_t nd = 0;
    long long after = 0;
    bool point = false;
    bool any = false;
    for (; j < m; ++j) {
        const char ch = c[j];
        if (is_digit(ch)) {
            any = true;
            if (nd > 0 || ch != '0') mant[nd++] = ch;
            if (point) ++after;
        } else if (ch == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!any) return IO_Error_Value;
    long long ex = 0;
    const bool has_exp = j < m;
    if (has_exp) {
        const char ch = upper(c[j]);
        if (ch == 'E' || ch == 'D' || ch == 'Q')
            ++j;
        else if (ch != '+' && ch != '-')
            return IO_Error_Value;
        bool eneg = false;
        if (j < m && (c[j] == '+' || c[j] == '-')) eneg = c[j++] == '-';
        if (j == m) return IO_Error_Value;
        for (; j < m; ++j) {
            if (!is_digit(c[j])) return IO_Error_Value;
            if (ex < 100000000) ex = ex * 10 + (c[j] - '0');
        }
        if (eneg) ex = -ex;
    }
    T v = 0;
    if (nd > 0) {
        long long e10 = ex - (point ? after : d) - (has_exp ? 0 : k);
        e10 = std::clamp(e10, -4000000LL, 4000000LL);  // beyond, the value is 0 or infinite
        char* q = mant + nd;
        *q++ = 'e';
        q = std::to_chars(q, q + 24, e10).ptr;
        const auto r = std::from_chars(mant, q, v);
        if (r.ec == std::errc::result_out_of_range) {
            if (e10 + static_cast<long long>(nd) > 0) return IO_Error_Overflow;
            v = T(0);
        }
    }
    out = neg ? -v : v;
    return 0;
}

int store_real(Elem k, void* p, std::string_view f, bool blank_zero, int d, int scale) {
    if (k == Elem::F32) return parse_real(f, blank_zero, d, scale, *static_cast<float*>(p));
    return parse_real(f, blank_zero, d, scale, *static_cast<double*>(p));
}

// A logical field: optional blanks, an optional point, then T or F; the rest is not looked at.
int parse_logical(std::string_view f, bool& b) {
    std::size_t i = 0;
    while (i < f.size() && f[i] == ' ') ++i;
    if (i < f.size() && f[i] == '.') ++i;
    if (i == f.size()) return IO_Error_Value;
    const char c = upper(f[i]);
    if (c != 'T' && c != 'F') return IO_Error_Value;
    b = c == 'T';
    return 0;
}

// Stores a text in a text item. A text longer than a declared length keeps its rightmost
// characters when read with aW (the classic rule), its leftmost when assigned from list input.
void store_text(Elem k, void* p, int declared, std::string_view field, bool keep_right = true) {
    if (k == Elem::Str) {
        static_cast<std::string*>(p)->assign(Trimmed(field));
        return;
    }
    const std::size_t len = static_cast<std::size_t>(std::max(declared, 0));
    if (field.size() > len)
        field = keep_right ? field.substr(field.size() - len) : field.substr(0, len);
    if (k == Elem::Char) {
        *static_cast<char*>(p) = field.empty() ? ' ' : field[0];
    } else {
        static_cast<std::string*>(p)->assign(Trimmed(field));
    }
}

// `op` is the edit descriptor the field was read with, or nullptr for list input.
int input_error(int status, const In_Cursor& cur, std::string_view field, const char* op) {
    const bool integer = value_kind(cur.kind()) == Value_Kind::Integer;
    std::string m = status != IO_Error_Overflow ? "Bad value \""
                    : integer                   ? "Integer value \""
                                                : "Real value \"";
    m += field;
    m += "\" for " + cur.where() + " (" + kind_name(value_kind(cur.kind())) + ")";
    m += status == IO_Error_Overflow ? " out of its range" : "";
    m += op ? std::string(" read with ") + op : std::string(" in list input");
    return fail(status, std::move(m));
}

int zero_width_error(Op op) {
    return fail(IO_Error_Format,
                std::string("Format error: zero width of ") + op_name(op) + " in an input format");
}

int read_value(Reader& rd, const Node& n, const Modes& m, const In_Cursor& cur) {
    const Elem k = cur.kind();
    const Value_Kind vk = value_kind(k);
    void* p = cur.target();
    Op op = n.op;
    if (op == Op::G) {
        op = vk == Value_Kind::Integer   ? Op::I
             : vk == Value_Kind::Logical ? Op::L
             : vk == Value_Kind::Text    ? Op::A
                                         : Op::F;
    }
    const char* how = op_name(n.op);
    switch (op) {
        case Op::I: {
            if (vk != Value_Kind::Integer) break;
            if (n.w == 0) return zero_width_error(op);
            const std::string_view f = rd.field(n.w);
            Int_Text v;
            int status = parse_int(f, m.blank_zero, v);
            if (status == 0) status = store_int(k, p, v);
            return status == 0 ? 0 : input_error(status, cur, f, how);
        }
        case Op::F:
        case Op::E:
        case Op::D:
        case Op::ES:
        case Op::EN: {
            if (vk != Value_Kind::Real) break;
            if (n.w == 0) return zero_width_error(op);
            const std::string_view f = rd.field(n.w);
            const int status = store_real(k, p, f, m.blank_zero, std::max(n.d, 0), m.scale);
            return status == 0 ? 0 : input_error(status, cur, f, how);
        }
        case Op::A:
            if (vk != Value_Kind::Text) break;
            if (n.w > 0) {
                store_text(k, p, cur.declared(), rd.field(n.w));
            } else if (k == Elem::Str) {
                store_text(k, p, cur.declared(), rd.rest());
            } else {
                store_text(k, p, cur.declared(), rd.field(cur.declared()));
            }
            return 0;
        case Op::L: {
            if (vk != Value_Kind::Logical) break;
            const std::string_view f = rd.field(n.w);
            bool b = false;
            if (parse_logical(f, b) != 0) return input_error(IO_Error_Value, cur, f, how);
            *static_cast<bool*>(p) = b;
            return 0;
        }
        default:
            break;
    }
    return kind_mismatch(cur.where(), vk, n.op);
}

struct Text_Records {
    std::string_view text;
    std::size_t pos = 0;
    bool done = false;
};

int next_text_record(void* context, std::string_view& record) {
    auto& t = *static_cast<Text_Records*>(context);
    if (t.done) return IO_End;
    const std::size_t nl = t.text.find('\n', t.pos);
    if (nl == std::string_view::npos) {
        record = t.text.substr(t.pos);
        t.done = true;
    } else {
        record = t.text.substr(t.pos, nl - t.pos);
        t.pos = nl + 1;
    }
    return 0;
}

struct Span_Records {
    std::span<const std::string> records;
    std::size_t next = 0;
};

int next_span_record(void* context, std::string_view& record) {
    auto& s = *static_cast<Span_Records*>(context);
    if (s.next >= s.records.size()) return IO_End;
    record = s.records[s.next++];
    return 0;
}

// ---------------------------------------------------------------------------------------------
// List-directed input

bool list_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool list_separator(char c) {
    return list_blank(c) || c == ',' || c == '/';
}

// A value of list input at t[i]: a quoted text (decoded into `decoded`), a parenthesised
// complex pair, or the characters up to the next separator.
int list_token(std::string_view t, std::size_t& i, std::string& decoded, std::string_view& value,
               bool& quoted) {
    const char c = t[i];
    quoted = c == '\'' || c == '"';
    if (quoted) {
        decoded.clear();
        for (++i;;) {
            if (i == t.size())
                return fail(IO_Error_Value, "Bad value: unterminated quoted text in list input");
            const char ch = t[i++];
            if (ch == c) {
                if (i < t.size() && t[i] == c) {
                    decoded += c;
                    ++i;
                    continue;
                }
                break;
            }
            decoded += ch;
        }
        value = decoded;
        return 0;
    }
    const std::size_t start = i;
    if (c == '(') {
        const std::size_t close = t.find(')', i);
        if (close == std::string_view::npos)
            return fail(IO_Error_Value, "Bad value: complex value without ')' in list input");
        i = close + 1;
    } else {
        while (i < t.size() && !list_separator(t[i])) ++i;
    }
    value = t.substr(start, i - start);
    return 0;
}

int list_int(std::string_view v, Int_Text& r) {
    std::size_t i = 0;
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) r.neg = v[i++] == '-';
    if (i == v.size()) return IO_Error_Value;
    for (; i < v.size(); ++i) {
        if (!is_digit(v[i])) return IO_Error_Value;
        const unsigned digit = static_cast<unsigned>(v[i] - '0');
        if (r.mag > (std::numeric_limits<unsigned long long>::max() - digit) / 10)
            return IO_Error_Overflow;
        r.mag = r.mag * 10 + digit;
    }
    return 0;
}

int list_complex(Elem k, const In_Cursor& cur, std::string_view v) {
    if (v.size() < 2 || v.front() != '(' || v.back() != ')') return IO_Error_Value;
    const std::string_view inner = v.substr(1, v.size() - 2);
    const std::size_t comma = inner.find(',');
    if (comma == std::string_view::npos) return IO_Error_Value;
    const std::string_view re = Trimmed_Both(inner.substr(0, comma), White_Space);
    const std::string_view im = Trimmed_Both(inner.substr(comma + 1), White_Space);
    if (re.empty() || im.empty()) return IO_Error_Value;
    // Both parts are decoded before either is stored, so a bad value leaves the item unchanged.
    if (k == Elem::F32) {
        float a = 0;
        float b = 0;
        if (parse_real(re, false, 0, 0, a) != 0 || parse_real(im, false, 0, 0, b) != 0)
            return IO_Error_Value;
        *static_cast<float*>(cur.target(0)) = a;
        *static_cast<float*>(cur.target(1)) = b;
    } else {
        double a = 0;
        double b = 0;
        if (parse_real(re, false, 0, 0, a) != 0 || parse_real(im, false, 0, 0, b) != 0)
            return IO_Error_Value;
        *static_cast<double*>(cur.target(0)) = a;
        *static_cast<double*>(cur.target(1)) = b;
    }
    return 0;
}

int list_assign(const In_Cursor& cur, std::string_view v, bool quoted) {
    const Elem k = cur.kind();
    void* p = cur.target();
    int status = IO_Error_Value;
    switch (value_kind(k)) {
        case Value_Kind::Integer: {
            Int_Text it;
            if (!quoted && (status = list_int(v, it)) == 0) status = store_int(k, p, it);
            break;
        }
        case Value_Kind::Real:
            if (quoted) break;
            if (cur.complex_element()) {
                status = list_complex(k, cur, v);
            } else if (!v.empty() && v.front() != '(') {
                status = store_real(k, p, v, false, 0, 0);
            }
            break;
        case Value_Kind::Logical: {
            bool b = false;
            if (!quoted && parse_logical(v, b) == 0) {
                *static_cast<bool*>(p) = b;
                status = 0;
            }
            break;
        }
        case Value_Kind::Text:
            store_text(k, p, cur.declared(), v, false);
            status = 0;
            break;
    }
    return status == 0 ? 0 : input_error(status, cur, v, nullptr);
}

}  // namespace

int detail::read_items(const Record_Source& source, std::string_view format,
                       std::span<const In_Item> items) {
    const Parsed_Format& f = parsed(format);
    if (f.status != 0) return fail(f.status, f.message);
    Reader rd(source);
    int status = rd.first();
    if (status != 0) return status;
    Format_Walker walk(f);
    In_Cursor cur(items);
    while (cur.has()) {
        const Node* n = walk.next(rd, true, status);
        if (n == nullptr) return status;
        if ((status = read_value(rd, *n, walk.modes, cur)) != 0) return status;
        cur.advance();
    }
    walk.next(rd, false, status);
    return status;
}

int detail::read_text(std::string_view text, std::string_view format,
                      std::span<const In_Item> items) {
    Text_Records records{text};
    return read_items({next_text_record, &records}, format, items);
}

int detail::read_records(std::span<const std::string> records, std::string_view format,
                         std::span<const In_Item> items) {
    Span_Records source{records};
    return read_items({next_span_record, &source}, format, items);
}

int detail::write_unit(int unit, std::string_view format, std::span<const Out_Item> items) {
    thread_local std::string text;
    const int status = format_items(text, format, items);
    if (status != 0 && text.empty()) return status;
    // The records are the text's lines: one write puts them all out, as many line writes would.
    const int written = Write_Line(unit, text);
    return written != IO_OK ? written : status;
}

namespace {

struct Unit_Records {
    int unit;
    std::string line;
};

int next_unit_record(void* context, std::string_view& record) {
    auto& u = *static_cast<Unit_Records*>(context);
    const int status = Read_Line(u.unit, u.line);
    record = u.line;
    return status;
}

}  // namespace

int detail::read_unit(int unit, std::string_view format, std::span<const In_Item> items) {
    Unit_Records source{unit, {}};
    return read_items({next_unit_record, &source}, format, items);
}

int detail::read_list(std::string_view t, std::span<const In_Item> items) {
    In_Cursor cur(items);
    std::string decoded;
    std::string_view value;
    bool quoted = false;
    unsigned long long repeat = 0;
    bool null_repeat = false;
    bool after_value = false;  // a comma right after a value only ends that value
    std::size_t i = 0;
    while (cur.has()) {
        if (repeat > 0) {
            if (!null_repeat) {
                const int status = list_assign(cur, value, quoted);
                if (status != 0) return status;
            }
            --repeat;
            cur.next_element();
            continue;
        }
        while (i < t.size() && list_blank(t[i])) ++i;
        if (i == t.size()) return fail(IO_End, "End of the values before the last item");
        if (t[i] == '/') return 0;
        if (t[i] == ',') {
            ++i;
            if (!after_value) cur.next_element();  // a null value: the item keeps its value
            after_value = false;
            continue;
        }
        std::size_t j = i;
        unsigned long long r = 0;
        while (j < t.size() && is_digit(t[j])) r = std::min(r * 10 + (t[j++] - '0'), 1ULL << 40);
        if (j > i && j < t.size() && t[j] == '*') {
            if (r == 0) return fail(IO_Error_Value, "Bad value: zero repeat count in list input");
            i = j + 1;
            if (i == t.size() || list_separator(t[i])) {
                repeat = r;
                null_repeat = true;
                after_value = true;
                continue;
            }
        } else {
            r = 1;
        }
        const int status = list_token(t, i, decoded, value, quoted);
        if (status != 0) return status;
        repeat = r;
        null_repeat = false;
        after_value = true;
    }
    return 0;
}

namespace {

// The digits come from std::to_chars, which rounds as printf does in the C locale (exactly, ties
// to even) at a fraction of its cost: long listings write a value of this form on every line.
std::string list_directed_real(double x, int digits) {
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x > 0 ? "Infinity" : "-Infinity";
    if (x == 0.0) return (std::signbit(x) ? "-0." : "0.") + std::string(digits - 1, '0');
    char buf[400];
    // The exponent of the value rounded to its significant digits decides the form.
    char* end =
        std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, digits - 1).ptr;
    char* epos = std::find(buf, end, 'e');
    int e = 0;
    std::from_chars(epos + (epos[1] == '+' ? 2 : 1), end, e);
    if (e >= -1 && e < digits) {
        // With no decimals left the point still stands: "123456792.".
        const int decimals = digits - 1 - e;
        end = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals).ptr;
        if (decimals == 0) *end++ = '.';
        return std::string(buf, end);
    }
    std::string s(buf, epos);
    const int ae = e < 0 ? -e : e;
    s += 'E';
    s += e < 0 ? '-' : '+';
    if (ae < 10) s += '0';
    char exp_digits[8];
    s.append(exp_digits, std::to_chars(exp_digits, exp_digits + sizeof exp_digits, ae).ptr);
    return s;
}

}  // namespace

namespace {

// Blanks in the w columns at p: two overlapping stores where w is 4 to 16.
inline void blank_field(char* p, std::size_t w) {
    constexpr char Blanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    if (w >= 8 && w <= 16) {
        std::memcpy(p, Blanks, 8);
        std::memcpy(p + w - 8, Blanks, 8);
    } else if (w >= 4 && w < 8) {
        std::memcpy(p, Blanks, 4);
        std::memcpy(p + w - 4, Blanks, 4);
    } else {
        std::memset(p, ' ', w);
    }
}

template <int D>
bool f_fields(char* out, std::size_t stride, int w, std::span<const float> x) {
    const std::size_t width = static_cast<std::size_t>(w);
    for (float v : x) {
        blank_field(out, width);
        if (!row_f<D>(out + width, w, v)) return false;
        out += stride;
    }
    return true;
}

}  // namespace

bool Format_F_Fields(char* out, std::size_t stride, int w, int d, std::span<const float> x) {
    if (w < 1 || d < 0 || d > 9 || d >= w) return x.empty();
    return by_decimals(d, [&](auto D) { return f_fields<decltype(D)::value>(out, stride, w, x); });
}

std::string List_Directed_Text(float x) {
    return list_directed_real(x, 9);
}
std::string List_Directed_Text(double x) {
    return list_directed_real(x, 17);
}
std::string List_Directed_Text(long long x) {
    return std::to_string(x);
}

}  // namespace quarnel::runtime
