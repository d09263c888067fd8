// report_programs: the reports the suite times (zar assembler texts) and
// the same work for the sqlite3 shell and mawk.
#pragma once

namespace suite {

extern const char kFullReport[];   // every customer, five formatted fields
extern const char kFullSql[];      // the same lines from sqlite3
extern const char kFullAwk[];      // the same lines from mawk over the CSV
extern const char kGroupedReport[];  // a subtotal line per city, and the total
extern const char kGroupedSql[];     // the same lines from sqlite3

}  // namespace suite
