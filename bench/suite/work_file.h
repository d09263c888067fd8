// work_file: a zar sort work file from a seeded generator: a 20-character
// name, "^", a money amount, "^^" and the record number, one line each.
#pragma once

#include <string>

namespace suite {

// Writes lines lines to path; false when it cannot be written.
bool make_work_file(const std::string& path, long lines);

}  // namespace suite
