// Writing every byte to a file descriptor: the one loop the output files, the
// run summary and the documents share.
#ifndef V0SEED_WRITE_ALL_H
#define V0SEED_WRITE_ALL_H

#include <cstddef>

namespace v0seed {

// Writes the n bytes at data to fd, in as few calls as the system allows
// (normally one): a write that a signal interrupts is made again, and one
// that wrote only part goes on with the rest. 0 when every byte was written;
// otherwise the errno value of the failed write, or EIO for a write that
// wrote nothing without saying why. errno is left as the failure set it.
int write_all(int fd, const void* data, std::size_t n);

}  // namespace v0seed

#endif  // V0SEED_WRITE_ALL_H
