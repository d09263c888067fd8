// zrc_harness: compiling report-language sources with the built zrc inside a
// ZarSandbox, checking that zasm of zrc -S gives the same compiled report,
// and making data files with zdb for the dictionaries.
#pragma once

#include <string>
#include <vector>

#include "support/zar_run.h"

// Writes source to NAME (default r.zr) and runs zrc with args (default the
// file alone).
RunResult run_zrc(const ZarSandbox& box, const std::string& source, const std::vector<std::string>& args = {},
                  const std::string& name = "r.zr");

// Compiles source to r.rpt, expecting success without any message, and
// checks that assembling zrc -S of it gives the same bytes.
void compile_clean(const ZarSandbox& box, const std::string& source);

// compile_clean, then zar with args and r.rpt.
RunResult compile_and_run(const ZarSandbox& box, const std::string& source, std::vector<std::string> args = {});

// body padded with empty lines to a page of `lines` lines.
std::string page(const std::string& body, int lines);

// zdb create of a schema (its file line names the data file).
void make_data_file(const ZarSandbox& box, const std::string& schema);
