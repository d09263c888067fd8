// load_journal: what makes a load all or nothing, also when the process is
// killed. Before a load changes anything it writes N.zdb-load~, a small
// journal naming the data file, the size it had and the index file it had
// (device and inode). The load then only adds records at the
// end of the data file and builds the new index in N.rebuild.i, beside the
// old one; it is done when that index has been synced and renamed over N.i
// and the journal removed.
//
// Every zdb command that takes a data file's lock first looks for a journal
// left by a load that did not end (undo_cut_load): while the index file is
// still the one the journal names, the load never finished, and its records
// are cut off the data file again and N.rebuild.i removed, so the file is
// as it was before the load. When N.i is another file, the load had put its
// new index in place and only the journal's removal was missing: the load
// stands. A journal cut short itself was never followed by a change.
#pragma once

#include <cstdint>
#include <string>

namespace zdb {

// The journal's name for the data file at path.
std::string load_journal_path(const std::string& data_path);

// Writes the journal of a load into the data file at path, which is
// data_size bytes long now. False with the reason. It is not synced: it
// guards against a kill, which loses nothing the process wrote; the load's
// records and index are synced before the index is put in place, so a
// crash of the whole system at worst leaves records that no index names
// yet, which `zdb check' reports and `zdb reindex' indexes.
bool begin_load_journal(const std::string& data_path, int64_t data_size, std::string& error);

// Removes the journal once the load stands: index_renamed when its index
// was put in place (the directory is synced otherwise).
bool end_load_journal(const std::string& data_path, bool index_renamed, std::string& error);

// What undo_cut_load found and did.
enum class CutLoad { None, Undone, Finished, Failed };

// Puts back the file of a load that did not end, as described above.
// Failed comes with the reason in error.
CutLoad undo_cut_load(const std::string& data_path, std::string& error);

}  // namespace zdb
