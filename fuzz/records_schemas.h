// records_schemas: the dictionaries, as schema text, under which
// records_fuzz reads its data and index files (shared with the seed maker).
#pragma once

namespace fuzz {

inline const char* const kRecordSchemas[] = {
    "access sequential\nfield code char 6\nfield qty integer\nfield price real\nkey code\nindex qty price\n",
    "access hashed\nrecords 7\nfield code char 4\nfield qty integer\nkey code\nindex qty\n",
    "access indexed\nfield code char 5\nfield price real\nfield when date\nkey code\nindex price when\n",
    "access sequential\nreuse\nfield name char 8\nfield n long\nkey name\nindex n name\nindex name\n",
};
inline constexpr int kRecordSchemaCount = sizeof kRecordSchemas / sizeof kRecordSchemas[0];

}  // namespace fuzz
