// load_report: builds the ReportImage from the bytes of a compiled report.
// A compiled report is untrusted input: every count, length, index, chain
// link and code target is checked before use, and a file that fails any
// check is refused as a whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "report_image.h"

// Reads the parts in file order into image (which must be empty), expands
// the data files' path names and checks the code. Returns true on success;
// otherwise *message holds the fatal message for the report called name:
// "NAME must be re-compiled with new compiler" for a report of the previous
// compiler, "NAME is not a compiled report" for anything else. Allocation
// failures are fatal inside (guarded allocation).
bool load_report(const uint8_t* data, size_t size, const char* name, ReportImage& image, std::string* message);

// The same without the code check, for tools that show a damaged report.
bool load_report_tables(const uint8_t* data, size_t size, const char* name, ReportImage& image,
                        std::string* message);
