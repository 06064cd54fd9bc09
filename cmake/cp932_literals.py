#!/usr/bin/env python3
"""Rewrites a UTF-8 C++ source so that every string and character literal that
holds non-ASCII text spells its CP932 bytes as octal escapes.  Compilers that
cannot convert literals to CP932 themselves then give the same bytes.
Japanese literals belong in .cpp files: headers are not rewritten, and raw
strings and digit separators are not understood.  The rewritten file lives
elsewhere, so each #include "name" that names a file beside the source is
turned into that file's absolute path."""
import os
import sys


def escape(text):
    out = []
    for ch in text:
        if ord(ch) < 0x80:
            out.append(ch)
        else:
            out.extend("\\%03o" % b for b in ch.encode("cp932"))
    return "".join(out)


def rewrite(src):
    out = []
    i, n = 0, len(src)
    while i < n:
        c = src[i]
        if src.startswith("//", i):
            j = src.find("\n", i)
            j = n if j < 0 else j
            out.append(src[i:j])
            i = j
        elif src.startswith("/*", i):
            j = src.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(src[i:j])
            i = j
        elif c == '"' or c == "'":
            j = i + 1
            while j < n and src[j] != c:
                j += 2 if src[j] == "\\" else 1
            out.append(c + escape(src[i + 1:j]) + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def absolute_includes(src, folder):
    out = []
    for line in src.split("\n"):
        stripped = line.strip()
        if stripped.startswith("#include \"") and stripped.count('"') == 2:
            name = stripped.split('"')[1]
            local = os.path.join(folder, name)
            if not os.path.isabs(name) and os.path.exists(local):
                line = '#include "%s"' % os.path.abspath(local).replace("\\", "/")
        out.append(line)
    return "\n".join(out)


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        src = f.read()
    src = absolute_includes(src, os.path.dirname(os.path.abspath(sys.argv[1])))
    os.makedirs(os.path.dirname(os.path.abspath(sys.argv[2])), exist_ok=True)
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write('#line 1 "%s"\n' % sys.argv[1])
        f.write(rewrite(src))


if __name__ == "__main__":
    main()
