// report_model: a compiled report as zasm builds it, before it is written:
// header words, code words and the five tables, in their stored form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ModelFile {
  std::string name;        // at most 16 bytes
  int16_t path_index = 0;
  uint8_t flags = 0;
  int16_t var_link = -1;
};

struct ModelVar {
  std::string name;
  int16_t link = -1;
  int16_t file = 0;
  uint16_t flags = 0;
  int16_t type = 0;
  int16_t length = 0;
  int16_t esize = 0;
  int16_t elements = 1;
  int16_t total = -1;
  int16_t total_subscript = -1;
};

struct ModelProc {
  std::string name;
  int16_t start = 0;
};

struct ReportModel {
  int16_t magic = 2256;
  int16_t main_entry = 0;
  std::vector<int16_t> code;
  std::vector<ModelFile> files;
  std::vector<ModelVar> vars;
  std::vector<ModelProc> procs;
  std::vector<std::string> strings;  // stored with their terminating zero
  std::vector<double> constants;
};

// The compiled report file: the parts in the order the loader reads them.
std::vector<uint8_t> write_report(const ReportModel& model);
