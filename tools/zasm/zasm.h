// zasm: our report assembler. It reads the text form of a compiled report
// (tables, labels, statements with their operands, postfix expressions as
// mnemonics, constants and strings; see docs/zasm.md) and writes the compiled
// report; the disassembler turns a compiled report back into that text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report_model.h"

// Text to model; on failure *error holds "line N: what was wrong".
bool assemble(const std::string& text, ReportModel* model, std::string* error);

// Text to the bytes of a compiled report file.
bool assemble_report(const std::string& text, std::vector<uint8_t>* bytes, std::string* error);

// A compiled report back to zasm text that assembles to the same bytes (for a
// report whose reserved bytes are zero). A report whose code fails the
// load-time check is still listed, with the fault in a comment; a report
// whose tables cannot be read gives false and the loader's message.
bool disassemble(const std::vector<uint8_t>& bytes, const char* name, std::string* text, std::string* error);
