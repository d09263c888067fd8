// data_file: the read state of a report's data file and the operations the
// data file statements (Open, READ, INSERT, UPDATE, DELETE), SELECT and the
// keyed lookup share. Files are FILE table indexes.
//
// Record buffer A is the one the library reads into and writes from; B
// holds the record the report currently sees. When a record becomes
// current the two are exchanged and A is refilled from B.
//
// Status after each library call (set_status): the current record number
// is the call's result; Error the library's code when it is negative, else
// 0; File-Full 1 for the file-full error; a failed read also sets the
// end-of-file state to 1.
#pragma once

#include <cstdint>

struct Runtime;
struct FileSymbol;

// Operations whose status set_status records; DO NOT CHANGE: they are the
// statements' opcodes.
inline constexpr int kOperationRead = 21;
inline constexpr int kOperationUpdate = 22;
inline constexpr int kOperationDelete = 23;
inline constexpr int kOperationInsert = 24;

// End-of-file states.
inline constexpr int16_t kEofRestart = -1;  // the next read starts from the first record
inline constexpr int16_t kEofReading = 0;
inline constexpr int16_t kEofAtEnd = 1;

// Eof, File-Full and Error to 0, the record number to 0. With whole, also
// ends the selection: the selection input is closed and the temporary file
// deleted, and the condition, sort key list, key number, index number and
// match list are cleared.
void reset_read_state(FileSymbol& f, bool whole);

// The next record by the file's strategy into buffer A, tested against the
// selection condition: 0 when one was read, 1 at the end (buffer A then
// holds zero bytes).
int read_next(Runtime& rt, int file);

// One record by the file's strategy into buffer A, untested; the outcome is
// in the file's status. Used by read_next.
void read_one_record(Runtime& rt, int file);

// Whether the record in buffer A satisfies the selection condition.
bool selection_condition_holds(Runtime& rt, int file);

// Every field's other value from buffer A (no value at the end of file).
void load_other_values(Runtime& rt, int file);
// Marks the fields' other values, just loaded by load_other_values, as the
// decoding of the record in buffer A: the next after_read_sequence of the
// file takes them as they are, unless a record was read (any library
// call's status set), buffer A written or any file's values loaded since.
// The test of a selection condition and the range check of a read by index
// decode the record first.
void mark_other_values_loaded(int file);
// Whether the mark stands for the file, which is still reading; the mark is
// used up either way.
bool take_other_values_loaded(Runtime& rt, int file);
// The mark is dropped (buffer A changes).
void drop_other_values_loaded();
// Every field's value (not an array) into buffer A.
void store_values(Runtime& rt, int file);
// The record in buffer A becomes current (slots and buffers exchanged).
void make_current(Runtime& rt, int file);
// The same, when the fields' other values still hold what load_other_values
// last decoded from buffer A (no statement ran since): the decoded values
// become current and the other slots take copies of them, as decoding the
// record again would make them. Arrays and fields whose value is reset on
// copy are decoded again.
void make_decoded_current(Runtime& rt, int file);

void set_status(FileSymbol& f, int operation);

// After a read: the End breaks on the record read, and when one was found
// it becomes current, its totals are added and the Start breaks run.
void after_read_sequence(Runtime& rt, int file, bool found);
