// shop_base: a small data base for the tests that run zdb and zar on
// logged files: the library directory lib/ with its data base and logical
// file directories, the data base "shop" in data/ with its transaction log
// data/journal, and three logged files of each access method (items:
// indexed with a secondary index; codes: hashed; notes: sequential) and one
// file that is not logged (plain).
#pragma once

#include <string>
#include <vector>

#include "run_program.h"

namespace reliability {

// The environment that finds the data base: TESRA, DBASE, COUNTRY, TZ.
std::vector<std::string> shop_env(const ScratchDir& dir);

// Makes lib/, data/, the directories, the empty files and the empty log.
// Returns "" or what went wrong.
std::string make_shop(const ScratchDir& dir);

// Runs zdb with the shop's environment.
Result zdb_shop(const ScratchDir& dir, const std::vector<std::string>& args);

}  // namespace reliability
