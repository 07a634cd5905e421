// A condition is read in two passes: the text into a tree of what it says, then the tree
// into a program, once it is known of each name whether a number or a truth is meant
// there (C is a register in C=5 and the carry in C && Z). The program runs on a stack of
// fixed depth, so that a condition met at every instruction costs no allocation.
#include "condition.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <initializer_list>

#include "cpu.h"
#include "memory.h"
#include "symbols.h"

namespace {

// The order matters: the emitter tells the operator groups apart by range, kAdd to kBitOr yielding
// numbers and kEqual to kGreaterEqual comparing them. A new operator must go inside its own range.
// kPush also serves as the filler for tokens and nodes that carry no operator.
enum Op : uint8_t {
    kPush,
    kRegister,
    kFlag,  // value: the mask, with 0x100 when the flag must be clear
    kValue,
    kAddress,
    kReadByte,
    kReadWord,
    kNot,
    kNegate,
    kAdd,
    kSubtract,
    kBitAnd,
    kBitOr,
    kEqual,
    kNotEqual,
    kLess,
    kGreater,
    kLessEqual,
    kGreaterEqual,
    kAnd,
    kOr,
};

// Brackets and the prefixes ! and - share this one count, which bounds the parser's recursion: the
// 33rd level still open is refused.
constexpr int kMostDepth = 32;  // brackets and operators waiting at once
// The emitter refuses a program that would go deeper, so condition_holds needs no check of its own
// when it pushes.
constexpr size_t kMostStack = 64;

struct RegisterName {
    std::string_view name;
    bool wide;
};
// A register's position here is the number stored in a kRegister step and switched on in
// register_value, so the two must stay in the same order. `wide` marks the 16-bit ones; the
// emitter uses it to refuse impossible comparisons and 8-bit addresses.
constexpr std::array<RegisterName, 26> kRegisters = {{
    {"A", false},   {"F", false},   {"B", false},  {"C", false},  {"D", false},   {"E", false},
    {"H", false},   {"L", false},   {"I", false},  {"R", false},  {"AF", true},   {"BC", true},
    {"DE", true},   {"HL", true},   {"IX", true},  {"IY", true},  {"SP", true},   {"PC", true},
    {"AF'", true},  {"BC'", true},  {"DE'", true}, {"HL'", true}, {"IXH", false}, {"IXL", false},
    {"IYH", false}, {"IYL", false},
}};

// Reads the register at its position in kRegisters from the current machine state. 8-bit halves
// come back in the low byte, so A with AF=1234 gives 0012.
uint16_t register_value(int index) {
    const Z80State& s = machine.z80_state;
    const auto high = [](uint16_t pair) { return static_cast<uint16_t>(pair >> 8); };
    const auto low = [](uint16_t pair) { return static_cast<uint16_t>(pair & 0xFF); };
    switch (index) {
        case 0: return high(s.af);
        case 1: return low(s.af);
        case 2: return high(s.bc);
        case 3: return low(s.bc);
        case 4: return high(s.de);
        case 5: return low(s.de);
        case 6: return high(s.hl);
        case 7: return low(s.hl);
        case 8: return s.i;
        case 9: return cpu_next_r();
        case 10: return s.af;
        case 11: return s.bc;
        case 12: return s.de;
        case 13: return s.hl;
        case 14: return s.ix;
        case 15: return s.iy;
        case 16: return s.sp;
        case 17: return s.pc;
        case 18: return s.af_alt;
        case 19: return s.bc_alt;
        case 20: return s.de_alt;
        case 21: return s.hl_alt;
        case 22: return high(s.ix);
        case 23: return low(s.ix);
        case 24: return high(s.iy);
        case 25: return low(s.iy);
        default: return 0;
    }
}

struct FlagName {
    std::string_view name;
    uint16_t mask;  // with 0x100: the flag clear
};
// Lies above the eight flag bits, so it can share a word with any mask and never matches a bit of
// F itself.
constexpr uint16_t kClear = 0x100;
// Several names test one bit: P, V and PE all mean 0x04 set, and NP, NV and PO mean it clear. P is
// therefore parity here, not the "plus" of a Z80 jump; the sign is S and NS. C and H are also
// registers, and the emitter's context decides between them.
constexpr std::array<FlagName, 16> kFlags = {{
    {"Z", 0x40},
    {"NZ", 0x40 | kClear},
    {"C", 0x01},
    {"NC", 0x01 | kClear},
    {"S", 0x80},
    {"NS", 0x80 | kClear},
    {"P", 0x04},
    {"NP", 0x04 | kClear},
    {"V", 0x04},
    {"NV", 0x04 | kClear},
    {"PE", 0x04},
    {"PO", 0x04 | kClear},
    {"H", 0x10},
    {"NH", 0x10 | kClear},
    {"N", 0x02},
    {"NN", 0x02 | kClear},
}};

// Compares without regard to case. The casts are needed because toupper is undefined for negative
// char values, which bytes from 0x80 up can be.
bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

// The position in kRegisters, or -1 when the name is no register.
int register_index(std::string_view name) {
    for (size_t i = 0; i < kRegisters.size(); ++i)
        if (same_name(kRegisters[i].name, name)) return static_cast<int>(i);
    return -1;
}

// Points into the constant table, so the result stays valid; nullptr when the name is no flag.
const FlagName* flag_named(std::string_view name) {
    for (const FlagName& f : kFlags)
        if (same_name(f.name, name)) return &f;
    return nullptr;
}

// --- The text into tokens ---

enum class Tok : uint8_t {
    End,
    Word,
    Open,
    Close,
    Or,
    And,
    Not,
    Plus,
    Minus,
    BitAnd,
    BitOr,
    Compare
};

// The text is a view into the condition being parsed, which must outlive the tokens and the nodes
// made from them.
struct Token {
    Tok kind = Tok::End;
    std::string_view text;
    size_t at = 0;  // column, from 1
    Op op = kPush;  // of a comparison
};

// Digits count too, so numbers, labels and registers all become words and are told apart only by
// the emitter. The apostrophe admits AF', and bytes from 0x80 up keep a multi-byte UTF-8 letter in
// one piece.
bool word_char(char c) {
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || u >= 0x80 || c == '_' || c == '.' || c == '@' || c == '$' ||
           c == '\'';
}

struct Spelling {
    std::string_view text;
    Tok kind;
    Op op;
};
// Longer spellings first, so that "<=" is not read as "<".
constexpr std::array<Spelling, 17> kSpellings = {{
    {"||", Tok::Or, kOr},
    {"&&", Tok::And, kAnd},
    {"==", Tok::Compare, kEqual},
    {"!=", Tok::Compare, kNotEqual},
    {"<>", Tok::Compare, kNotEqual},
    {"<=", Tok::Compare, kLessEqual},
    {">=", Tok::Compare, kGreaterEqual},
    {"=", Tok::Compare, kEqual},
    {"<", Tok::Compare, kLess},
    {">", Tok::Compare, kGreater},
    {"!", Tok::Not, kNot},
    {"+", Tok::Plus, kAdd},
    {"-", Tok::Minus, kSubtract},
    {"&", Tok::BitAnd, kBitAnd},
    {"|", Tok::BitOr, kBitOr},
    {"(", Tok::Open, kPush},
    {")", Tok::Close, kPush},
}};

// Cuts the text into words and operators, skipping blanks. False with `error` set at the first
// character that begins neither.
bool tokenize(std::string_view text, std::vector<Token>& out, std::string& error) {
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        if (word_char(c)) {
            size_t end = i;
            while (end < text.size() && word_char(text[end])) ++end;
            out.push_back({Tok::Word, text.substr(i, end - i), i + 1});
            i = end;
            continue;
        }
        const Spelling* found = nullptr;
        // The first match wins, which is why the order of kSpellings counts.
        for (const Spelling& s : kSpellings)
            if (text.substr(i).starts_with(s.text)) {
                found = &s;
                break;
            }
        if (!found) {
            error = "\"" + std::string(1, c) + "\" at " + std::to_string(i + 1) +
                    " is no part of a condition";
            return false;
        }
        out.push_back({found->kind, found->text, i + 1, found->op});
        i += found->text.size();
    }
    // The closing End token lets the parser peek without a bounds check. Its column is one past
    // the text.
    out.push_back({Tok::End, {}, text.size() + 1});
    return true;
}

// --- Tokens into a tree ---

enum class Kind : uint8_t { Word, Group, ReadWord, Unary, Binary };

// Children are indexes rather than pointers because the vector may move as it grows. -1 stands for
// no child.
struct Node {
    Kind kind = Kind::Word;
    Op op = kPush;
    int left = -1, right = -1;
    std::string_view text;  // a word as written
};

// A recursive descent with one method per level of binding, loosest first: ||, &&, comparison, |,
// &, then + and -, then the prefixes. Each of these methods returns the index of its node or -1
// after an error. Callers test for -1 before they peek again, since a failure may already have
// taken the End token.
class Parser {
  public:
    Parser(const std::vector<Token>& tokens, std::vector<Node>& nodes, std::string& error)
        : tokens_(tokens), nodes_(nodes), error_(error) {}

    int whole() {
        const int n = loosest();
        if (n < 0) return -1;
        // Something complete was read but text remains, as the stray bracket in "A=1)".
        if (peek().kind != Tok::End)
            return fail("\"" + std::string(peek().text) + "\" at " + std::to_string(peek().at) +
                        " follows a whole condition");
        return n;
    }

  private:
    const Token& peek() const { return tokens_[next_]; }
    const Token& take() { return tokens_[next_++]; }

    int fail(std::string why) {
        // The first message is kept, being the one nearest to the mistake; later failures on the
        // way out do not replace it.
        if (error_.empty()) error_ = std::move(why);
        return -1;
    }
    int add(Node n) {
        nodes_.push_back(n);
        return static_cast<int>(nodes_.size()) - 1;
    }
    int binary(Op op, int l, int r) {
        // Lets a failure on either side pass through without adding a node.
        return l < 0 || r < 0 ? -1 : add({Kind::Binary, op, l, r, {}});
    }

    // Each level takes the next tighter one on both sides, left to right.
    template <typename Tighter>
    int level(std::initializer_list<Tok> kinds, Tighter tighter) {
        // Folding into `left` makes equal operators group from the left: 9-2-1 becomes (9-2)-1,
        // which is 6.
        int left = (this->*tighter)();
        while (left >= 0 && std::find(kinds.begin(), kinds.end(), peek().kind) != kinds.end()) {
            const Token& t = take();
            left = binary(t.op, left, (this->*tighter)());
        }
        return left;
    }
    int loosest() { return level({Tok::Or}, &Parser::all); }
    int all() { return level({Tok::And}, &Parser::comparison); }
    // Takes at most one comparison, so A=1=2 is an error. Masks bind tighter than comparisons,
    // unlike in C: A&7=3 means (A&7)=3.
    int comparison() {
        const int left = bit_or();
        if (left < 0 || peek().kind != Tok::Compare) return left;
        const Token& t = take();
        const int n = binary(t.op, left, bit_or());
        if (n >= 0 && peek().kind == Tok::Compare)
            return fail("two comparisons in a row at " + std::to_string(peek().at) +
                        ": join them with && or ||");
        return n;
    }
    int bit_or() { return level({Tok::BitOr}, &Parser::bit_and); }
    int bit_and() { return level({Tok::BitAnd}, &Parser::sum); }
    int sum() { return level({Tok::Plus, Tok::Minus}, &Parser::unary); }

    // A prefix binds tighter than any two-sided operator, so !A=5 is read as (!A)=5 and the
    // emitter refuses it; !(A=5) is the form that works.
    int unary() {
        if (peek().kind != Tok::Not && peek().kind != Tok::Minus) return operand();
        const Op op = take().kind == Tok::Not ? kNot : kNegate;
        if (++depth_ > kMostDepth) return fail("nested too deeply");
        const int child = unary();
        --depth_;
        return child < 0 ? -1 : add({Kind::Unary, op, child, -1, {}});
    }

    int operand() {
        const Token& t = take();
        // W reads a word from memory only when a bracket follows; otherwise it stays an ordinary
        // word and may be a label.
        if (t.kind == Tok::Word && same_name(t.text, "W") && peek().kind == Tok::Open) {
            const int inner = bracketed(take());
            return inner < 0 ? -1 : add({Kind::ReadWord, kReadWord, inner, -1, {}});
        }
        if (t.kind == Tok::Word) return add({Kind::Word, kPush, -1, -1, t.text});
        if (t.kind == Tok::Open) {
            const int inner = bracketed(t);
            // The brackets are kept as a node because their meaning is still open: around a
            // condition they only group, but where a number is wanted they read a byte of memory.
            return inner < 0 ? -1 : add({Kind::Group, kPush, inner, -1, {}});
        }
        if (t.kind == Tok::End) return fail("the condition ends where a value is wanted");
        return fail("a value is wanted at " + std::to_string(t.at) + ", not \"" +
                    std::string(t.text) + "\"");
    }

    // Called with the opening bracket already taken; it takes the closing one. `open` serves only
    // to give its column in the message.
    int bracketed(const Token& open) {
        if (++depth_ > kMostDepth) return fail("nested too deeply");
        const int inner = loosest();
        --depth_;
        if (inner < 0) return -1;
        if (peek().kind != Tok::Close)
            return fail("the \"(\" at " + std::to_string(open.at) + " has no \")\"");
        take();
        return inner;
    }

    const std::vector<Token>& tokens_;
    std::vector<Node>& nodes_;
    std::string& error_;
    size_t next_ = 0;
    int depth_ = 0;
};

// --- The tree into a program ---

// What a part of the program leaves on the stack.
struct Made {
    // True unless shown otherwise, so results of arithmetic such as A+1 are not held to 8 bits.
    bool wide = true;       // may be more than 8 bits
    bool constant = false;  // a number written out, of `value`
    uint16_t value = 0;
};

// Writes the tree as a postfix program, operands before their operator. truth() and number() are
// two readings of the same nodes, and the choice between them settles what a name means. "A=5 &&
// NZ" becomes kRegister 0, kPush 5, kEqual, kFlag 0x140, kAnd, with the stack 1, 2, 1, 2, 1 deep.
// Each part leaves exactly one value.
class Emitter {
  public:
    Emitter(const std::vector<Node>& nodes, ConditionFor use, std::vector<ConditionStep>& steps,
            std::string& error)
        : nodes_(nodes), use_(use), steps_(steps), error_(error) {}

    // Emits the node as a yes or no. Flags, !, &&, || and comparisons qualify; anything that
    // yields a number is refused with a hint to compare it.
    bool truth(int n) {
        const Node& node = nodes_[static_cast<size_t>(n)];
        switch (node.kind) {
            case Kind::Word: {
                // Registers are not looked up here, so a bare C is the carry.
                const FlagName* flag = flag_named(node.text);
                if (!flag)
                    return wrong(node.text, "is a number, not a condition: compare it, as " +
                                                std::string(node.text) + "=0");
                return put(kFlag, flag->mask);
            }
            case Kind::Group: return truth(node.left);
            case Kind::Unary:
                if (node.op != kNot) return wrong(node.text, "a negative number is no condition");
                // The result replaces its operand, so the depth does not change.
                return truth(node.left) && put(kNot, 0, 0);
            case Kind::Binary:
                // Both sides always run; there is no short cut past the right one. Two values
                // become one, hence -1.
                if (node.op == kAnd || node.op == kOr)
                    return truth(node.left) && truth(node.right) && put(node.op, 0, -1);
                if (node.op >= kEqual && node.op <= kGreaterEqual) return comparison(node);
                return fail("a sum or a mask is a number, not a condition: compare it");
            case Kind::ReadWord: return fail("W(...) is a number, not a condition: compare it");
        }
        return false;
    }

    size_t most_depth() const { return most_; }

  private:
    bool fail(std::string why) {
        if (error_.empty()) error_ = std::move(why);
        return false;
    }
    bool wrong(std::string_view what, const std::string& why) {
        // Nodes other than words have no text, and then the reason stands alone.
        return fail(what.empty() ? why : std::string(what) + " " + why);
    }
    // A step and what it does to the stack's depth.
    bool put(uint8_t op, uint16_t value, int change = 1) {
        steps_.push_back({op, value});
        depth_ += change;
        // Tracking the peak here, at parse time, is what lets the program run on a fixed array.
        most_ = std::max(most_, static_cast<size_t>(std::max(depth_, 0)));
        if (most_ > kMostStack) return fail("too long a condition");
        return true;
    }

    bool comparison(const Node& node) {
        Made l, r;
        if (!number(node.left, l) || !number(node.right, r)) return false;
        // An 8-bit value never equals a number beyond FF: that is a mistake, not a false.
        const auto fits = [this](const Made& narrow, const Made& other, int side) {
            // Only a number written out or a label is checked: A=100 is refused because 100 is
            // hexadecimal, while BC=100 passes, and so does A=FF+1, a sum being no constant.
            if (narrow.wide || !other.constant || other.value <= 0xFF) return true;
            const Node& n = nodes_[static_cast<size_t>(side)];
            return fail(std::string(n.kind == Kind::Word ? n.text : "the byte") +
                        " has 8 bits: " + hex(other.value) + " is more than FF");
        };
        // Checked both ways round, so 100=A is refused like A=100.
        if (!fits(l, r, node.left) || !fits(r, l, node.right)) return false;
        return put(node.op, 0, -1);
    }

    static std::string hex(uint16_t v) {
        constexpr std::string_view kDigits = "0123456789ABCDEF";
        std::string s;
        for (int shift = 12; shift >= 0; shift -= 4) s += kDigits[(v >> shift) & 0xF];
        return s;
    }

    // Emits the node as a 16-bit number and tells in `made` how wide it is and whether it is a
    // constant.
    bool number(int n, Made& made) {
        const Node& node = nodes_[static_cast<size_t>(n)];
        made = Made{};
        switch (node.kind) {
            case Kind::Word: return word(node.text, made);
            case Kind::Group: {
                const Node& inner = nodes_[static_cast<size_t>(node.left)];
                // Catches (C), where an 8-bit register alone is used as an address. Only the bare
                // register is caught: (C+1) is accepted as a sum.
                if (inner.kind == Kind::Word) {
                    const int reg = register_index(inner.text);
                    if (reg >= 0 && !kRegisters[static_cast<size_t>(reg)].wide)
                        return fail("(" + std::string(inner.text) +
                                    "): only a register pair or a number holds an address");
                }
                Made address;
                if (!number(node.left, address)) return false;
                // The address on the stack is replaced by the byte found there. Brackets around
                // arithmetic are no exception: (HL+1)=5 reads memory at HL+1.
                made.wide = false;
                return put(kReadByte, 0, 0);
            }
            case Kind::ReadWord: {
                Made address;
                // The brackets of W belong to it and read nothing themselves: W(HL) is the word at
                // HL, whereas W((HL)) takes the byte at HL as the address.
                return number(node.left, address) && put(kReadWord, 0, 0);
            }
            case Kind::Unary: {
                if (node.op != kNegate) return fail("!... is a condition, not a number");
                Made inner;
                return number(node.left, inner) && put(kNegate, 0, 0);
            }
            case Kind::Binary: {
                if (node.op < kAdd || node.op > kBitOr)
                    return fail("a condition is no number: " +
                                std::string(node.op == kAnd || node.op == kOr ? "&& and ||"
                                                                              : "a comparison") +
                                " cannot stand where a number is wanted");
                Made l, r;
                // The left side goes first, so that the right one is on top when the operator
                // runs; subtraction and the ordered comparisons depend on it.
                return number(node.left, l) && number(node.right, r) && put(node.op, 0, -1);
            }
        }
        return false;
    }

    // The order of the lookups is the precedence of names: register, VALUE or ADDRESS, flag, then
    // label or number. So A is the register and not the number ten, which can be written 0A since
    // no register or flag has that name.
    bool word(std::string_view text, Made& made) {
        if (const int reg = register_index(text); reg >= 0) {
            made.wide = kRegisters[static_cast<size_t>(reg)].wide;
            return put(kRegister, static_cast<uint16_t>(reg));
        }
        const bool watch = use_ == ConditionFor::Watchpoint;
        if (same_name(text, "VALUE") || same_name(text, "ADDRESS")) {
            // Elsewhere there is no memory access whose value or address could be meant.
            if (!watch) return wrong(text, "is known only to a watchpoint's condition");
            made.wide = same_name(text, "ADDRESS");
            return put(made.wide ? kAddress : kValue, 0);
        }
        // A flag where a number is meant counts 0 or 1 (Z=1).
        if (const FlagName* flag = flag_named(text)) {
            // Counts as 8-bit, so Z=100 is refused as a mistake.
            made.wide = false;
            return put(kFlag, flag->mask);
        }
        uint16_t value = 0;
        if (!parse_address(text, value))
            return wrong(text, "is no register, flag, label or hexadecimal number (0-FFFF)");
        made = {value > 0xFF, true, value};
        return put(kPush, value);
    }

    const std::vector<Node>& nodes_;
    ConditionFor use_;
    std::vector<ConditionStep>& steps_;
    std::string& error_;
    int depth_ = 0;
    size_t most_ = 0;
};

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

// Trims, checks the length, then runs tokens, tree and program in turn. `out` is replaced only on
// success; on failure it keeps its old condition, and `error` quotes the text.
bool condition_parse(std::string_view text, Condition& out, std::string& error, ConditionFor use) {
    const std::string_view whole = trimmed(text);
    error.clear();
    if (whole.empty()) {
        error = "an empty condition";
        return false;
    }
    if (whole.size() > kConditionMostText) {
        error = "a condition longer than " + std::to_string(kConditionMostText) + " characters";
        return false;
    }
    std::vector<Token> tokens;
    std::vector<Node> nodes;
    Condition c;
    // Both hold references to vectors that are still empty here; the chain of || below fills each
    // one before the next stage reads it.
    Parser parser(tokens, nodes, error);
    Emitter emitter(nodes, use, c.steps, error);
    int root = -1;
    if (!tokenize(whole, tokens, error) || (root = parser.whole()) < 0 || !emitter.truth(root)) {
        if (error.empty()) error = "not a condition";
        error += " (in \"" + std::string(whole) + "\")";
        return false;
    }
    // A copy of its own, since `whole` is only a view of the caller's text.
    c.text = std::string(whole);
    out = std::move(c);
    return true;
}

// Runs the program against the current registers, flags and memory; `access` supplies VALUE and
// ADDRESS. A condition without steps, such as a default one, always holds.
bool condition_holds(const Condition& c, const ConditionAccess& access) {
    if (c.steps.empty()) return true;
    std::array<uint16_t, kMostStack + 1> stack{};
    size_t top = 0;  // the number of values on the stack
    // Does not check for an empty stack: it relies on the emitter having placed every operand
    // before its operator.
    const auto pop = [&] { return stack[--top]; };
    const auto flags = static_cast<uint8_t>(machine.z80_state.af);
    for (const ConditionStep& s : c.steps) {
        uint16_t v = 0;
        switch (s.op) {
            case kPush: v = s.value; break;
            case kRegister: v = register_value(s.value); break;
            // The second half turns the test round for the "clear" names. NZ is 0x140: with Z set
            // both sides are true and the result is 0, with Z clear they differ and it is 1.
            case kFlag: v = ((flags & s.value) != 0) != ((s.value & kClear) != 0); break;
            case kValue: v = access.value; break;
            case kAddress: v = access.address; break;
            case kReadByte: v = mem_peek(pop()); break;
            case kReadWord: {
                const uint16_t at = pop();
                // Low byte first, as the Z80 stores words. The cast wraps the second address, so a
                // word at FFFF takes its high byte from 0000.
                v = static_cast<uint16_t>(mem_peek(at) | mem_peek(static_cast<uint16_t>(at + 1))
                                                             << 8);
                break;
            }
            case kNot: v = pop() == 0; break;
            // Modulo 0x10000: -1 is FFFF.
            case kNegate: v = static_cast<uint16_t>(-pop()); break;
            default: {
                // The right operand was pushed last and so comes off first; swapping the two would
                // reverse subtraction and the ordered comparisons.
                const uint16_t r = pop(), l = pop();
                switch (s.op) {
                    // Sums and differences wrap at 16 bits: FFFF+1 is 0, and 0-1 is FFFF.
                    case kAdd: v = static_cast<uint16_t>(l + r); break;
                    case kSubtract: v = static_cast<uint16_t>(l - r); break;
                    case kBitAnd: v = l & r; break;
                    case kBitOr: v = l | r; break;
                    case kEqual: v = l == r; break;
                    case kNotEqual: v = l != r; break;
                    // Values are unsigned, so FFFF is the largest and nothing is below 0.
                    case kLess: v = l < r; break;
                    case kGreater: v = l > r; break;
                    case kLessEqual: v = l <= r; break;
                    case kGreaterEqual: v = l >= r; break;
                    case kAnd: v = l != 0 && r != 0; break;
                    case kOr: v = l != 0 || r != 0; break;
                    default: break;
                }
            }
        }
        stack[top++] = v;
    }
    // A program from condition_parse leaves exactly one value, the answer.
    return top > 0 && stack[top - 1] != 0;
}
