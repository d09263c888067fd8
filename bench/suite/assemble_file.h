// assemble_file: a report's assembler text turned into the report file zar
// runs, for the benchmarks that time reports.
#pragma once

#include <string>

namespace suite {

// Assembles text into the file at path. False, with the assembler's message
// on standard error, when the text does not assemble.
bool assemble_to(const char* text, const std::string& path);

}  // namespace suite
