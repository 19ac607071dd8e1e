// Start-up of the output subsystem: its error mode, and the load of the
// leap-second table that every record time depends on.
#include "v0seed/timescale.h"

int wavepack_op_mode = 0;

int init_wavepack(int mode) {
  if (mode == 0 || mode == 1) wavepack_op_mode = mode;
  const int status = init_leap_second_table();
  return status < 0 ? status : wavepack_op_mode;
}
