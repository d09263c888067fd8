// data_name: what a data file named on the zdb command line is: a plain
// path, a logical file name of the current data base (DBASE), or
// database~logical, looked up as the library's dlopen looks it up. A file
// named by its path that the logical file directory lists as a logged
// logical file is opened for changes by that logical name, so that the
// library writes its changes to the data base's transaction log.
#pragma once

#include <string>

#include "file_lock.h"

namespace zdb {

struct DataName {
  std::string path;       // the data file (no extension)
  std::string open_name;  // the name to give dlopen
};

// Fills out for the name. False with the library's error recorded when a
// database~logical name cannot be looked up (a plain name that is no
// logical file name is a path). Leaves no lookup error pending otherwise.
bool resolve_data_name(const std::string& name, Use use, DataName& out);

}  // namespace zdb
