// The scenario language of talvek-tool: an assembler from readable source
// to scenario files "SEEN%04d.TXT" and a disassembler back to the same
// source form (docs/scenario-language.md).
#pragma once

#include <string>
#include <vector>

#include "shared/types.h"

// Source (UTF-8) to file bytes.  On failure *error names the line and the
// problem ("NAME:LINE: ...").
bool SEEN_Assemble(const std::string& source, const std::string& name, std::vector<u8>* out, std::string* error);

// File bytes to source.  Assembling the result gives the same bytes.
std::string SEEN_Disassemble(const std::vector<u8>& file);

// One CP932 character (1 or 2 bytes) as UTF-8, only when converting it back
// gives the same bytes.
bool SEEN_CharToUtf8(const u8* bytes, u32 n, std::string* out);
// UTF-8 text to CP932 bytes; false when a character has no CP932 form.
bool SEEN_Utf8ToCp932(const std::string& text, std::string* out);
