// report_programs: the reports the suite times and the same work for the
// sqlite3 shell and mawk (the texts of bench/reports/report_files_bench):
// a full listing of five formatted fields a line, and a report grouped by
// city through the index on city with a subtotal line per city.
#include "report_programs.h"

namespace suite {

const char kFullReport[] = R"(file _parmf
file customers path="customers"
var custno
var name
var city
var balance
var since
file _varf
main:
    open customers
next:
    test done line (eof customers)
line:
    print len (var custno) (const 8)
    print value (str "  ")
    print len (var name) (const 22)
    print len (var city) (const 14)
    print using (var balance) (str "-##########0.00")
    print value (str "  ")
    print using (var since) (str "mm/dd/yyyy")
    print nl
    read customers
    goto next
done:
    end
)";

const char kFullSql[] =
    "SELECT printf('%8d  %-22s%-14s%15.2f  %s', custno, name, city, balance, since) FROM customers";
const char kFullAwk[] = "NR > 1 { printf \"%8d  %-22s%-14s%15.2f  %s\\n\", $1, $2, $3, $5, $6 }";

const char kGroupedReport[] = R"(file _parmf
file customers path="customers"
var city
var balance flags=b
file _varf
var count type=long
var all type=long
var citytotal type=money flags=t total=balance
var grandtotal type=money flags=r total=balance
main:
    check customers 0 0 footing_done end fields var city
    print len (var city) (const 14)
    print using (var count) (str "#######0")
    print using (var citytotal) (str "-#############0.00")
    print nl
    assign count (const 0)
    return
footing_done:
    select all customers selected 0 0 order
order:
    .sort var city asc
selected:
    open customers
next:
    test done counted (eof customers)
counted:
    assign count (var count const 1 add)
    assign all (var all const 1 add)
    read customers
    goto next
done:
    print len (str "all") (const 14)
    print using (var all) (str "#######0")
    print using (var grandtotal) (str "-#############0.00")
    print nl
    end
)";

const char kGroupedSql[] =
    "SELECT printf('%-14s%8d%18.2f', city, count(*), sum(balance)) FROM customers GROUP BY city ORDER BY city;"
    "SELECT printf('%-14s%8d%18.2f', 'all', count(*), sum(balance)) FROM customers";

}  // namespace suite
