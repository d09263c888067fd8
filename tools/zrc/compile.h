// compile: a report's source text to the model of its compiled report, the
// one that zasm writes from, so that everything zrc compiles zasm -d lists.
#pragma once

#include <functional>
#include <string>

#include "diagnostics.h"
#include "dt/dt.h"
#include "report_model.h"

// Reads the dictionary of the data file at path (already expanded from the
// environment): true with *dict filled and *where naming the dictionary for
// messages, or false with *error saying why.
using DictionaryLoader =
    std::function<bool(const std::string& path, Dictionary* dict, std::string* where, std::string* error)>;

// The dictionaries of the data files as the library reads them: the path as
// a logical file name of the data base or as a plain path, like zar's open.
bool load_dictionary(const std::string& path, Dictionary* dict, std::string* where, std::string* error);

// Compiles source; true when no error was found (warnings may be in diag).
bool compile_report(const std::string& source, const DictionaryLoader& load, ReportModel* model, Diagnostics* diag);

// The zasm text of a compiled report, each statement headed by the source
// line it came from when that line changes.
bool report_listing(const std::vector<uint8_t>& bytes, const std::string& name, const std::string& source,
                    std::string* text, std::string* error);
