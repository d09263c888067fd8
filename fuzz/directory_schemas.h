// directory_schemas: the dictionaries of the data base directory and the
// logical file directory under which directory_fuzz reads its files (shared
// with the seed maker). They are the schemas of examples/directories.
#pragma once

namespace fuzz {

inline const char* const kDbaseSchema =
    "access indexed\n"
    "field name      string 32\n"
    "field reserved  string 64\n"
    "field directory string 45\n"
    "field log       string 71\n"
    "key name\n";

inline const char* const kLfileSchema =
    "access indexed\n"
    "field database  string 32\n"
    "field logical   string 32\n"
    "field reserved  string 64\n"
    "field path      string 71\n"
    "field logged    boolean\n"
    "key database logical\n";

// The data file "pfile" that the seeds' logical files name, in the working
// directory of the target.
inline const char* const kPartsSchema = "field code char 4\nfield qty integer\nkey code\n";

}  // namespace fuzz
