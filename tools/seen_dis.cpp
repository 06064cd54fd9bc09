// The disassembler: scenario file bytes back to the scenario language.
//
// Commands are decoded one after the other from offset 2 by the operand
// layouts of the opcode set.  Whatever cannot be written as a command (a
// command cut off by the end of the file, a malformed condition) is written
// as raw bytes, so assembling the output always gives the file back.
#include <cinttypes>
#include <cstdarg>
#include <cstring>
#include <cstdio>
#include <map>
#include <set>

#include "script/sub_condition.h"
#include "script/sub_globals.h"
#include "script/sub_opcodes.h"
#include "tools/seen.h"

namespace {

// Turns a scenario file into source text in two passes: the first decodes the commands in
// sequence, the second prints them with labels. Reader does the bounds-checked big-endian reads,
// and Decoder walks an opcode's layout string with it, appending operand text to a Decoded. A jump
// target can't be named until every command start is known, so Decoded keeps it as an offset plus
// its place in the text, and SEEN_Disassemble fills in a label or number last. A failed decode is
// thrown away whole and its bytes are printed instead.
struct Reader {
    const std::vector<u8>& f;
    u32 p;
    bool ok = true;
    // The sum is taken in 64 bits so that a large n can't wrap around and pass the check.
    bool Has(u32 n) const { return ok && (u64)p + n <= f.size(); }
    u32 Raw(u32 n) {
        if (!Has(n)) {
            // The failure sticks: later reads also return 0 without moving p, so callers may read
            // several fields and test ok once.
            ok = false;
            return 0;
        }
        u32 v = 0;
        for (u32 k = 0; k < n; k++) v = v << 8 | f[p + k];
        p += n;
        return v;
    }
};

std::string Fmt(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt(const char* fmt, ...) {
    // Longer results are cut to 63 characters, so text of open length is appended to strings
    // directly instead of passing through here.
    char buf[64];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

// Tag 1 is the default and is left out: number 12 gives $12 with tag 1 and $12:3 with tag 3.
std::string Var(u32 number, u32 tag) { return tag == 1 ? Fmt("$%u", number) : Fmt("$%u:%u", number, tag); }

std::string Scaled(i32 v) {
    // Widened first because the lowest i32 has no positive counterpart in 32 bits. The sign is
    // printed separately, since -5 has a whole part of 0 and must still come out as -0.05.
    i64 a = v < 0 ? -(i64)v : v;
    return Fmt("%s%" PRId64 ".%02d", v < 0 ? "-" : "", a / 100, (int)(a % 100));
}

// Text between quotes: printable ASCII as it is, CP932 characters that
// convert both ways as UTF-8, everything else as \xNN.
void TextByte(std::string* out, const std::vector<u8>& b, size_t* k) {
    u8 c = b[*k];
    if (c == '"' || c == '\\') {
        *out += '\\';
        *out += (char)c;
        *k += 1;
        return;
    }
    if (c >= 0x20 && c < 0x7F) {
        *out += (char)c;
        *k += 1;
        return;
    }
    std::string u;
    bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    // Both bytes are consumed together, so a trail byte of 0x5C isn't escaped as a backslash. A
    // lead byte at the very end, or a pair that doesn't convert, falls through to \xNN for the
    // lead alone.
    if (lead && *k + 1 < b.size() && SEEN_CharToUtf8(&b[*k], 2, &u)) {
        *out += u;
        *k += 2;
        return;
    }
    // In CP932 this range holds the single-byte half-width katakana.
    if (c >= 0xA1 && c <= 0xDF && SEEN_CharToUtf8(&b[*k], 1, &u)) {
        *out += u;
        *k += 1;
        return;
    }
    *out += Fmt("\\x%02X", c);
    *k += 1;
}

std::string Quote(const std::vector<u8>& plain) {
    std::string out = "\"";
    for (size_t k = 0; k < plain.size();) TextByte(&out, plain, &k);
    return out + "\"";
}

// A masked text with its escapes; the reader has checked its extent.
std::string MaskedText(const u8* p, u32 n, u8 endByte) {
    std::string out = "\"";
    // Characters are gathered before writing because a two-byte character can only be converted
    // when both its bytes are at hand.
    std::vector<u8> run;  // plain characters not yet written
    auto flush = [&]() {
        for (size_t k = 0; k < run.size();) TextByte(&out, run, &k);
        run.clear();
    };
    u32 i = 0;
    while (i < n) {
        u8 b = p[i++] ^ MessageTextMask;
        if (b == endByte) break;
        if (b != 0xFF) {
            run.push_back(b);
            continue;
        }
        // The pending characters come before this escape, so they must be written first to keep
        // the order.
        flush();
        u8 c = p[i++] ^ MessageTextMask;
        if (c == 0x01) {
            out += "\\n";
        } else if (c == 0x02) {
            out += "\\c{";
            for (int k = 0; k < 3; k++) {
                // Unlike the code before them, these tags and values are read without the mask.
                // Tag 0 is followed by a one-byte number, any other tag by a two-byte variable
                // number: 00 05, 02 01 00, 00 00 gives \c{5,$256:2,0}.
                u8 tag = p[i++];
                if (tag == 0) {
                    out += Fmt("%u", p[i++]);
                } else {
                    out += Var((u32)p[i] << 8 | p[i + 1], tag);
                    i += 2;
                }
                out += k < 2 ? "," : "}";
            }
        } else if (c == 0x03) {
            out += "\\d";
        } else if (c >= 100 && c <= 151) {
            // The codes 100 to 151 map to 0 to 51, so 103 is written \N{3}.
            out += Fmt("\\N{%u}", c - 100);
        } else {
            out += Fmt("\\xFF\\x%02X", c);
        }
    }
    flush();
    return out + "\"";
}

// One decoded command: its text (with targets still as offsets) and where
// the next one starts.
struct Decoded {
    std::string text;
    // Kept in ascending text position, which the final insertion from back to front relies on.
    std::vector<std::pair<size_t, u32>> targets;  // where in text, which offset
    u32 next;
};

class Decoder {
   public:
    Decoder(const std::vector<u8>& f) : f_(f) {}

    // Decodes the operands of layout at the reader into *d.  False when they
    // do not fit the file or are not well made.
    bool Operands(Reader* r, const char* layout, const char* end, Decoded* d) {
        // Set by '#' or '%' and used by the '[' that follows. It isn't printed, as the number of
        // items in the brackets shows it; a nested call has its own.
        u32 count = 0;
        for (const char* c = layout; c < end; c++) {
            switch (*c) {
                case '1': d->text += Fmt(" %u", r->Raw(1)); break;
                case '2': d->text += Fmt(" %u", r->Raw(2)); break;
                case '4': d->text += Fmt(" %d", (i32)r->Raw(4)); break;
                case 'j': Target(d, r->Raw(4)); break;
                case 'b':
                case 'i':
                case 'w':
                case 'l':
                case 'h': Tagged(r, *c, d); break;
                case 's': {
                    std::vector<u8> s;
                    for (;;) {
                        // A string with no zero byte before the end of the file fails the whole
                        // command.
                        if (!r->Has(1)) return false;
                        u8 b = (u8)r->Raw(1);
                        if (!b) break;
                        s.push_back(b);
                    }
                    d->text += " " + Quote(s);
                    break;
                }
                case 'm':
                case 'n': {
                    if (!r->ok || r->p > f_.size()) return false;
                    u8 endByte = *c == 'm' ? 0x00 : 0x01;
                    u32 n = SUB_MaskedTextLength(f_.data() + r->p, (u32)f_.size() - r->p, endByte);
                    // A length of 0 means no usable text was found, and MaskedText must not run
                    // without a checked extent.
                    if (!n) return false;
                    d->text += " " + MaskedText(f_.data() + r->p, n, endByte);
                    r->p += n;
                    break;
                }
                case 'c':
                    if (!Condition(r, d)) return false;
                    break;
                case '#':
                case '%': count = r->Raw(*c == '#' ? 1 : 2); break;
                case '[': {
                    const char* close = c;
                    while (*close != ']') close++;
                    // More than one layout letter between the brackets means several operands per
                    // item, so each item gets braces: "[j]" prints plain items, "[wj]" prints
                    // {...} groups.
                    bool grouped = close - c > 2;
                    d->text += " [";
                    for (u32 k = 0; k < count && r->ok; k++) {
                        Decoded item;
                        // The item is decoded into its own Decoded by running the inner layout
                        // again, up to but not including the bracket.
                        if (!Operands(r, c + 1, close, &item)) return false;
                        std::string prefix = std::string(k ? " " : "") + (grouped ? "{" : "");
                        // Item positions are moved into the outer text. The 1 taken off is the
                        // item's leading space, dropped by substr below: with 10 characters so
                        // far, a prefix of 2 and a position of 3, the target lands at 14.
                        for (auto& tg : item.targets)
                            d->targets.push_back({d->text.size() + prefix.size() + tg.first - 1, tg.second});
                        d->text += prefix + item.text.substr(1) + (grouped ? "}" : "");
                    }
                    d->text += "]";
                    // Continues after the bracket, as the inner letters have been handled by the
                    // recursion.
                    c = close;
                    break;
                }
                default: return false;
            }
            // One test here covers the plain reads above, whose text may hold a false 0; the
            // caller discards it.
            if (!r->ok) return false;
        }
        return true;
    }

   private:
    void Target(Decoded* d, u32 t) {
        d->text += " ";
        // The recorded position is just after the space, where the label or number goes later.
        d->targets.push_back({d->text.size(), t});
    }

    void Tagged(Reader* r, char form, Decoded* d) {
        u32 tag = r->Raw(1);
        if (!r->ok) return;
        // A nonzero tag means a two-byte variable number whatever the form; only a zero tag leaves
        // a literal whose width depends on the form.
        if (tag) {
            d->text += " " + Var(r->Raw(2), tag);
            return;
        }
        switch (form) {
            case 'b':
            case 'i': d->text += Fmt(" %u", r->Raw(1)); break;
            case 'w': d->text += Fmt(" %u", r->Raw(2)); break;
            case 'l': d->text += Fmt(" %d", (i32)r->Raw(4)); break;
            case 'h': d->text += " " + Scaled((i32)r->Raw(4)); break;
        }
    }

    bool Condition(Reader* r, Decoded* d) {
        // The file stores length, target, then expression, while the source has the target last,
        // so it is held back until the expression is written.
        u32 len = r->Raw(2);
        u32 target = r->Raw(4);
        if (!r->Has(len)) return false;
        const u8* e = f_.data() + r->p;
        if (!SUB_CheckCondition(e, len)) return false;
        std::string t = " ";
        u8 prev = 0;
        // Each token is a kind byte and a four-byte big-endian value. The bound leaves a single
        // closing byte unread.
        for (u32 k = 0; k + 1 < len; k += COND_TOKEN_SIZE) {
            u8 kind = e[k];
            u32 v = (u32)e[k + 1] << 24 | (u32)e[k + 2] << 16 | (u32)e[k + 3] << 8 | e[k + 4];
            if ((kind == COND_OPEN || kind == COND_CLOSE) && v != 0) return false;  // not writable in the language
            // No space after an opening or before a closing parenthesis, so the tokens read as ($1
            // == 5).
            if (k && prev != COND_OPEN && kind != COND_CLOSE) t += " ";
            switch (kind) {
                case COND_OPEN: t += "("; break;
                case COND_CLOSE: t += ")"; break;
                case COND_VAR: t += Fmt("$%u", v); break;
                case COND_CONST: t += Fmt("%d", (i32)v); break;
                default: t += OperatorText(kind); break;
            }
            prev = kind;
        }
        r->p += len;
        d->text += t;
        Target(d, target);
        return true;
    }

    static const char* OperatorText(u8 kind) {
        switch (kind) {
            case COND_EQ: return "==";
            case COND_LE: return "<=";
            case COND_GE: return ">=";
            case COND_LT: return "<";
            case COND_GT: return ">";
            case COND_OR: return "||";
            case COND_AND: return "&&";
            case COND_NE: return "!=";
            case COND_ADD: return "+";
            case COND_SUB: return "-";
            case COND_MUL: return "*";
            case COND_DIV: return "/";
            case COND_MOD: return "%";
        }
        return "?";
    }

    const std::vector<u8>& f_;
};

// The mnemonic of an opcode: the name, with @opcode when the name's usual
// opcode is another one; opcodes without a command are NOP@opcode.
std::string Mnemonic(u16 op) {
    const SUB_OpcodeInfo* info = SUB_FindOpcode(op);
    // 0x0002 is what a bare NOP stands for, so only other unknown opcodes need their number
    // spelled out.
    if (!info) return op == 0x0002 ? "NOP" : Fmt("NOP@0x%04X", op);
    if (SUB_FindOpcodeName(info->Name)->Opcode != op) return Fmt("%s@0x%04X", info->Name, op);
    return info->Name;
}

std::string Bytes(const std::vector<u8>& f, u32 from, u32 to) {
    std::string out = ".bytes";
    for (u32 k = from; k < to; k++) out += Fmt(" %02X", f[k]);
    return out;
}

}  // namespace

std::string SEEN_Disassemble(const std::vector<u8>& f) {
    std::vector<Decoded> cmds;
    Decoder dec(f);
    u32 p = 2;
    while (p < f.size()) {
        Decoded d;
        // A single byte left over can't hold an opcode.
        if (f.size() - p < 2) {
            d.text = Bytes(f, p, (u32)f.size());
            d.next = (u32)f.size();
        } else {
            u16 op = (u16)(f[p] << 8 | f[p + 1]);
            const SUB_OpcodeInfo* info = SUB_FindOpcode(op);
            Reader r{f, p + 2};
            d.text = Mnemonic(op);
            // An unknown opcode has no operands here: it takes two bytes and decoding goes on
            // right after it.
            const char* layout = info ? info->Layout : "";
            if (dec.Operands(&r, layout, layout + strlen(layout), &d)) {
                d.next = r.p;
            } else {
                // Raw bytes: a malformed condition keeps its own extent, anything
                // else cut off by the end of the file takes the rest.
                u32 to = (u32)f.size();
                // The 8 bytes are opcode, length and target. At p = 0x10 with a length of 11 the
                // command ends at 0x23, so the commands after it can still be decoded.
                if (info && !strcmp(info->Layout, "c") && f.size() - p >= 8) {
                    u64 e = (u64)p + 8 + ((u32)f[p + 2] << 8 | f[p + 3]);
                    if (e <= f.size()) to = (u32)e;
                }
                // Drops the operands and targets gathered before the failure; a leftover target
                // would be inserted into the byte list.
                d = Decoded{};
                d.text = Bytes(f, p, to);
                d.next = to;
            }
        }
        cmds.push_back(d);
        p = cmds.back().next;
    }

    // Offsets where a command starts (and the end of the file) get labels.
    std::set<u32> starts;
    // Commands don't store their own start, so it is rebuilt from the previous command's next,
    // here and when printing.
    u32 at = 2;
    for (auto& d : cmds) {
        starts.insert(at);
        at = d.next;
    }
    starts.insert(at);
    // Only starts that some command refers to get a label line.
    std::set<u32> used;
    for (auto& d : cmds)
        for (auto& t : d.targets)
            if (starts.count(t.second)) used.insert(t.second);

    std::string out;
    // Too short for the two header bytes; an empty file gives .noheader and a bare .bytes line.
    if (f.size() < 2) {
        out += Bytes(f, 0, (u32)f.size()) + "\n";
        out.insert(0, ".noheader\n");
        return out;
    }
    if (f[0] || f[1]) out += Fmt(".header 0x%04X\n", f[0] << 8 | f[1]);
    at = 2;
    for (auto& d : cmds) {
        if (used.count(at)) out += Fmt("L%04X:\n", at);
        std::string text = d.text;
        // From last to first, because an insertion shifts everything behind it and would spoil the
        // later positions. A target inside a command or outside the file has no label and stays a
        // number such as 0x1F.
        for (size_t k = d.targets.size(); k-- > 0;) {
            u32 t = d.targets[k].second;
            text.insert(d.targets[k].first, used.count(t) ? Fmt("L%04X", t) : Fmt("0x%X", t));
        }
        out += "    " + text + "\n";
        at = d.next;
    }
    // A jump to the end of the file has no command to carry its label.
    if (used.count(at)) out += Fmt("L%04X:\n", at);
    return out;
}
