// e2e_texts: texts shared by the end-to-end tests.
#pragma once

#include <string>

// A report whose main program is End of code on line 7.
inline const char* kEndOnly = R"(
main:
    end @7
)";

// The table dump of a report with no tables and code_size code words.
inline std::string empty_dump(int code_size, int main_entry = 0) {
  return "\tReport writer tables\n\n"
         "File#\tFile name\tPath name\tVar Link\n"
         "\nVar#\tVariable name\tLink\tFlags\tType\t#elem\tEsize\tOffset\tTotal\n"
         "\nProc#\tProc name\tStart address\n"
         "\nStrings\n"
         "\nConstants\n"
         "\nCode size: " + std::to_string(code_size) + "\nMAIN entry point: " + std::to_string(main_entry) + "\n\f";
}

inline const char* kTraceHeader = "Line\tInstr\tOperand\n";
