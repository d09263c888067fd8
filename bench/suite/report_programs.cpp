// report_programs: the reports the suite times and the same work for the
// sqlite3 shell and mawk: a full listing of five formatted fields a line; a
// report grouped by city through the index on city with a subtotal line per
// city; a report sorted in an order no index gives; and a join of every
// invoice with its customer's name.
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

// Every customer by balance descending, then name: no index of the file
// gives that order, so SELECT writes the work file and zsort sorts it.
// Equal balances and names stay in record order, which is the order of
// the customer numbers; sqlite3 sorts the table (no index on those
// columns) and is told that last key.
const char kSortedReport[] = R"(file _parmf
file customers path="customers"
var custno
var name
var balance
main:
    select all customers next 0 0 sort
sort:
    .sort var balance desc var name asc
next:
    open customers
loop:
    test done line (eof customers)
line:
    print len (var custno) (const 8)
    print value (str "  ")
    print len (var name) (const 22)
    print using (var balance) (str "-##########0.00")
    print nl
    read customers
    goto loop
done:
    end
)";

const char kSortedSql[] =
    "SELECT printf('%8d  %-22s%15.2f', custno, name, balance) FROM customers ORDER BY balance DESC, name, custno";

// Every invoice with its customer's name, fetched by a keyed lookup into
// the customers' primary key; sqlite3 joins the invoices' table with the
// customers' (attached) on the customer's INTEGER PRIMARY KEY.
const char kJoinReport[] = R"(file _parmf
file invoices path="invoices"
var invoice
var customer
var amount
file customers path="customers"
var custno
var name
main:
    open invoices
loop:
    test done line (eof invoices)
line:
    print len (var invoice) (const 8)
    print value (str "  ")
    print len (var customer lookup var name) (const 22)
    print using (var amount) (str "-######0.00")
    print nl
    read invoices
    goto loop
done:
    end
)";

const char kJoinSql[] =
    "SELECT printf('%8d  %-22s%11.2f', invoice, name, amount) FROM invoices JOIN c.customers ON custno = customer "
    "ORDER BY invoice";

}  // namespace suite
