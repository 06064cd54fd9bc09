// The assembler: the scenario language to scenario file bytes.
#include <strings.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>

#include "script/sub_condition.h"
#include "script/sub_globals.h"
#include "script/sub_opcodes.h"
#include "tools/seen.h"

namespace {

// Assembles scenario source in one pass over its lines, followed by a patching step. Run hands
// each line to Line, which records labels and then passes the rest to Directive or looks up the
// command, whose layout string steers Operands through the tokens made by Lex. Bytes gather in
// body_, high byte first. Label references are written as zero and noted in fixups_, so they may
// point forward, while .equ names must be defined before use. A failing step stores its message
// through Fail and returns false up to Run.
enum TokKind { T_IDENT, T_NUMBER, T_VAR, T_STRING, T_LBRACK, T_RBRACK, T_LBRACE, T_RBRACE, T_LPAREN, T_RPAREN, T_OP };

// The text of a string lacks its quotes but keeps its escapes undecoded, and that of a variable
// lacks the '$'.
struct Tok {
    TokKind kind;
    std::string text;
};

// The cast matters because isalpha is undefined for negative values, which UTF-8 bytes become
// where char is signed.
bool IsIdentStart(char c) { return isalpha((unsigned char)c) || c == '_'; }
bool IsIdentChar(char c) { return isalnum((unsigned char)c) || c == '_'; }

// Lines, labels and bytes pile up in the fields and are not reset, so one object serves one
// source.
class Assembler {
   public:
    explicit Assembler(const std::string& name) : name_(name) {}

    // Writes *out only on success and *error only on failure; the first error ends the run.
    bool Run(const std::string& source, std::vector<u8>* out, std::string* error) {
        size_t pos = 0;
        // The "<=" gives an empty source one line. With "A\n" (size 2), pos goes 0, 2, 3, so an
        // empty second line is read before the loop ends.
        while (pos <= source.size()) {
            size_t nl = source.find('\n', pos);
            if (nl == std::string::npos) nl = source.size();
            std::string line = source.substr(pos, nl - pos);
            // Lets sources with CR LF line ends through.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            line_++;
            if (!Line(line)) {
                *error = err_;
                return false;
            }
            pos = nl + 1;
        }
        // Runs after the last line, when the labels are complete. The error uses the line saved in
        // the fixup, since line_ now stands at the end of the source.
        for (auto& f : fixups_) {
            auto it = labels_.find(f.label);
            if (it == labels_.end()) {
                *error = name_ + ":" + std::to_string(f.line) + ": unknown label '" + f.label + "'";
                return false;
            }
            Put32At(f.pos, it->second);
        }
        out->clear();
        // The header is put in front only now because .header may stand on a later line than the
        // commands.
        if (header_) {
            out->push_back((u8)(headerValue_ >> 8));
            out->push_back((u8)headerValue_);
        }
        out->insert(out->end(), body_.begin(), body_.end());
        return true;
    }

   private:
    // pos counts within body_, without the header, because it is used to patch body_; the label
    // values written there are offsets in the file.
    struct Fixup {
        u32 pos;
        std::string label;
        int line;
    };

    // Offsets in the file count the header's two bytes.
    u32 Here() const { return (u32)body_.size() + (header_ ? 2 : 0); }

    // Returning false lets callers write "return Fail(...)". The format indexes are 2 and 3
    // because the hidden this is argument 1. Message text beyond 255 bytes is cut off.
    bool Fail(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
        char buf[256];
        va_list ap;
        va_start(ap, fmt);
        vsnprintf(buf, sizeof buf, fmt, ap);
        va_end(ap);
        err_ = name_ + ":" + std::to_string(line_) + ": " + buf;
        return false;
    }

    // Keeps the low 8 bits, so -1 is stored as FF.
    void Put8(u32 v) { body_.push_back((u8)v); }
    // High byte first: 0x1234 gives 12 34.
    void Put16(u32 v) {
        Put8(v >> 8);
        Put8(v);
    }
    void Put32(u32 v) {
        Put16(v >> 16);
        Put16(v);
    }
    // Overwrites four bytes that Put32 reserved earlier, in the same high-byte-first order.
    void Put32At(u32 pos, u32 v) {
        for (int k = 0; k < 4; k++) body_[pos + k] = (u8)(v >> (24 - 8 * k));
    }

    // ---- lexing ----------------------------------------------------------------------------

    bool Lex(const std::string& s, size_t from, std::vector<Tok>* toks) {
        // Counts open parentheses, to tell a subtraction in a condition from the sign of an
        // operand in a list.
        int depth = 0;
        size_t i = from;
        while (i < s.size()) {
            char c = s[i];
            // Commas count as blanks, so "[1,2]" and "[1 2]" give the same tokens.
            if (isspace((unsigned char)c) || c == ',') {
                i++;
                continue;
            }
            // Strings are consumed whole further down, so a ';' inside quotes does not start a
            // comment.
            if (c == ';') break;
            bool prevOperand = !toks->empty() && (toks->back().kind == T_NUMBER || toks->back().kind == T_VAR ||
                                                  toks->back().kind == T_IDENT || toks->back().kind == T_RPAREN);
            if (c == '"') {
                size_t j = i + 1;
                while (j < s.size() && s[j] != '"') j += s[j] == '\\' ? 2 : 1;
                // A backslash as the last character moves j one past the end, so the test has to
                // be ">=".
                if (j >= s.size()) return Fail("unterminated string");
                toks->push_back({T_STRING, s.substr(i + 1, j - i - 1)});
                i = j + 1;
                continue;
            }
            // The position of a character in this string selects its kind below, so both lists
            // must keep the same order.
            static const char* singles = "[]{}()";
            if (strchr(singles, c)) {
                static const TokKind kinds[] = {T_LBRACK, T_RBRACK, T_LBRACE, T_RBRACE, T_LPAREN, T_RPAREN};
                toks->push_back({kinds[strchr(singles, c) - singles], std::string(1, c)});
                if (c == '(') depth++;
                if (c == ')') depth--;
                i++;
                continue;
            }
            // Inside parentheses a '-' after an operand is an operator: "($1 -3)" subtracts, while
            // "($1 == -3)" holds the number -3. Outside them "10 -3" is two operands, 10 and -3.
            bool negative = c == '-' && i + 1 < s.size() && isdigit((unsigned char)s[i + 1]) && !(depth > 0 && prevOperand);
            if (isdigit((unsigned char)c) || negative) {
                size_t j = i + 1;
                while (j < s.size() && (IsIdentChar(s[j]) || s[j] == '.')) j++;
                // Takes letters and dots too, so "0x1F" and "1.50" stay whole. Something like
                // "12ab" also becomes one token and is refused later by Number.
                toks->push_back({T_NUMBER, s.substr(i, j - i)});
                i = j;
                continue;
            }
            if (c == '$') {
                size_t j = i + 1;
                while (j < s.size() && (IsIdentChar(s[j]) || s[j] == ':')) j++;
                // The ':' belongs to the token, so "$12:3" gives "12:3" for Variable to split.
                toks->push_back({T_VAR, s.substr(i + 1, j - i - 1)});
                i = j;
                continue;
            }
            if (IsIdentStart(c) || c == '.') {
                size_t j = i + 1;
                while (j < s.size() && (IsIdentChar(s[j]) || s[j] == '@')) j++;
                // The '@' keeps a command and its explicit opcode in one token; Line takes them
                // apart.
                toks->push_back({T_IDENT, s.substr(i, j - i)});
                i = j;
                continue;
            }
            // The two-character operators come first, otherwise "<=" would match as "<" and leave
            // a stray "=".
            static const char* ops[] = {"==", "<=", ">=", "!=", "||", "&&", "<", ">", "+", "-", "*", "/", "%"};
            bool found = false;
            for (const char* op : ops) {
                if (s.compare(i, strlen(op), op) == 0) {
                    toks->push_back({T_OP, op});
                    i += strlen(op);
                    found = true;
                    break;
                }
            }
            if (!found) return Fail("unexpected '%c'", c);
        }
        return true;
    }

    // ---- numbers ---------------------------------------------------------------------------

    bool Number(const std::string& text, i64* v) {
        // Defined names are tried first. They cannot hide a number, because .equ takes only
        // identifiers and those do not begin with a digit.
        auto e = equ_.find(text);
        if (e != equ_.end()) {
            *v = e->second;
            return true;
        }
        const char* p = text.c_str();
        bool neg = *p == '-';
        if (neg) p++;
        if (!*p) return false;
        char* end;
        unsigned long long u;
        errno = 0;
        if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
            // strtoull itself would skip blanks or take a sign here, so a digit is demanded first.
            if (!isxdigit((unsigned char)p[2])) return false;
            u = strtoull(p + 2, &end, 16);
        } else {
            if (!isdigit((unsigned char)*p)) return false;
            u = strtoull(p, &end, 10);
        }
        // Refuses trailing characters, overflow and magnitudes above 32 bits. The result can still
        // run from -0xFFFFFFFF to 0xFFFFFFFF, so callers check their own range.
        if (*end || errno || u > 0xFFFFFFFFull) return false;
        *v = neg ? -(i64)u : (i64)u;
        return true;
    }

    // Both limits are inclusive. An identifier passes only if .equ has defined it; an unknown one
    // is reported as a missing value.
    bool Int(const Tok& t, i64 lo, i64 hi, i64* v, const char* what) {
        if ((t.kind != T_NUMBER && t.kind != T_IDENT) || !Number(t.text, v))
            return Fail("%s expected, found '%s'", what, t.text.c_str());
        if (*v < lo || *v > hi) return Fail("%s '%s' out of range", what, t.text.c_str());
        return true;
    }

    // Units with up to two decimals, in hundredths.
    bool Scaled(const Tok& t, i64* v) {
        // A defined name stands for whole units, so 3 becomes 300.
        auto e = equ_.find(t.text);
        if (t.kind == T_IDENT && e != equ_.end()) {
            *v = e->second * 100;
        } else {
            if (t.kind != T_NUMBER) return Fail("number expected, found '%s'", t.text.c_str());
            std::string s = t.text;
            size_t dot = s.find('.');
            std::string whole = s.substr(0, dot), frac = dot == std::string::npos ? "" : s.substr(dot + 1);
            if (frac.size() > 2 || frac.find_first_not_of("0123456789") != std::string::npos)
                return Fail("'%s': at most two decimals", s.c_str());
            // The sign is set aside because "-0" as a number would lose it. "-1.5" gives 1 * 100 +
            // 50 = 150, then -150; "-0.5" gives -50.
            bool neg = !whole.empty() && whole[0] == '-';
            i64 w = 0;
            if (!Number(neg ? whole.substr(1) : whole, &w)) return Fail("bad number '%s'", s.c_str());
            while (frac.size() < 2) frac += '0';
            *v = w * 100 + atoi(frac.c_str());
            if (neg) *v = -*v;
        }
        // Checked after scaling, so the largest number accepted is 21474836.47.
        if (*v < INT32_MIN || *v > INT32_MAX) return Fail("'%s' out of range", t.text.c_str());
        return true;
    }

    // $N or $N:T (tag 1 when not given).
    bool Variable(const Tok& t, u32* number, u32* tag, i64 maxNumber) {
        std::string s = t.text;
        *tag = 1;
        size_t colon = s.find(':');
        if (colon != std::string::npos) {
            i64 tg = 0;
            // Tag 0 is refused because operands use a zero byte there to mark a constant. "$12:3"
            // gives number 12 and tag 3.
            if (!Number(s.substr(colon + 1), &tg) || tg < 1 || tg > 255) return Fail("bad tag in '$%s'", s.c_str());
            *tag = (u32)tg;
            s = s.substr(0, colon);
        }
        i64 n = 0;
        // Number also resolves .equ names, so a variable can be written as '$' and a defined name.
        if (!Number(s, &n) || n < 0 || n > maxNumber) return Fail("bad variable '$%s'", t.text.c_str());
        *number = (u32)n;
        return true;
    }

    // ---- text ------------------------------------------------------------------------------

    // The bytes of a quoted text.  masked: the escapes of message text and the
    // mask; else a plain string (\\, \" and \xNN only).
    bool Text(const std::string& raw, bool masked, u8 endByte) {
        // Collects literal UTF-8 up to the next escape and converts it in one go. Escapes are
        // found before conversion, so a CP932 character whose second byte is 0x5C is not mistaken
        // for a backslash.
        std::string segment;
        bool pendingFF = false;  // a plain 0xFF waits for its pair byte
        // Stores one byte after checking it. In masked text FF opens a two-byte pair, so the byte
        // after it may equal the end byte, but 02 is refused because a colour needs its components
        // behind it. Elsewhere the end byte is refused, as it would cut the text short.
        auto plain = [&](u8 b) -> bool {
            if (pendingFF) {
                if (b == 0x02) return Fail("write a colour as \\c{r,g,b}");
                pendingFF = false;
            } else if (b == 0xFF && masked) {
                pendingFF = true;
            } else if (b == endByte) {
                return Fail(masked ? "byte 0x%02X would end the text" : "a string cannot hold byte 0x%02X", b);
            }
            Put8(masked ? b ^ MessageTextMask : b);
            return true;
        };
        // Has to run before each escape, or the escape's bytes would land ahead of the text
        // written before it.
        auto flush = [&]() -> bool {
            std::string cp;
            if (!SEEN_Utf8ToCp932(segment, &cp)) return Fail("text has a character without a CP932 form");
            segment.clear();
            for (char c : cp)
                if (!plain((u8)c)) return false;
            return true;
        };
        // Writes a complete FF pair, so it cannot start while an earlier FF still waits for its
        // second byte.
        auto pair = [&](u8 second) -> bool {
            if (pendingFF) return Fail("\\xFF must be followed by a byte");
            Put8(0xFF ^ MessageTextMask);
            Put8(second ^ MessageTextMask);
            return true;
        };
        for (size_t i = 0; i < raw.size(); i++) {
            if (raw[i] != '\\') {
                segment += raw[i];
                continue;
            }
            if (!flush()) return false;
            if (++i >= raw.size()) return Fail("'\\' at the end of a text");
            char e = raw[i];
            if (e == '\\' || e == '"') {
                if (!plain((u8)e)) return false;
            } else if (e == 'x') {
                // Exactly two digits are used: "\x414" is the byte 41 followed by the character 4.
                if (i + 2 >= raw.size() || !isxdigit((unsigned char)raw[i + 1]) || !isxdigit((unsigned char)raw[i + 2]))
                    return Fail("\\x needs two hex digits");
                if (!plain((u8)strtoul(raw.substr(i + 1, 2).c_str(), nullptr, 16))) return false;
                i += 2;
            } else if (masked && e == 'n') {
                if (!pair(0x01)) return false;
            } else if (masked && e == 'd') {
                if (!pair(0x03)) return false;
            } else if (masked && (e == 'N' || e == 'c')) {
                size_t close = raw.find('}', i);
                if (i + 1 >= raw.size() || raw[i + 1] != '{' || close == std::string::npos)
                    return Fail("\\%c needs {...}", e);
                std::string inner = raw.substr(i + 2, close - i - 2);
                // Leaves i on the '}', and the loop's own step then moves past it.
                i = close;
                if (e == 'N') {
                    i64 k = 0;
                    if (!Number(inner, &k) || k < 0 || k > 51) return Fail("name number '%s' is not 0 to 51", inner.c_str());
                    // Names 0 to 51 become second bytes 100 to 151, so \N{3} is the pair FF 67
                    // before masking.
                    if (!pair((u8)(100 + k))) return false;
                } else if (!Colour(inner, pair)) {
                    return false;
                }
            } else {
                return Fail("unknown escape '\\%c'", e);
            }
        }
        if (!flush()) return false;
        // Without this the end byte would be read as the second half of the pair and the text
        // would run on.
        if (pendingFF) return Fail("\\xFF must be followed by a byte");
        // The end byte of masked text is masked like the rest; a plain string ends in a bare zero.
        if (masked) {
            Put8(endByte ^ MessageTextMask);
        } else {
            Put8(0);
        }
        return true;
    }

    // \c{r,g,b}: the pair, then three components stored unmasked.
    template <class Pair>
    bool Colour(const std::string& inner, Pair& pair) {
        // Reuses Lex, which drops the commas. \c{255,$5,0} gives the masked pair FF 02, then 00
        // FF, 01 00 05 and 00 00: a constant is a zero and one byte, a variable its tag and a
        // 16-bit number.
        std::vector<Tok> parts;
        if (!Lex(inner, 0, &parts)) return false;
        if (parts.size() != 3) return Fail("\\c{} needs three components");
        if (!pair(0x02)) return false;
        for (const Tok& t : parts) {
            if (t.kind == T_VAR) {
                u32 n, tag;
                if (!Variable(t, &n, &tag, 0xFFFF)) return false;
                Put8(tag);
                Put16(n);
            } else {
                i64 v = 0;
                if (!Int(t, 0, 255, &v, "colour component")) return false;
                Put8(0);
                Put8((u32)v);
            }
        }
        return true;
    }

    // ---- operands ----------------------------------------------------------------------

    bool Target(const Tok& t) {
        // A name not defined by .equ so far is taken for a label. The position is noted before the
        // four placeholder bytes are added, so it points at the first of them.
        if (t.kind == T_IDENT && !equ_.count(t.text)) {
            fixups_.push_back({(u32)body_.size(), t.text, line_});
            Put32(0);
            return true;
        }
        // A number is stored as the offset itself, without adding the header's two bytes.
        i64 v = 0;
        if (!Int(t, 0, 0xFFFFFFFFll, &v, "target")) return false;
        Put32((u32)v);
        return true;
    }

    // The leading byte tells the two cases apart: zero for a constant, the tag for a variable. In
    // form 'w', 300 becomes 00 01 2C and $300 becomes 01 01 2C. A variable's number takes two
    // bytes whatever the form, while the form sets a constant's width.
    bool Tagged(const Tok& t, char form) {
        if (t.kind == T_VAR) {
            u32 n, tag;
            if (!Variable(t, &n, &tag, 0xFFFF)) return false;
            Put8(tag);
            Put16(n);
            return true;
        }
        i64 v = 0;
        Put8(0);
        switch (form) {
            case 'b':
            case 'i':
                // The range covers signed and unsigned spellings, so -1 and 255 both store FF.
                if (!Int(t, -128, 255, &v, "byte")) return false;
                Put8((u32)v);
                break;
            case 'w':
                if (!Int(t, -32768, 65535, &v, "word")) return false;
                Put16((u32)v);
                break;
            case 'l':
                if (!Int(t, INT32_MIN, 0xFFFFFFFFll, &v, "number")) return false;
                Put32((u32)v);
                break;
            case 'h':
                // Stored in hundredths: 1.5 becomes 00 00 00 96 after the zero tag.
                if (!Scaled(t, &v)) return false;
                Put32((u32)v);
                break;
        }
        return true;
    }

    // Encodes one parenthesised group and its false-branch target. The expression is built in a
    // separate buffer because its size and the target precede it in the output.
    bool Condition(const std::vector<Tok>& toks, size_t* i) {
        if (*i >= toks.size() || toks[*i].kind != T_LPAREN) return Fail("condition expected: (...)");
        std::vector<u8> e;
        int depth = 0;
        // The first token is known to be '(', so depth is 1 at the first test and the loop ends at
        // the matching ')'.
        do {
            if (*i >= toks.size()) return Fail("unbalanced parentheses");
            const Tok& t = toks[(*i)++];
            u8 kind = 0;
            u32 value = 0;
            // The index in this list is added to COND_EQ, and in the next to COND_ADD, so both
            // must keep the order of those codes.
            static const char* ops[] = {"==", "<=", ">=", "<", ">", "||", "&&", "!="};
            static const char* arith[] = {"+", "-", "*", "/", "%"};
            if (t.kind == T_LPAREN) {
                kind = COND_OPEN;
                depth++;
            } else if (t.kind == T_RPAREN) {
                kind = COND_CLOSE;
                depth--;
            } else if (t.kind == T_VAR) {
                u32 tag;
                if (!Variable(t, &value, &tag, 0xFFFFFFFFll)) return false;
                // An item has room for a kind and a value only, so a tag would be lost.
                if (t.text.find(':') != std::string::npos) return Fail("no tag in a condition's variable");
                kind = COND_VAR;
            } else if (t.kind == T_OP) {
                for (u8 k = 0; k < 8; k++)
                    if (t.text == ops[k]) kind = (u8)(COND_EQ + k);
                for (u8 k = 0; k < 5; k++)
                    if (t.text == arith[k]) kind = (u8)(COND_ADD + k);
            } else {
                i64 v = 0;
                if (!Int(t, INT32_MIN, 0xFFFFFFFFll, &v, "operand")) return false;
                kind = COND_CONST;
                value = (u32)v;
            }
            // An item takes five bytes, with a zero value for parentheses and operators. "($3 ==
            // 7)" has 5 items, so 25 bytes, plus the single end byte: 26.
            e.push_back(kind);
            for (int s = 24; s >= 0; s -= 8) e.push_back((u8)(value >> s));
        } while (depth > 0);
        e.push_back(COND_END);
        // The loop above only balances parentheses; whether operands and operators alternate is
        // left to this check.
        if (!SUB_CheckCondition(e.data(), (u32)e.size()))
            return Fail("malformed condition (one group; operands and operators in turn)");
        if (e.size() > 0xFFFF) return Fail("condition too long");
        if (*i >= toks.size()) return Fail("condition needs the target of its false branch");
        // Size, target, expression, in this order. Target notes the current end of body_ for its
        // fixup, so the expression must not be appended before it.
        Put16((u32)e.size());
        if (!Target(toks[(*i)++])) return false;
        body_.insert(body_.end(), e.begin(), e.end());
        return true;
    }

    // Walks the layout from layout up to end, taking tokens from *i onwards. The explicit end lets
    // the method call itself on the part between '[' and ']' for each list item.
    bool Operands(const std::vector<Tok>& toks, size_t* i, const char* layout, const char* end) {
        // These are local to the call, so a nested call for an item cannot disturb the outer
        // count. The layout has to name '#' or '%' before its list for the count to land in the
        // right place.
        u32 countPos = 0, countWidth = 1;
        for (const char* c = layout; c < end; c++) {
            if (*c == '#' || *c == '%') {
                // The count of the list that follows, filled in there.
                countPos = (u32)body_.size();
                countWidth = *c == '#' ? 1 : 2;
                if (countWidth == 1) {
                    Put8(0);
                } else {
                    Put16(0);
                }
                // The count has no token of its own, so the step of *i at the bottom is skipped.
                continue;
            }
            if (*c == 'c') {
                if (!Condition(toks, i)) return false;
                // Condition has already moved *i past its group and target.
                continue;
            }
            if (*i >= toks.size()) return Fail("too few operands");
            const Tok& t = toks[*i];
            i64 v = 0;
            switch (*c) {
                case '1':
                    if (!Int(t, -128, 255, &v, "byte")) return false;
                    Put8((u32)v);
                    break;
                case '2':
                    if (!Int(t, -32768, 65535, &v, "word")) return false;
                    Put16((u32)v);
                    break;
                case '4':
                    if (!Int(t, INT32_MIN, 0xFFFFFFFFll, &v, "number")) return false;
                    Put32((u32)v);
                    break;
                case 'j':
                    if (!Target(t)) return false;
                    break;
                case 'b':
                case 'i':
                case 'w':
                case 'l':
                case 'h':
                    if (!Tagged(t, *c)) return false;
                    break;
                case 's':
                case 'm':
                case 'n':
                    if (t.kind != T_STRING) return Fail("text in quotes expected");
                    // 's' is a plain string, 'm' is masked text ending in 00, and 'n' is masked
                    // text ending in 01.
                    if (!Text(t.text, *c != 's', *c == 'n' ? 0x01 : 0x00)) return false;
                    break;
                case '[': {
                    const char* close = strchr(c, ']');
                    // More than one layout character between the brackets means each item needs
                    // braces: "[w]" has a distance of 2 and takes bare values, "[bw]" has 3 and
                    // takes {...}.
                    bool grouped = close - c > 2;
                    if (t.kind != T_LBRACK) return Fail("list expected: [...]");
                    (*i)++;
                    u32 count = 0;
                    while (*i < toks.size() && toks[*i].kind != T_RBRACK) {
                        if (grouped) {
                            if (toks[*i].kind != T_LBRACE) return Fail("list item expected: {...}");
                            (*i)++;
                        }
                        // Consumes one item's operands and leaves *i on the token after them.
                        if (!Operands(toks, i, c + 1, close)) return false;
                        if (grouped) {
                            if (*i >= toks.size() || toks[*i].kind != T_RBRACE) return Fail("'}' expected");
                            (*i)++;
                        }
                        count++;
                    }
                    if (*i >= toks.size()) return Fail("']' expected");
                    // The limit follows the width reserved for the count. An empty list passes and
                    // keeps the count 0.
                    if (count > (countWidth == 1 ? 255u : 65535u)) return Fail("list too long");
                    if (countWidth == 1) {
                        body_[countPos] = (u8)count;
                    } else {
                        body_[countPos] = (u8)(count >> 8);
                        body_[countPos + 1] = (u8)count;
                    }
                    // Continues the layout after the ']', and the common step below skips the ']'
                    // token.
                    c = close;
                    break;
                }
            }
            (*i)++;
        }
        return true;
    }

    // ---- lines -----------------------------------------------------------------------------

    bool Directive(const std::string& line, size_t at, const std::string& name) {
        // Read by hand rather than by Lex, because bare hex such as "FF" would come out as an
        // identifier. Values are hexadecimal even without 0x, so "10" is the byte 16.
        if (name == ".bytes") {
            size_t i = at;
            while (i < line.size()) {
                while (i < line.size() && (isspace((unsigned char)line[i]) || line[i] == ',')) i++;
                if (i >= line.size() || line[i] == ';') break;
                size_t j = i;
                while (j < line.size() && !isspace((unsigned char)line[j]) && line[j] != ',' && line[j] != ';') j++;
                std::string b = line.substr(i, j - i);
                // Only a longer text loses its prefix, so a lone "0x" keeps its 'x' and is refused
                // below.
                if (b.size() > 2 && (b[1] == 'x' || b[1] == 'X')) b = b.substr(2);
                if (b.empty() || b.size() > 2 || b.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                    return Fail("bad byte '%s'", line.substr(i, j - i).c_str());
                Put8((u32)strtoul(b.c_str(), nullptr, 16));
                i = j;
            }
            return true;
        }
        std::vector<Tok> toks;
        if (!Lex(line, at, &toks)) return false;
        i64 v = 0;
        if (name == ".header") {
            // A failure inside Int stores its own message first, which this one then replaces.
            if (toks.size() != 1 || !Int(toks[0], 0, 0xFFFF, &v, "header")) return Fail(".header takes one value");
            headerValue_ = (u16)v;
            return true;
        }
        if (name == ".noheader") {
            // Labels store offsets that count the header, so dropping it after a label would leave
            // that label 2 too high.
            if (!toks.empty() || !body_.empty() || !labels_.empty()) return Fail(".noheader comes first, alone");
            header_ = false;
            return true;
        }
        if (name == ".equ") {
            // Lex gives names with a leading '.' the same kind as identifiers, so they are
            // excluded here.
            if (toks.size() != 2 || toks[0].kind != T_IDENT || toks[0].text[0] == '.')
                return Fail(".equ takes a name and a value");
            if (!Int(toks[1], INT32_MIN, 0xFFFFFFFFll, &v, "value")) return false;
            // A name keeps one value for the rest of the source, since earlier lines have already
            // used it.
            if (equ_.count(toks[0].text)) return Fail("'%s' is already defined", toks[0].text.c_str());
            equ_[toks[0].text] = v;
            return true;
        }
        return Fail("unknown directive '%s'", name.c_str());
    }

    // Takes the labels at the front, possibly several, then at most one directive or command.
    // Blank and comment-only lines succeed without output.
    bool Line(const std::string& line) {
        size_t i = 0;
        for (;;) {
            while (i < line.size() && isspace((unsigned char)line[i])) i++;
            if (i >= line.size() || line[i] == ';') return true;
            // A label: name followed by ':'.
            size_t j = i;
            while (j < line.size() && IsIdentChar(line[j])) j++;
            if (j > i && IsIdentStart(line[i]) && j < line.size() && line[j] == ':') {
                std::string label = line.substr(i, j - i);
                if (labels_.count(label)) return Fail("label '%s' defined twice", label.c_str());
                // The label is the file offset of whatever is written next, on this line or a
                // later one.
                labels_[label] = Here();
                i = j + 1;
                continue;
            }
            break;
        }
        if (line[i] == '.') {
            size_t j = i + 1;
            while (j < line.size() && IsIdentChar(line[j])) j++;
            // Hands over the untouched rest of the line, since .bytes reads it differently from
            // the other directives.
            return Directive(line, j, line.substr(i, j - i));
        }
        std::vector<Tok> toks;
        if (!Lex(line, i, &toks)) return false;
        // Reached by a line holding only commas, which Lex drops.
        if (toks.empty()) return true;
        if (toks[0].kind != T_IDENT) return Fail("command expected");
        std::string mnemonic = toks[0].text;
        size_t at = mnemonic.find('@');
        std::string name = mnemonic.substr(0, at);
        const SUB_OpcodeInfo* info = SUB_FindOpcodeName(name.c_str());
        // NOP is recognised in upper or lower case and apart from the table; it takes no operands
        // and has opcode 2 unless '@' gives another.
        bool nop = !strcasecmp(name.c_str(), "NOP");
        if (!info && !nop) return Fail("unknown command '%s'", name.c_str());
        u32 op = nop ? 0x0002 : info->Opcode;
        if (at != std::string::npos) {
            i64 v = 0;
            if (!Number(mnemonic.substr(at + 1), &v) || v < 0 || v > 0xFFFF)
                return Fail("bad opcode in '%s'", mnemonic.c_str());
            const SUB_OpcodeInfo* other = SUB_FindOpcode((u16)v);
            // An explicit opcode must belong to the same command name in the table. For NOP it is
            // the reverse: the opcode must be one the table does not know.
            if (nop ? other != nullptr : (!other || strcmp(other->Name, info->Name) != 0))
                return Fail("opcode 0x%04X is not %s", (unsigned)v, nop ? "free" : info->Name);
            op = (u32)v;
        }
        // The opcode goes out before the operands, whose fixups and counts rely on the position in
        // body_.
        Put16(op);
        size_t k = 1;
        const char* layout = nop ? "" : info->Layout;
        if (!Operands(toks, &k, layout, layout + strlen(layout))) return false;
        // Operands stops at the end of the layout, so leftover tokens are noticed only here.
        if (k != toks.size()) return Fail("too many operands for %s", name.c_str());
        return true;
    }

    std::string name_;
    // Raised before a line is handled, so the first line is number 1 in messages.
    int line_ = 0;
    std::string err_;
    // Holds the bytes without the header; Here() adds its two bytes when a label needs a file
    // offset.
    std::vector<u8> body_;
    bool header_ = true;
    u16 headerValue_ = 0;
    std::map<std::string, u32> labels_;
    // 64 bits wide, so that both -1 and 0xFFFFFFFF keep their own value until an operand's range
    // is checked.
    std::map<std::string, i64> equ_;
    std::vector<Fixup> fixups_;
};

}  // namespace

// Makes a new Assembler for each call, so labels and names do not carry over between sources.
bool SEEN_Assemble(const std::string& source, const std::string& name, std::vector<u8>* out, std::string* error) {
    Assembler a(name);
    return a.Run(source, out, error);
}
