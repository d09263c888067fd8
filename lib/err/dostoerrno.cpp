// dostoerrno: the system error number for an MS-DOS style operating-system
// error code; codes outside the table give ENXIO.
#include "err/derror.h"

#include <cerrno>

int dostoerrno(int os_code) {
  switch (os_code) {
    case 1: return EFAULT;    // invalid function
    case 2: return ENOENT;    // file not found
    case 3: return ENOENT;    // path not found
    case 4: return EMFILE;    // too many open files
    case 5: return EACCES;    // access denied
    case 6: return EBADF;     // invalid handle
    case 7: return EFAULT;    // memory control blocks destroyed
    case 8: return ENOMEM;    // insufficient memory
    case 9: return EFAULT;    // invalid memory block address
    case 10: return ENOEXEC;  // invalid environment
    case 11: return ENOEXEC;  // invalid format
    case 12: return EFAULT;   // invalid access code
    case 13: return EFAULT;   // invalid data
    case 16: return EACCES;   // attempt to remove the current directory
    case 17: return EXDEV;    // not the same device
    case 18: return ENOENT;   // no more files
    default: return ENXIO;
  }
}
