// drec: records of data files and the finds. A data file is an array of
// fixed-length records addressed by record number: a status byte ('a'
// active, 'd' deleted, 0 unused), padding up to the data offset, then the
// fields. Without the reuse flag record n (n >= 1) starts at (n - 1) *
// record length; with it record n starts at n * record length and record 0
// is the control record (head of the chain of deleted records).
//
// The record routines keep every index in step (dix*). The finds read one
// record into the caller's buffer with dget and make it current; a failed
// find leaves the current record number at -1, which the next-finds refuse
// (1033) until a first-find starts a new sequence.
//
// Buffers: the caller's buffer is laid out by the file's field list, or,
// without one, is the record's data part as stored. Record numbers are
// 32-bit signed. Failures return -1 (or 0 where noted) with the error
// recorded (derror.h).
#pragma once

#include <cstddef>
#include <cstdint>

struct FileControlBlock;

// Status bytes. DO NOT CHANGE: stored in every record.
inline constexpr uint8_t kStatusActive = 'a';
inline constexpr uint8_t kStatusDeleted = 'd';
inline constexpr uint8_t kStatusUnused = 0;

// Directions of dmove and dkey.
inline constexpr int kOutOfRecord = 0;  // record buffer -> caller's buffer
inline constexpr int kIntoRecord = 1;   // caller's buffer -> record buffer

// Kinds of dloc.
inline constexpr int kLocEqual = 0;
inline constexpr int kLocNext = 1;

// The record's position + 1 (positive), or -1 (0 or below: refused).
int32_t dseek(FileControlBlock* file, int32_t recno, int reading);
// Record buffer from / to the file: 1, or 0 (1017, 1018).
int dread(FileControlBlock* file, int32_t recno);
int dwrite(FileControlBlock* file, int32_t recno);
// Records first .. first + count - 1, record length bytes each, into
// buffer, in one read past the record cache: how many whole records were
// read (fewer at the end of the file, 0 past it), or -1 (1018).
int32_t dreadrun(FileControlBlock* file, int32_t first, int32_t count, uint8_t* buffer);
// Fields between the record buffer and the caller's buffer.
void dmove(FileControlBlock* file, uint8_t* buffer, int direction);
// Number of records, or -1 when the handle is not an open file (or with
// 1018 when the file's size cannot be read).
int32_t dnrec(FileControlBlock* file);
// dnrec and dget of a file that dcheck has just passed (for reading, for
// dget): the same, without checking the file again.
int32_t dnrec_checked(FileControlBlock* file);
int32_t dget_checked(uint8_t* buffer, int32_t recno, FileControlBlock* file);

int32_t dget(uint8_t* buffer, int32_t recno, FileControlBlock* file);
// A hint that record recno will be read soon; reads nothing.
void dprefetch(FileControlBlock* file, int32_t recno);
// dget of record recno when dread has just put it into the record buffer
// (as a dloc that found it leaves it): checked and moved out, not re-read.
int32_t dgetheld(uint8_t* buffer, int32_t recno, FileControlBlock* file);
// Reads the records of count record numbers (any order, repeats allowed)
// in the order they lie in the file, a few large reads past the record
// cache: record i into out + i * record length, held[i] 1 when read (0 for
// a number the file refuses, a record past the end, a failed read). Returns
// the stamp that dgetbytes takes with those bytes.
uint64_t dreadset(FileControlBlock* file, const int32_t* records, int32_t count, uint8_t* out, uint8_t* held);
// dget of record recno, given the record's bytes as dreadset read them with
// its stamp: taken from those bytes while no change was made to a file
// through the library since, otherwise read again. The same checks, result
// and state as dget either way.
int32_t dgetbytes(uint8_t* buffer, int32_t recno, FileControlBlock* file, const uint8_t* record, uint64_t stamp);
int32_t dinsert(const uint8_t* buffer, FileControlBlock* file);
// Adds count records from buffers (buffer i at buffers + i * stride) as
// dinsert would one by one; returns how many were added (fewer: the error
// of the one that failed is recorded).
int32_t dinsertn(const uint8_t* buffers, size_t stride, int32_t count, FileControlBlock* file);
// As dinsertn, without index entries for the records written at the end
// (the index is to be built from the data file afterwards).
int32_t dappendn(const uint8_t* buffers, size_t stride, int32_t count, FileControlBlock* file);
int32_t dupdate(const uint8_t* buffer, FileControlBlock* file);
// The current record of a file open for writing, read into the record
// buffer and active, as dupdate and ddelete start: its number, or -1.
int32_t dreadcurrent(FileControlBlock* file);
int32_t ddelete(FileControlBlock* file);

// Finds: the found record's number, or -1.
int32_t dfind(uint8_t* buffer, FileControlBlock* file);    // first by number
int32_t dfindn(uint8_t* buffer, FileControlBlock* file);   // next by number
int32_t dfindk(uint8_t* buffer, FileControlBlock* file);   // first by primary key
int32_t dfindnk(uint8_t* buffer, FileControlBlock* file);  // next, same key
int32_t dfindm(uint8_t* buffer, FileControlBlock* file);   // first by chosen index
int32_t dfindnm(uint8_t* buffer, FileControlBlock* file);  // next, same key
int32_t dfindi(uint8_t* buffer, FileControlBlock* file);   // first not less, index order
int32_t dfindni(uint8_t* buffer, FileControlBlock* file);  // next in index order
int32_t dfindfi(uint8_t* buffer, FileControlBlock* file);  // first in index order

// Locates the key of index `index` held in the record buffer by the file's
// access method (kLocEqual), or its next occurrence (kLocNext). A record
// number, or -1.
int32_t dloc(FileControlBlock* file, int index, int kind);
// The first deleted record the last dloc met while probing, -1 when none.
int32_t dlocdeleted();
// Non-negative hash of a key (method 0 shift-and-add, 2 rotate-and-xor).
int64_t dhash(int method, const uint8_t* key, int length);
// Copies index `index`'s key parts between the record buffer and buffer;
// returns the key length.
int dkey(FileControlBlock* file, int index, uint8_t* buffer, int direction);
// The sequence check of the next-finds: 1, or 0 with 1033.
int dcheckseq(FileControlBlock* file);
