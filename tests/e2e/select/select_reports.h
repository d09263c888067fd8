// select_reports: the customer file and report pieces the SELECT, sorting
// and keyed lookup end-to-end tests share.
#pragma once

#include <string>
#include <vector>

#include "support/zar_run.h"

namespace select_e2e {

// An indexed file: key custno (read by key #0 or index #0), index qty
// (#1), index name (#2).
inline const char kCustSchema[] =
    "access indexed\n"
    "field custno long\n"
    "field name char 10\n"
    "field qty integer\n"
    "field balance money\n"
    "field tags integer[3]\n"
    "key custno\n"
    "index qty\n"
    "index name\n";

// Records 1 to 5 in this order.
inline const char kCustomers[] =
    "custno,name,qty,balance,tags[1],tags[2],tags[3]\n"
    "1,SMITH,15,12000.00,3,1,2\n"
    "2,JONES,5,999.00,1,2,3\n"
    "3,BROWN,12,50.50,2,3,1\n"
    "4,SMYTHE,25,-3.00,9,0,0\n"
    "5,ADAMS,12,999.00,0,5,5\n";

inline std::string cust_tables(const char* flags = "0") {
  return std::string("file _parmf\nfile cust path=\"cust\" flags=") + flags +
         "\nvar custno\nvar name\nvar qty\nvar balance\nvar tags\n";
}

// Prints custno, name, qty and balance of the current customer.
inline const char kPrintCustomer[] =
    "    print len ( var custno ) ( const 3 )\n"
    "    print value ( str \" \" )\n"
    "    print len ( var name ) ( const 10 )\n"
    "    print len ( var qty ) ( const 3 )\n"
    "    print len ( var balance ) ( const 10 )\n"
    "    print nl\n";

// SELECT ALL on cust with the given condition, tree and sort lines (each
// may be empty: its operand is then 0), then Open and a READ loop that
// prints every record.
inline std::string select_report(const std::string& condition, const std::string& tree, const std::string& sort,
                                 const char* mode = "all") {
  std::string r = cust_tables() + "main:\n    select @1 " + mode + " cust next " +
                  (condition.empty() ? "0" : "cond") + " " + (tree.empty() ? "0" : "tree") + " " +
                  (sort.empty() ? "0" : "sort") + "\n";
  if (!condition.empty()) r += "cond:\n    .expr " + condition + "\n";
  if (!tree.empty()) r += "tree:\n" + tree;
  if (!sort.empty()) r += "sort:\n    .sort " + sort + "\n";
  r += "next:\n    open @2 cust\nloop:\n    test @3 done body ( eof cust )\nbody:\n";
  r += kPrintCustomer;
  r += "    read @4 cust\n    goto @5 loop\ndone:\n    end @6\n";
  return r;
}

// The page options of the runs: pages of `lines` lines, body from line 1.
inline std::vector<std::string> paged(std::vector<std::string> args, int lines = 12) {
  std::vector<std::string> all = {"-t1", "-l" + std::to_string(lines), "-b" + std::to_string(lines)};
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

// The body followed by the blank lines that fill its page.
inline std::string page(const std::string& body, int lines = 12) {
  int n = 0;
  for (char c : body) n += c == '\n';
  return body + std::string(static_cast<size_t>(lines > n ? lines - n : 0), '\n');
}

// The trace from its heading on (after the table dump), keeping the lines
// that contain one of the words.
inline std::string trace_lines(const std::string& err, const std::vector<std::string>& words) {
  std::string out;
  size_t at = err.find("Line\tInstr\tOperand\n");
  if (at == std::string::npos) return "<no trace>";
  at = err.find('\n', at) + 1;
  while (at < err.size()) {
    size_t end = err.find('\n', at);
    if (end == std::string::npos) end = err.size();
    const std::string line = err.substr(at, end - at);
    for (const std::string& w : words)
      if (line.find(w) != std::string::npos) {
        out += line + "\n";
        break;
      }
    at = end + 1;
  }
  return out;
}

}  // namespace select_e2e
