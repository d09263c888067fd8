// table: the aligned table of `zdb dump --format table`, which `zdb load
// --format table` reads back. A header line names the columns, a rule of
// dashes under each gives its width, and each record is one line, its
// values padded to the column widths (numbers to the right) and separated
// by two blanks. Widths count characters, not bytes (UTF-8). In a cell a
// backslash, a line end, a tab and other control characters are escaped
// (\\ \n \r \t \xHH); a value that begins or ends with a blank or begins
// with a quote is written between quotes (a quote inside as \"), and so
// is the first value of a record whose values are all empty, so that no
// record is a blank line.
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace zdb {

// The cell text of one value.
std::string table_cell(const std::string& value);

// The characters a text takes on the screen.
size_t table_columns(const std::string& text);

// One line of cells padded to the widths; right[i] aligns cell i right.
std::string table_line(const std::vector<std::string>& cells, const std::vector<size_t>& widths,
                       const std::vector<bool>& right);

// Reads a table: its column names, then each record's values (unescaped).
// False with a reason in error, and in *line the line at fault.
class TableReader {
 public:
  explicit TableReader(std::istream& in) : in_(in) {}
  bool header(std::vector<std::string>& names, std::string& error);
  // False at the end (error empty) or on a bad line (error set).
  bool record(std::vector<std::string>& values, std::string& error);
  long line() const { return line_; }

 private:
  std::istream& in_;
  long line_ = 0;
  std::vector<std::pair<size_t, size_t>> spans_;  // columns: first character, width
  bool cells(const std::string& text, std::vector<std::string>& out, std::string& error);
};

}  // namespace zdb
