// help_pages: the text of `zdb --help` after the list of commands, and the
// page `zdb help COMMAND` prints after the command's usage line.
#include <cstring>

#include "commands.h"

namespace zdb {

// Keeps the program's help as constant text and finds a command's page by its name. kGeneralHelp
// is one block shared by all commands and starts with a newline, which sets it off from whatever
// was printed before it. The pages sit in kPages, private to this file, and command_page is the
// way in: it walks the table and hands back a pointer to the text. Nothing here is built at run
// time or changed, so the pointers stay good for the life of the program.
const char kGeneralHelp[] =
    "\n"
    "N names a data file: a path, a logical file name of the data base DBASE,\n"
    "or database~logical. Options that every command takes, anywhere after\n"
    "its name:\n"
    "  --wait     wait while another process holds the file, instead of refusing\n"
    "  --quiet    draw no progress line (load, reindex, check and recover draw\n"
    "             one on the error output when it is a terminal)\n"
    "  --help     print the command's page (as zdb help COMMAND does)\n"
    "zdb --version prints the version.\n"
    "\n"
    "Exit status: 0 done, 1 the work failed or found damage (one line on the\n"
    "error output says why), 2 wrong use.\n";

namespace {

// Filled by position, name first and then text. Both are const char*, so an entry with the two
// swapped would still compile and its page would simply not be found.
struct Page {
  // Compared byte for byte: case counts, and a shortened name finds nothing.
  const char* name;
  // Adjacent literals join into one string, so each printed line carries its own \n. Every page
  // ends with one, and the caller need not add it.
  const char* text;
};

// The text is written by hand and not derived from the option parsing, so a change to a command's
// options has to be made here as well; the three formats on the load page, for example, match the
// ones load_command accepts. The order of the entries does not matter to the lookup, but of two
// entries with the same name only the first would be found.
const Page kPages[] = {
    {"create",
     "Makes the data file PATH (or the schema's `file'), empty, with its\n"
     "dictionary PATH.d and, when the file has indexes, an empty index file\n"
     "PATH.i, from a schema (docs/zdb.md gives its form; - reads it from the\n"
     "standard input). Existing files are kept unless --replace is given.\n"
     "  --replace  make the files anew even when they exist\n"},
    {"describe",
     "Prints the dictionary of data file N in the schema form; feeding it\n"
     "back to zdb create makes the same dictionary.\n"},
    {"load",
     "Inserts records into data file N through the library, so every index\n"
     "is kept in step. FILE (- is the standard input) is read and converted\n"
     "whole first: a bad value refuses the load with its line number and\n"
     "nothing is inserted.\n"
     "  --format csv    a CSV file whose first line names the fields (the default)\n"
     "  --format json   JSON Lines as zdb dump --format json writes them\n"
     "  --format table  a table as zdb dump --format table writes it\n"
     "  --unique        refuse a row whose primary key is in the file already\n"
     "                  or on an earlier row\n"
     "  --quiet         no progress line\n"},
    {"dump",
     "Writes the active records of N on the standard output in record-number\n"
     "order, in a form zdb load reads back to the same records.\n"
     "  --format csv    a header naming the fields, then a line per record (the default)\n"
     "  --format json   JSON Lines: one object per record, typed\n"
     "  --format table  an aligned table with a header, for reading\n"},
    {"stat",
     "Prints what data file N holds: its access method and record length, its\n"
     "records (active, deleted, and in a hashed file the slots still free),\n"
     "the sizes of its data, dictionary and index files, and for each index\n"
     "its key, its depth, the blocks it takes, its entries and how full its\n"
     "blocks are. It only reads.\n"
     "  --format table  the figures for reading (the default)\n"
     "  --format json   one JSON object\n"},
    {"check",
     "Verifies N: whole records, status bytes, the chain of deleted records,\n"
     "hashed records reached by probing, and the structure of each index and\n"
     "its agreement with the data. One line per problem on the standard\n"
     "output, then a summary; status 1 when anything is wrong. It only reads.\n"
     "  --quiet  no progress line\n"},
    {"reindex",
     "Makes the index file of N anew from the data file and checks it. The\n"
     "new index is built beside the old one and put in its place only when it\n"
     "is complete, so a failure leaves the old index as it was.\n"
     "  --quiet  no progress line\n"},
    {"repair",
     "Cuts a partial last record off N, makes a missing index file, or one\n"
     "that does not agree with the data, anew, and then checks N as zdb check\n"
     "does.\n"},
    {"compact",
     "Rewrites N without its deleted records (a hashed file into fresh\n"
     "slots). Record numbers change: the standard output gets a CSV of each\n"
     "one that did, old,new.\n"},
    {"recover",
     "Makes the changes of the transaction log LOG again, in order, on the\n"
     "data files it names (restored from a backup), then indexes and checks\n"
     "them; nothing is changed unless every change could be made.\n"
     "  --undo   take the log's last run back out of the live files instead\n"
     "  --quiet  no progress line\n"},
    {"log",
     "Lists every record of the transaction log FILE, one line each; status 1\n"
     "when the log is damaged.\n"},
    {"help",
     "Prints the page of COMMAND: its usage line and what it does; without\n"
     "COMMAND, the list of commands and the options they share (as zdb --help\n"
     "does).\n"},
};

}  // namespace

// The name must not be null, since strcmp reads it. For "load" the entries create and describe
// compare unequal and the third gives its text.
const char* command_page(const char* name) {
  // The loop takes its length from the array, so a new page needs no count kept in step.
  for (const Page& p : kPages)
    if (std::strcmp(p.name, name) == 0) return p.text;
  // An unknown name gives a valid pointer rather than null, so the result can be printed or
  // measured without a null test.
  return "";
}

}  // namespace zdb
