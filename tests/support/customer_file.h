// customer_file: the customer files that the data tests make. Every one
// has the fields id, name, city and balance, in that order; a test adds
// fields, keys and indexes of its own.
#pragma once

#include <string>

// The fields every customer file starts with, as schema lines.
inline constexpr char kCustomerFields[] =
    "field id long\n"
    "field name char 10\n"
    "field city string 12\n"
    "field balance money\n";

// The schema of a customer file: its access lines ("" for a sequential
// file), the customer fields, the test's own fields, then its key and
// index lines.
inline std::string customer_schema(const std::string& access, const std::string& more_fields,
                                   const std::string& keys) {
  return access + kCustomerFields + more_fields + keys;
}
