# Writes the bytes of IN as a C++ array named TALVEK_EMBED_${IDENT} into OUT.
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" hexlen)
math(EXPR size "${hexlen} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){32})" "\\1\n" body "${body}")
file(WRITE ${OUT} "// Generated from ${IN}\nextern const unsigned char TALVEK_EMBED_${IDENT}[];\nextern const unsigned int TALVEK_EMBED_${IDENT}_size;\nconst unsigned char TALVEK_EMBED_${IDENT}[] = {\n${body}0};\nconst unsigned int TALVEK_EMBED_${IDENT}_size = ${size};\n")
