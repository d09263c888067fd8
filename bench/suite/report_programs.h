// report_programs: the reports the suite times (zar assembler texts) and
// the same work for the sqlite3 shell and mawk.
#pragma once

namespace suite {

extern const char kFullReport[];   // every customer, five formatted fields
extern const char kFullSql[];      // the same lines from sqlite3
extern const char kFullAwk[];      // the same lines from mawk over the CSV
extern const char kGroupedReport[];  // a subtotal line per city, and the total
extern const char kGroupedSql[];     // the same lines from sqlite3
extern const char kSortedReport[];   // every customer by balance descending, then name
extern const char kSortedSql[];      // the same lines from sqlite3
extern const char kJoinReport[];     // every invoice with its customer's name
extern const char kJoinSql[];        // the same lines from sqlite3, customers attached as c

}  // namespace suite
